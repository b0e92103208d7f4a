/*
 * Marks SIGXFSZ ignored through sigaction, so oversized writes fail instead of ending the process.
 */
#include "platform/file_size_limit.h"

#include <signal.h>

namespace platform {

void IgnoreFileSizeSignal() {
    // Brace-initialized to zero, so sa_flags carries no flags.
    struct sigaction ignored {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    sigaction(SIGXFSZ, &ignored, nullptr);
}

}  // namespace platform
