#pragma once
// Names of shared memories, mutexes and other system-wide objects that no other
// test, nor another run of the same test, uses at the same time.

#include <unistd.h>

#include <atomic>
#include <string>

namespace testing_support {

// "zorvek_test_<tag>_<pid>_<n>", n counting the names this process made.
inline std::string UniqueName(const std::string& tag) {
    static std::atomic<int> counter{0};
    return "zorvek_test_" + tag + "_" + std::to_string(::getpid()) + "_" +
           std::to_string(++counter);
}

}  // namespace testing_support
