#pragma once
// Runs the real binaries in a child process and collects what they print.
#include <string>
#include <vector>

namespace e2e {

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

RunResult Run(const std::string& program, const std::vector<std::string>& args);

// A fresh folder under the test's temporary directory.
std::string MakeTempDir(const std::string& name);

std::string ReadFile(const std::string& path);

} // namespace e2e
