#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "platform/cp932.h"
#include "platform/files.h"

namespace platform {
namespace {

// Folder of the running program; empty when it cannot be read.
std::string ProgramFolder() {
    char buffer[PATH_MAX];
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) {
        return std::string();
    }
    std::string path(buffer, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/'));
}

// The system name dlopen gets: a path resolved on disk, or, for a plain name, the file beside the
// program when there is one (the loader's own search for the program's RUNPATH is not reliable:
// an interposed dlopen, as the sanitizers use, makes the loader search for the interposer instead).
std::string SystemLibraryName(const std::string& pathOrName) {
    if (pathOrName.find('/') != std::string::npos) {
        return files::SystemPath(pathOrName);
    }
    std::string name = cp932::ToSystemName(pathOrName);
    std::string folder = ProgramFolder();
    if (!folder.empty()) {
        std::string besideProgram = folder + "/" + name;
        if (::access(besideProgram.c_str(), F_OK) == 0) {
            return besideProgram;
        }
    }
    return name;
}

std::string LastLoaderError(const char* fallback) {
    const char* text = ::dlerror();
    return cp932::FromUtf8(text != nullptr ? text : fallback);
}

}  // namespace

bool DynamicLibrary::Load(const std::string& pathOrName) {
    if (handle_ != nullptr) {
        error_ = "a library is loaded already";
        return false;
    }
    // An empty name would give the handle of the program itself.
    if (pathOrName.empty()) {
        error_ = "no library name";
        return false;
    }
    const std::string systemName = SystemLibraryName(pathOrName);
    // The loader's open would wait for ever on a FIFO in the place of the library.
    struct stat status;
    if (systemName.find('/') != std::string::npos && ::stat(systemName.c_str(), &status) == 0 &&
        !S_ISREG(status.st_mode)) {
        error_ = "not a regular file";
        return false;
    }
    handle_ = ::dlopen(systemName.c_str(), RTLD_NOW | RTLD_LOCAL);
    error_ = handle_ != nullptr ? std::string() : LastLoaderError("the library cannot be loaded");
    return handle_ != nullptr;
}

void* DynamicLibrary::Symbol(const std::string& name) {
    if (handle_ == nullptr) {
        error_ = "no library is loaded";
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(handle_, name.c_str());
    error_ = address != nullptr ? std::string() : LastLoaderError("the symbol is null");
    return address;
}

void DynamicLibrary::Unload() {
    if (handle_ == nullptr) {
        return;
    }
    ::dlclose(handle_);
    handle_ = nullptr;
}

}  // namespace platform
