#pragma once

// Shared libraries loaded at run time. A loaded library stays loaded until
// Unload is called: the functions taken from it stay valid as long as that.

#include <string>

namespace platform {

class DynamicLibrary {
  public:
    // Loads the library at pathOrName (CP932): a text with a '/' is a path; a plain name is taken
    // from the program's own folder when it is there, else searched the system's way. False on
    // failure, see Error().
    bool Load(const std::string& pathOrName);
    // Address of the exported symbol name, null when not loaded or not exported (see Error()).
    void* Symbol(const std::string& name);
    // Unloads the library; does nothing when none is loaded.
    void Unload();

    // True while a library is loaded.
    bool IsLoaded() const { return handle_ != nullptr; }
    // Text of the last failure of Load or Symbol (CP932), empty after a success.
    const std::string& Error() const { return error_; }

  private:
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace platform
