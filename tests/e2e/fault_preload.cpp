// Loaded into the editor by the kill test (LD_PRELOAD), never shipped: on
// SIGUSR2 the thread that takes the signal writes through a null pointer,
// so the program stops by a fault of its own, as a crash inside a library
// would stop it.
#include <signal.h>

#include <cstring>

namespace {

// Read at run time, so the compiler cannot turn the store into a trap.
int* volatile target = nullptr;

void Fault(int) { *target = 1; }

__attribute__((constructor)) void Install() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = Fault;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR2, &action, nullptr);
}

}  // namespace
