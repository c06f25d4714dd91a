#include "tools/mkdemo.h"

#include "tools/commands.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tools {

bool MakeDemo(const std::string& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder + ": " + ec.message();
        return false;
    }
    return true;
}

int RunMkDemo(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fputs("usage: tbotool mkdemo DIR\n", stderr);
        return 64;
    }
    std::string error;
    if (!MakeDemo(args[0], error)) {
        std::fprintf(stderr, "tbotool mkdemo: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace tools
