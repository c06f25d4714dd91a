#pragma once
// Runs the real binaries in a child process and collects what they print.
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

// Each run gets a runtime folder of its own (XDG_RUNTIME_DIR), so that runs in parallel never see
// one another's single-instance mark; `env` ("NAME=value") is set in the child after it, so a test
// can share one runtime folder between two runs or set a host test hook.
RunResult Run(const std::string &program, const std::vector<std::string> &args,
              const std::vector<std::string> &env = {});

// A fresh folder under the test's temporary directory.
std::string MakeTempDir(const std::string &name);

std::string ReadFile(const std::string &path);

} // namespace e2e
