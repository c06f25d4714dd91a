#pragma once
// What the error hook's box shows of a fatal message, as the box log holds it.
#include "app/startup.h"
#include "host/message_box.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

// The hook ends the program: it runs in a child process.
inline std::string BoxesShownFor(const std::string &text, const std::string &log) {
    EXPECT_EXIT(
        {
            host::SetBoxLog(log);
            ShowRunTimeException(text);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(log, std::ios::binary);
    std::stringstream boxes;
    boxes << in.rdbuf();
    return boxes.str();
}

} // namespace test_support
