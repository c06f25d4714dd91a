#include "e2e_util.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

RunResult Run(const std::string &program, const std::vector<std::string> &args,
              const std::vector<std::string> &env) {
    RunResult r;
    // Runs may be started from several threads at once.
    static std::atomic<int> runs{0};
    const std::string runtime = std::filesystem::temp_directory_path().string() + "/tbo_e2e_rt_" +
                                std::to_string(getpid()) + "_" + std::to_string(++runs);
    std::filesystem::create_directories(runtime);
    // Everything the child needs is made before the fork: runs start from several threads, and
    // a child that allocates or edits its environment can wait forever on a lock that another
    // thread held at the fork.
    std::vector<std::string> environment;
    // "NAME=VALUE" sets a variable, a bare "NAME" removes it.
    auto setVariable = [&environment](const std::string &entry) {
        const size_t equals = entry.find('=');
        const std::string name = (equals == std::string::npos ? entry : entry.substr(0, equals)) + "=";
        for (auto it = environment.begin(); it != environment.end(); ++it)
            if (it->compare(0, name.size(), name) == 0) {
                if (equals == std::string::npos)
                    environment.erase(it);
                else
                    *it = entry;
                return;
            }
        if (equals != std::string::npos)
            environment.push_back(entry);
    };
    for (char **e = environ; *e; ++e)
        environment.emplace_back(*e);
    setVariable("XDG_RUNTIME_DIR=" + runtime);
    for (const std::string &e : env)
        setVariable(e);
    std::vector<char *> envp;
    for (std::string &e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    // Close-on-exec, so that a child forked meanwhile by another thread does not hold this
    // pipe open.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        r.output.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

std::string MakeTempDir(const std::string &name) {
    namespace fs = std::filesystem;
    // Each holds copies of the demo, so the lot goes when the test program ends: a suite per
    // process would otherwise leave gigabytes behind in every run.
    // A forked child that exits normally must not take its parent's folders with it.
    struct Base {
        pid_t owner = getpid();
        fs::path path = fs::temp_directory_path() / ("tbo_e2e_" + std::to_string(owner));
        ~Base() {
            std::error_code ignored;
            if (getpid() == owner)
                fs::remove_all(path, ignored);
        }
    };
    static const Base base;
    fs::path dir = base.path / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void LinkTree(const std::string &from, const std::string &to) {
    namespace fs = std::filesystem;
    for (const auto &entry : fs::recursive_directory_iterator(from)) {
        const fs::path target = fs::path(to) / fs::relative(entry.path(), from);
        if (entry.is_directory())
            fs::create_directories(target);
        else
            fs::create_symlink(entry.path(), target);
    }
}

std::string At(int frame) {
    return "frame " + std::to_string(kLogoFlips + frame) + "\n";
}

std::string Click(int frame, int x, int y, int button) {
    const std::string b = std::to_string(button);
    return At(frame) + "pointer " + std::to_string(x) + " " + std::to_string(y) + "\nbutton down " + b + "\n" +
           At(frame + 1) + "button up " + b + "\n";
}

std::string Key(int frame, const char *code) {
    return At(frame) + "key down " + code + "\n" + At(frame + 1) + "key up " + code + "\n";
}

bool TurnFrontEndOn(const std::string &install) {
    const std::string ini = install + "/System/TAMBOATH.INI";
    std::string text = ReadFile(ini);
    const size_t off = text.find("Accueil=0");
    if (off == std::string::npos)
        return false;
    text.replace(off, 9, "Accueil=1");
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
    return true;
}

std::string LoadFirstSaveFromTheFrontEnd() {
    // The demo's front-end layout: the login's first player, the main menu's rows, the options' large
    // display switch and the load screen's button; the login comes up 45 frames after the logos.
    constexpr int kLoginUp = 45, kPlayer1Y = 180, kMenuLoadY = 282, kMenuOptionsY = 338;
    constexpr int kLargeSwitchX = 190, kLargeSwitchY = 400, kLoadButtonX = 655, kLoadButtonY = 440;
    return Click(kLoginUp, 400, kPlayer1Y) + Click(kLoginUp + 10, 400, kMenuOptionsY) +
           Click(kLoginUp + 20, kLargeSwitchX, kLargeSwitchY) + Key(kLoginUp + 30, "0x01") +
           Click(kLoginUp + 40, 400, kMenuLoadY) + Click(200, kLoadButtonX, kLoadButtonY);
}

std::vector<int16_t> WavSamples(const std::string &wav) {
    std::vector<int16_t> samples(wav.size() > 44 ? (wav.size() - 44) / 2 : 0);
    if (!samples.empty())
        std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
    return samples;
}

} // namespace e2e
