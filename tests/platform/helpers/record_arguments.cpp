// Records how it was started, for the process tests: writes to the file (or FIFO) named by the
// environment variable ZORVEK_RECORD_TO a sequence of NUL-terminated fields:
//   "sid=<session id>", "fds=<open descriptors above 2, comma-separated>", then every argument.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

std::string OpenDescriptors(int except) {
    std::string list;
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr) {
        return "?";
    }
    while (dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != except && fd != ::dirfd(folder)) {
            list += (list.empty() ? "" : ",") + std::to_string(fd);
        }
    }
    ::closedir(folder);
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    const char* target = std::getenv("ZORVEK_RECORD_TO");
    if (target == nullptr) {
        return 2;
    }
    int out = ::open(target, O_WRONLY | O_CLOEXEC);
    if (out < 0) {
        return 3;
    }
    std::string record = "sid=" + std::to_string(::getsid(0));
    record += '\0';
    record += "fds=" + OpenDescriptors(out);
    record += '\0';
    for (int i = 0; i < argc; ++i) {
        record += argv[i];
        record += '\0';
    }
    std::size_t written = 0;
    while (written < record.size()) {
        ssize_t count = ::write(out, record.data() + written, record.size() - written);
        if (count <= 0) {
            return 4;
        }
        written += static_cast<std::size_t>(count);
    }
    return ::close(out) == 0 ? 0 : 5;
}
