#pragma once
// A step run in a child process, for conditions that must not reach the test
// process: a file-size limit, or a small file system mounted over a folder in
// a mount namespace of the child's own (the test's folder is untouched once
// the child ends).

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace testing_support {

// Exit code of a child that could not make its small file system.
inline constexpr int kNoSmallFileSystem = 77;

// Runs step in a child process; its result (0 to 255), or -1 when the child did not end by itself.
inline int RunInChild(const std::function<int()>& step) {
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) _exit(step());
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace detail {

inline bool WriteText(const char* path, const std::string& text) {
    const int descriptor = open(path, O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool written =
        write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(descriptor);
    return written;
}

// A mount namespace of this process's own: directly for an administrator, else inside a user
// namespace where this user is its administrator.
inline bool OwnMountNamespace() {
    if (unshare(CLONE_NEWNS) == 0) return true;
    const std::string user = std::to_string(getuid());
    const std::string group = std::to_string(getgid());
    return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
           WriteText("/proc/self/uid_map", user + " " + user + " 1") &&
           WriteText("/proc/self/setgroups", "deny") &&
           WriteText("/proc/self/gid_map", group + " " + group + " 1");
}

}  // namespace detail

// In a child process: mounts an empty file system of `bytes` over `folder`, seen by this process
// and the processes it starts only. False when the system allows no such mount here.
inline bool MountSmallFileSystem(const std::string& folder, std::size_t bytes) {
    return detail::OwnMountNamespace() &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", folder.c_str(), "tmpfs", 0,
                 ("size=" + std::to_string(bytes) + ",mode=0777").c_str()) == 0;
}

}  // namespace testing_support
