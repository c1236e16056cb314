// Faults injected into saves: this test program wraps the system calls a
// save makes (fsync, pwrite, copy_file_range, rename, unlink; "write" names
// pwrite and copy_file_range together) and passes every call through
// unless a test arms a plan, which makes one call (or every call from one
// on) fail, kill the process, or first run a piece of the test. Also the
// helpers the tests of saving share.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <string>

#include "DocumentFile.h"

namespace faults {

enum class Act {
    Fail,         // the call fails with EIO and does nothing
    Kill,         // the process is killed as the call begins
    KillHalfway,  // (pwrite, write) half the bytes are written, then the process is killed
    Call,         // `during` runs, then the call goes through
};

struct Plan {
    const char* function = nullptr;
    int at = 0;           // the number of the call that acts, from 1
    bool onward = false;  // Fail: every call from `at` on
    Act act = Act::Fail;
};

extern std::function<void()> during;
// The descriptor the last fsync was called on, for `during` to look at.
extern std::atomic<int> fsyncFd;

void Arm(const Plan& p);
void Disarm();

}  // namespace faults

namespace savetest {

inline status_t Save(const std::string& directory, const std::string& name, const std::string& content) {
    return DocumentFile::Write(entry_ref(directory, ""), name.c_str(), reinterpret_cast<const uint8*>(content.data()),
                               int32(content.size()));
}

inline struct stat Stat(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st;
}

// Bytes that differ from their neighbours, so that a shift shows.
inline std::string Pattern(size_t size) {
    std::string s(size, 0);
    for (size_t i = 0; i < size; i++)
        s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
}

// Runs body in a child and returns how the child ended: "killed", "exit N".
inline std::string EndOfChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGKILL ? "killed" : "signal";
    return "exit " + std::to_string(WEXITSTATUS(status));
}

inline std::string Leaf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A process id that is no longer running.
inline pid_t DeadPid() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

}  // namespace savetest
