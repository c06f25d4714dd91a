#include "e2e_util.h"

#include <atomic>
#include <cstdio>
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
    int fds[2];
    if (pipe(fds) != 0)
        return r;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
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

} // namespace e2e
