// Loaded into the editor by an end-to-end test (LD_PRELOAD) to make a save
// slow at will: every write to a file whose path begins with
// TW_SLOW_WRITE_PREFIX waits while the file TW_SLOW_WRITE_HOLD exists, and
// every flush of it (fsync) while TW_SLOW_FLUSH_HOLD exists, so the test
// decides when the save may go on. Other files are untouched.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

namespace {

bool Watched(int fd) {
    const char* prefix = getenv("TW_SLOW_WRITE_PREFIX");
    if (prefix == nullptr || prefix[0] == 0) return false;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = 0;
    return strncmp(path, prefix, strlen(prefix)) == 0;
}

void Hold(int fd, const char* variable = "TW_SLOW_WRITE_HOLD") {
    const char* hold = getenv(variable);
    if (hold == nullptr || !Watched(fd)) return;
    struct stat st;
    struct timespec pause = {0, 10 * 1000 * 1000};
    while (stat(hold, &st) == 0)
        nanosleep(&pause, nullptr);
}

template <typename F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* bytes, size_t n) {
    static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
    Hold(fd);
    return next(fd, bytes, n);
}

ssize_t pwrite(int fd, const void* bytes, size_t n, off_t at) {
    static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    Hold(fd);
    return next(fd, bytes, n, at);
}

ssize_t pwrite64(int fd, const void* bytes, size_t n, off_t at) {
    static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    Hold(fd);
    return next(fd, bytes, n, at);
}

ssize_t copy_file_range(int in, loff_t* inAt, int out, loff_t* outAt, size_t n, unsigned flags) {
    static auto next = Next<ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned)>("copy_file_range");
    Hold(out);
    return next(in, inAt, out, outAt, n, flags);
}

int fsync(int fd) {
    static auto next = Next<int (*)(int)>("fsync");
    Hold(fd, "TW_SLOW_FLUSH_HOLD");
    return next(fd);
}

}  // extern "C"
