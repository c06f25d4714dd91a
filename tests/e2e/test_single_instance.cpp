/*
 * Checks across two processes that a named mark is reported as taken while another process holds
 * it, and as free once that process has ended.
 */
#include "framework/system_process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace {

// A child process takes the mark and holds it until the parent closes the pipe it waits on.
TEST(SingleInstance, ASecondProcessIsRefusedWhileTheFirstHoldsTheMarkAndAcceptedAfter) {
    // Built before the fork, so both processes use the same name.
    std::string name = "tbo_instance_test_" + std::to_string(getpid());
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        // With its own copy of the write end open, the child's read would never see end of file.
        close(release[1]);
        char answer = CreateInstanceMapping(name.c_str()) ? 'T' : 'F';
        (void)!write(ready[1], &answer, 1);
        char c;
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    char childAnswer = 0;
    ASSERT_EQ(read(ready[0], &childAnswer, 1), 1);
    EXPECT_EQ(childAnswer, 'F') << "the first instance finds no other";

    EXPECT_TRUE(CreateInstanceMapping(name.c_str())) << "the second is told another instance runs";
    CloseInstanceMapping();

    close(release[1]);
    int status = 0;
    // The child exits without closing its mapping, so its end must be awaited before the name is
    // tried again.
    waitpid(child, &status, 0);
    close(ready[0]);

    EXPECT_FALSE(CreateInstanceMapping(name.c_str())) << "accepted once the first has gone";
    CloseInstanceMapping();
}

} // namespace
