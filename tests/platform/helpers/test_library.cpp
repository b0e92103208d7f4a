// A tiny shared library for the dynamic-library tests.
#include <cstring>

extern "C" {
int ZorvekTestLibraryAnswer();
unsigned ZorvekTestLibraryVersion(char* buffer, int size);
}

// C linkage and default visibility keep this symbol exported under its plain, unmangled name, even
// when the library is built with hidden visibility.
extern "C" __attribute__((visibility("default"))) int ZorvekTestLibraryAnswer() { return 4217; }

extern "C" __attribute__((visibility("default"))) unsigned ZorvekTestLibraryVersion(char* buffer,
                                                                                    int size) {
    const char text[] = "test library 1.0";
    // sizeof text counts the closing NUL, so the buffer needs 17 bytes. A null or smaller buffer
    // is left untouched, and the same number is returned either way.
    if (buffer != nullptr && size >= static_cast<int>(sizeof text)) {
        std::memcpy(buffer, text, sizeof text);
    }
    return 0x5A4F5256u;
}
