// The display goes away under the game (a session logged out, a remote display dropped): the
// program ends within seconds, by itself, with its own exit code and one line naming the display,
// and leaves no process behind, whether it was playing in its window or waiting on a box of the
// desktop. The display is a virtual X server of the test's own, ended under the running game.
#include "e2e_util.h"
#include "host/process.h"
#include "support/demo_cache.h"
#include "support/x_display.h"
#include "tools/mkdemo.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using test_support::VirtualDisplay;

// A run of the game in a process group of its own, so that every process it started can be looked
// for and, when the test gives up on it, ended. What it prints goes to a file: a box's process
// holding a pipe open would keep a reader waiting.
class GameProcess {
public:
    GameProcess() = default;
    GameProcess(const GameProcess &) = delete;
    GameProcess &operator=(const GameProcess &) = delete;
    ~GameProcess() { Kill(); }

    bool Start(const std::vector<std::string> &args, const std::vector<std::string> &env,
               const std::string &output) {
        output_ = output;
        // Everything the child needs is made before the fork.
        std::vector<std::string> environment;
        for (char **e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const std::string &set : env)
                replaced = replaced || set.substr(0, set.find('=')) == name;
            if (!replaced)
                environment.push_back(entry);
        }
        for (const std::string &set : env)
            if (set.find('=') != std::string::npos)
                environment.push_back(set);
        std::vector<char *> envp, argv;
        for (std::string &e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = TAMBOATH_BIN;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string &a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            dup2(out, 1);
            dup2(out, 2);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        close(out);
        if (pid_ > 0)
            setpgid(pid_, pid_); // either side may come first
        return pid_ > 0;
    }

    // Waits up to `seconds` for the game to end: its exit code (128 + the signal when one ended
    // it), or -1 while it still runs.
    int WaitForEnd(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (pid_ > 0 && !ended_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() > end)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return ended_ ? code_ : -1;
    }

    bool Running() { return WaitForEnd(0) < 0; }

    // True when no process of the game's group is left, after waiting up to `seconds` for those
    // that are ending.
    bool NoneLeft(double seconds) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (pid_ > 0 && !(kill(-pid_, 0) != 0 && errno == ESRCH)) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    // Ends every process of the group still there.
    void Kill() {
        if (pid_ <= 0)
            return;
        kill(-pid_, SIGKILL);
        if (!ended_) {
            int status = 0;
            waitpid(pid_, &status, 0);
            ended_ = true;
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }

    std::string Output() const { return e2e::ReadFile(output_); }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int code_ = -1;
    std::string output_;
};

class DesktopDisplayLost : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = VirtualDisplay::MissingProgram();
        if (!missing.empty())
            GTEST_SKIP() << missing << " is not installed";
        dir_ = e2e::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        display_ = std::make_unique<VirtualDisplay>();
        ASSERT_FALSE(display_->Name().empty()) << "the virtual X server did not start";
        displayName_ = display_->Name();
    }

    // The packed demo (a CD installation, with its front end): with `disc`, its registry file names
    // the pseudo CD that carries the disc; without, the game asks for the disc at start-up.
    void MakePackedDemo(bool disc) {
        std::string error;
        tools::DemoOptions packed;
        packed.bigfile = true;
        packed.frontEnd = true;
        ASSERT_TRUE(test_support::CopyDemoInstallation(dir_ + "/demo", packed, error)) << error;
        if (disc)
            fs::rename(dir_ + "/demo/config", dir_ + "/registry");
        config_ = dir_ + (disc ? "/registry" : "/config");
    }

    void Start() {
        fs::create_directories(dir_ + "/runtime");
        ASSERT_TRUE(game_.Start({"--install", dir_ + "/demo", "--config-dir", config_, "--box-log",
                                 dir_ + "/box.log", "--screenshot", dir_ + "/shots"},
                                {"DISPLAY=" + displayName_, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                 "XDG_RUNTIME_DIR=" + dir_ + "/runtime"},
                                dir_ + "/output.txt"));
    }

    // Waits for the file to be written by the running game.
    bool WaitForFile(const std::string &path, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!fs::exists(path) && game_.Running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return fs::exists(path);
    }

    // Waits for a box titled `title` shown by the running game.
    bool WaitForBox(const std::string &title, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (game_.Running() && std::chrono::steady_clock::now() < end)
            if (!display_->WaitForWindow(title, 0.2).empty())
                return true;
        return false;
    }

    // Ends the X server under the game, then checks how the game ended.
    void EndTheDisplayAndExpectTheGameToEnd() {
        ASSERT_TRUE(game_.Running()) << game_.Output();
        display_.reset();
        const int code = game_.WaitForEnd(20);
        const std::string output = game_.Output();
        EXPECT_EQ(code, host::kExitDisplayLost) << (code < 0 ? "the game still runs\n" : "") << output;
        EXPECT_TRUE(game_.NoneLeft(5)) << "a process of the game runs on";
        std::istringstream lines(output);
        std::vector<std::string> naming;
        for (std::string line; std::getline(lines, line);)
            if (NamesTheDisplay(line))
                naming.push_back(line);
        ASSERT_EQ(naming.size(), 1u) << output;
        EXPECT_EQ(naming[0],
                  "tamboath: the connection to the display " + displayName_ + " was lost; the game ends");
        EXPECT_EQ(output.find("X connection"), std::string::npos) << output;
        EXPECT_EQ(output.find("XIO"), std::string::npos) << output;
    }

    // The display's name as a word of the line (":1" is also in "file.c:1334:").
    bool NamesTheDisplay(const std::string &line) const {
        for (size_t at = line.find(displayName_); at != std::string::npos;
             at = line.find(displayName_, at + 1)) {
            const size_t after = at + displayName_.size();
            if ((at == 0 || line[at - 1] == ' ' || line[at - 1] == '"') &&
                (after == line.size() || !std::isdigit(static_cast<unsigned char>(line[after]))))
                return true;
        }
        return false;
    }

    void TearDown() override {
        game_.Kill();
        display_.reset();
    }

    std::string dir_;
    std::string config_;
    std::string displayName_;
    std::unique_ptr<VirtualDisplay> display_;
    GameProcess game_;
};

// Past the logo movies, at the front end's login.
TEST_F(DesktopDisplayLost, TheGameAtTheLoginEndsWithItsOwnCodeAndOneLine) {
    MakePackedDemo(true);
    Start();
    ASSERT_TRUE(WaitForFile(dir_ + "/shots/frame_000200.png", 120)) << "the login was not reached\n"
                                                                    << game_.Output();
    EndTheDisplayAndExpectTheGameToEnd();
}

// The start-up's disc prompt, a box of the desktop before the game's window, waits for the player.
TEST_F(DesktopDisplayLost, TheGameWaitingOnTheDiscPromptEndsWithItsOwnCodeAndOneLine) {
    MakePackedDemo(false);
    Start();
    ASSERT_TRUE(WaitForBox("Warning", 60)) << "no disc prompt was shown\n" << game_.Output();
    EndTheDisplayAndExpectTheGameToEnd();
    EXPECT_EQ(e2e::ReadFile(dir_ + "/box.log").find("[Warning] Please insert"), 0u);
}

// A damaged picture of the first scene ends the game with an error box over its window.
TEST_F(DesktopDisplayLost, TheGameWaitingOnABoxOverItsWindowEndsWithItsOwnCodeAndOneLine) {
    std::string error;
    ASSERT_TRUE(test_support::CopyDemoInstallation(dir_ + "/demo", error)) << error;
    config_ = dir_ + "/config";
    const std::string face = dir_ + "/demo/Warps/plaine04ft.tga";
    const std::string bytes = e2e::ReadFile(face);
    ASSERT_FALSE(bytes.empty());
    fs::remove(face);
    std::ofstream(face, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    Start();
    ASSERT_TRUE(WaitForBox("Error", 120)) << "no error box was shown\n" << game_.Output();
    ASSERT_TRUE(fs::exists(dir_ + "/shots/frame_000001.png")) << "the game's window drew nothing";
    EndTheDisplayAndExpectTheGameToEnd();
}

} // namespace
