#pragma once
// Decor files that the world and entity tests write into their data folder.
#include "tools/db_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace test_support {

// Writes the model as "Decor/<name>.db" under the folder (the "Decor" folder must exist), where a
// decor manager whose modules are in "Decor\" finds it. A failure carries the writer's message.
inline testing::AssertionResult PutDecorModel(const std::string &folder, const std::string &name,
                                              const tools::DbFile &file) {
    std::string error;
    if (tools::WriteDbFile(folder + "/Decor/" + name + ".db", file, error))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << error;
}

} // namespace test_support
