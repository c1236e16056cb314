// The system-call wrappers of SaveFaults.h: defined once in the test
// program, they stand in front of the C library's calls.
#include "SaveFaults.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>

namespace faults {

// Run by Strikes for Act::Call, on the thread that made the call and before the real one. It must
// be set by then, as calling an empty std::function throws.
std::function<void()> during;
// The descriptor last passed to fsync, stored whether or not a plan is armed and even when that
// call is made to fail.
std::atomic<int> fsyncFd{-1};

namespace {

Plan plan;
std::atomic<bool> armed{false};
std::atomic<int> calls{0};

}  // namespace

void Arm(const Plan& p) {
    plan = p;
    calls = 0;
    // Set last, so a thread that sees armed also sees the new plan and a count starting from zero.
    armed = true;
}

void Disarm() { armed = false; }

namespace {

// Whether this call of `function` acts; kills at once for Kill.
bool Strikes(const char* function) {
    if (!armed || std::strcmp(function, plan.function) != 0) return false;
    // Only calls matching the plan's name count. With at = 3, calls 1 and 2 pass and the third
    // acts; the fourth acts too only if onward is set.
    int n = ++calls;
    if (n != plan.at && !(plan.onward && n > plan.at)) return false;
    if (plan.act == Act::Kill) raise(SIGKILL);
    if (plan.act == Act::Call) {
        during();
        return false;
    }
    return true;
}

template <typename F>
F Real(const char* name) {
    // RTLD_NEXT skips this program's own definition, which would otherwise call itself forever.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

}  // namespace faults

extern "C" int fsync(int fd) {
    static auto real = faults::Real<int (*)(int)>("fsync");
    faults::fsyncFd = fd;
    if (faults::Strikes("fsync")) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    static auto real = faults::Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    // A plan for "write" counts pwrite and copy_file_range together, whichever way the bytes go.
    if (faults::Strikes("pwrite") || faults::Strikes("write")) {
        if (faults::plan.act == faults::Act::KillHalfway) {
            // A count of 4096 leaves 2048 bytes requested before the process dies.
            real(fd, buffer, count / 2, offset);
            raise(SIGKILL);
        }
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, count, offset);
}

extern "C" ssize_t copy_file_range(int in, loff_t* inOffset, int out, loff_t* outOffset, size_t count,
                                   unsigned int flags) {
    static auto real = faults::Real<ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned int)>("copy_file_range");
    if (faults::Strikes("write")) {
        if (faults::plan.act == faults::Act::KillHalfway) {
            real(in, inOffset, out, outOffset, count / 2, flags);
            raise(SIGKILL);
        }
        errno = EIO;
        return -1;
    }
    return real(in, inOffset, out, outOffset, count, flags);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    static auto real = faults::Real<int (*)(const char*, const char*)>("rename");
    if (faults::Strikes("rename")) {
        errno = EIO;
        return -1;
    }
    return real(from, to);
}

extern "C" int unlink(const char* path) noexcept {
    static auto real = faults::Real<int (*)(const char*)>("unlink");
    if (faults::Strikes("unlink")) {
        errno = EIO;
        return -1;
    }
    return real(path);
}
