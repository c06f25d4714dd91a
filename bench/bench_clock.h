#pragma once
// The benchmarks time the thread's processor time: on a shared machine the wall clock also counts
// whatever time other programs hold the core, which no ratio measured in the same run cancels.
#include <ctime>

inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
