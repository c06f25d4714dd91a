#pragma once
// A suite whose tests share one copy of the demo installation, made once per suite in a temporary
// folder of its own from the demo the test program wrote once (tests/support/demo_cache.h).
#include "e2e_util.h"
#include "support/demo_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace e2e {

// `Suite` is the deriving class, so that every suite keeps its own folder. A suite that prepares
// more calls CopyDemo first from its own SetUpTestSuite.
template <class Suite>
class DemoCopySuite : public ::testing::Test {
protected:
    static void CopyDemo(const std::string &name, const tools::DemoOptions &options = {}) {
        folder_ = new std::string(MakeTempDir(name));
        std::string error;
        ASSERT_TRUE(test_support::CopyDemoInstallation(Demo(), options, error)) << error;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static std::string Demo() { return *folder_ + "/demo"; }
    static inline std::string *folder_ = nullptr;
};

} // namespace e2e
