# Seconds that the longest tests took in a cold CI run on two cores (tests/suite_tests.cmake and
# fuzz/CMakeLists.txt give them to CTest as COST). CTest starts the costliest tests first, so that
# no long suite is left running alone at the end of the run; a fresh build folder has no times of
# its own. Tests not listed cost nothing. Taken from a cold run's
# build/dev/Testing/Temporary/CTestCostData.txt (a test's name, its runs, its average time).
