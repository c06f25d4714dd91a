#pragma once
// A virtual X server (Xvfb) for the tests that need a desktop: its boxes are found by their title
// (xwininfo) and answered with real key presses (xdotool). The server picks a free display number
// itself, so suites running side by side never share one. Without the programs the tests skip.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace test_support {

inline bool ProgramOnPath(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

class VirtualDisplay {
public:
    // The first of the programs the desktop tests need that is not installed, or "".
    static std::string MissingProgram() {
        for (const char *program : {"Xvfb", "xwininfo", "xdotool"})
            if (!ProgramOnPath(program))
                return program;
        return "";
    }

    VirtualDisplay() {
        if (!MissingProgram().empty())
            return;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        pid_ = fork();
        if (pid_ == 0) {
            // The display number is written to this end; it alone stays open in the server.
            fcntl(fds[1], F_SETFD, 0);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            // Without -noreset the server starts over each time its last client leaves, and a
            // client connecting meanwhile (a box shown just after the previous one closed, or just
            // after a window query) is hung up on at once.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number.push_back(c);
        }
        close(fds[0]);
        if (!number.empty())
            name_ = ":" + number;
    }

    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
        }
    }

    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // ":N", or "" when the server did not start.
    const std::string &Name() const { return name_; }

    // The ids of the top-level windows titled `title`, newest last.
    std::vector<std::string> Windows(const std::string &title) const {
        std::vector<std::string> ids;
        std::istringstream lines(Output("xwininfo -root -children"));
        const std::string quoted = " \"" + title + "\":";
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find(quoted);
            if (at == std::string::npos)
                continue;
            std::istringstream words(line);
            std::string id;
            words >> id;
            if (id.rfind("0x", 0) == 0)
                ids.push_back(id);
        }
        return ids;
    }

    bool IsViewable(const std::string &window) const {
        return Output("xwininfo -id " + window).find("Map State: IsViewable") != std::string::npos;
    }

    // Waits for a window titled `title` to show: its id, or "" after `seconds`.
    std::string WaitForWindow(const std::string &title, double seconds) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            for (const std::string &id : Windows(title))
                if (IsViewable(id))
                    return id;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < end);
        return "";
    }

    // Presses `key` on the shown window until it goes: a key pressed the moment a box is mapped may
    // reach it before it listens, and the box would then wait for ever. False if it stays up: the
    // player then gives up and closes it, so that whoever waits on the box goes on (and fails)
    // rather than waiting for ever.
    bool Answer(const std::string &window, const std::string &key, bool *pressed = nullptr) const {
        return AnswerBy(window, pressed, [&] { return PressKey(window, key); });
    }

    // As Answer, but the key goes where the keyboard's focus is, as a player types without clicking
    // on the box first.
    bool AnswerAsTyped(const std::string &window, const std::string &key) const {
        return AnswerBy(window, nullptr, [&] { return Xdotool("key " + key); });
    }

    // Gives the shown window the keyboard and presses `key` (xdotool's names: Return, Escape, ...).
    bool PressKey(const std::string &window, const std::string &key) const {
        return Xdotool("windowfocus " + window + " key " + key);
    }

    // Ends the connection of the program that shows `window`: its window goes at once.
    bool Close(const std::string &window) const { return Xdotool("windowkill " + window); }

    // The id of the window that holds the keyboard's focus, as xwininfo writes ids ("0x..."), or "".
    std::string FocusedWindow() const {
        const std::string out = Output("xdotool getwindowfocus");
        char *end = nullptr;
        const unsigned long id = std::strtoul(out.c_str(), &end, 10);
        if (end == out.c_str() || id == 0)
            return "";
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", id);
        return hex;
    }

    // Runs xdotool on this display with those arguments.
    bool Xdotool(const std::string &arguments) const {
        return std::system(
                   ("DISPLAY=" + name_ + " timeout 20 xdotool " + arguments + " >/dev/null 2>&1").c_str()) ==
               0;
    }

    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The window's place on the screen and its size; false when it cannot be read.
    bool GetGeometry(const std::string &window, Geometry &g) const {
        return ReadGeometry("-id " + window, g);
    }
    // The screen's size.
    bool GetScreen(Geometry &g) const { return ReadGeometry("-root", g); }

private:
    template <class Press> bool AnswerBy(const std::string &window, bool *pressed, Press press) const {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const bool sent = press();
            if (pressed)
                *pressed = *pressed || sent;
            for (int wait = 0; wait < 10; ++wait) {
                if (!IsViewable(window))
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        if (!IsViewable(window))
            return true;
        Close(window);
        return false;
    }

    bool ReadGeometry(const std::string &which, Geometry &g) const {
        std::istringstream lines(Output("xwininfo " + which));
        int found = 0;
        for (std::string line; std::getline(lines, line);) {
            const struct {
                const char *label;
                int *value;
            } fields[] = {{"Absolute upper-left X:", &g.x},
                          {"Absolute upper-left Y:", &g.y},
                          {"Width:", &g.width},
                          {"Height:", &g.height}};
            for (const auto &f : fields) {
                const size_t at = line.find(f.label);
                if (at != std::string::npos) {
                    *f.value = std::atoi(line.c_str() + at + std::string(f.label).size());
                    ++found;
                }
            }
        }
        return found == 4;
    }

    // Through a file, not a pipe: a box of the desktop may be shown by a process forked meanwhile,
    // which would hold a pipe's end open.
    std::string Output(const std::string &command) const {
        char path[] = "/tmp/tbo_x_display_XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            return "";
        close(fd);
        std::string out;
        if (std::system(
                ("DISPLAY=" + name_ + " timeout 20 " + command + " >" + path + " 2>/dev/null").c_str()) == 0)
            if (FILE *f = std::fopen(path, "rb")) {
                char buf[4096];
                size_t n;
                while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                    out.append(buf, n);
                std::fclose(f);
            }
        unlink(path);
        return out;
    }

    pid_t pid_ = -1;
    std::string name_;
};

// A display that no server answers, for as long as this lives. A server that was ended is no such
// display: another one started meanwhile (a test beside this one) may take its number. This holds a
// number instead: the name the servers listen on first is taken here, never listened on, so no
// server takes the number, and a program connecting to it is refused at once.
class GoneDisplay {
public:
    GoneDisplay() {
        for (int number = 900; number < 1000 && name_.empty(); ++number) {
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            if (access(path.c_str(), F_OK) == 0 || Answers(6000 + number))
                continue;
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return;
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The abstract name: no file, gone with the process.
            std::memcpy(address.sun_path + 1, path.data(), path.size());
            const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (bind(fd, reinterpret_cast<const sockaddr *>(&address), size) == 0) {
                fd_ = fd;
                name_ = ":" + std::to_string(number);
            } else {
                close(fd);
            }
        }
    }
    ~GoneDisplay() {
        if (fd_ >= 0)
            close(fd_);
    }
    GoneDisplay(const GoneDisplay &) = delete;
    GoneDisplay &operator=(const GoneDisplay &) = delete;

    // ":N", or "" when no number could be held.
    const std::string &Name() const { return name_; }

private:
    // A program connecting to a local display that has no socket tries the display's port.
    static bool Answers(int port) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool answers = connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        close(fd);
        return answers;
    }

    int fd_ = -1;
    std::string name_;
};

} // namespace test_support
