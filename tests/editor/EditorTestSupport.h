// Shared pieces of the editor's scenario tests: a scratch directory, file
// helpers, a check run in a child process (to drop root's privileges or set a
// file-size limit without touching the test process), and the application
// started on the headless backend.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace apptest {

// `count` bytes of a file from `at` (fewer at its end), read as they are on
// disk: for files too large to read whole.
inline std::string ReadFileAt(const std::string& path, int64_t at, size_t count) {
    std::string bytes(count, '\0');
    int fd = open(path.c_str(), O_RDONLY);
    ssize_t n = fd < 0 ? -1 : pread(fd, bytes.data(), count, off_t(at));
    if (fd >= 0) close(fd);
    bytes.resize(n < 0 ? 0 : size_t(n));
    return bytes;
}

inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(char(v));
    return s;
}

class ScratchDir {
public:
    ScratchDir() {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = std::filesystem::weakly_canonical(tmp && *tmp ? tmp : "/tmp").string();
        std::string pattern = base + "/tw-editor-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) root = pattern;
        // Reachable by the unprivileged user that permission checks run as.
        chmod(root.c_str(), 0777);
    }
    ~ScratchDir() {
        std::error_code ignored;
        for (auto& item : std::filesystem::recursive_directory_iterator(root, ignored))
            if (!item.is_symlink()) chmod(item.path().c_str(), 0777);
        chmod(root.c_str(), 0777);
        std::filesystem::remove_all(root, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string Path(const std::string& leaf) const { return root + "/" + leaf; }
    std::string Write(const std::string& leaf, const std::string& content, mode_t mode = 0666) const {
        std::string path = Path(leaf);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        chmod(path.c_str(), mode);
        return path;
    }
    std::string Read(const std::string& leaf) const { return ReadPath(Path(leaf)); }
    static std::string ReadPath(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Names in the directory, to see that no temporary file stays behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (auto& item : std::filesystem::directory_iterator(root))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string root;
};

// Runs body in a forked child; it returns an empty string on success or what
// went wrong. A skip reason starts with "SKIP ".
inline std::string RunInChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string result = body();
        ssize_t ignored = write(fds[1], result.data(), result.size());
        (void)ignored;
        _exit(0);
    }
    close(fds[1]);
    std::string output;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child ended abnormally";
    return output;
}

// In a child: becomes an ordinary user if running as root, so that file
// permissions apply. False if that is impossible.
inline bool BecomeOrdinaryUser() {
    if (geteuid() != 0) return true;
    struct passwd* nobody = getpwnam("nobody");
    uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
    gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
    if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) return false;
    // Its own recovery journals, unless the test chose the folder: the
    // harness's (PrivateStateHome, /tmp/tw-state-*) is root's.
    const char* chosen = std::getenv("XDG_STATE_HOME");
    std::string state = "/tmp/tw-state-user-XXXXXX";
    if (chosen != nullptr && std::string(chosen).rfind("/tmp/tw-state-", 0) == 0 && mkdtemp(state.data()) != nullptr)
        setenv("XDG_STATE_HOME", state.c_str(), 1);
    return true;
}

// In a child: writes beyond `bytes` fail with EFBIG instead of killing us.
inline void LimitFileSize(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

#define EXPECT_CHILD_OK(body)                                  \
    do {                                                       \
        std::string childResult = ::apptest::RunInChild(body); \
        if (childResult.rfind("SKIP ", 0) == 0) {              \
            GTEST_SKIP() << childResult;                       \
        }                                                      \
        EXPECT_EQ(childResult, "");                            \
    } while (0)

}  // namespace apptest
