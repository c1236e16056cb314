// A scratch directory per test, and a way to run a check in a child process
// (to drop privileges or change mounts without touching the test process).
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

class StorageFixture : public ::testing::Test {
protected:
    std::string root;  // absolute, normalised; removed after the test

    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = std::filesystem::weakly_canonical(tmp && *tmp ? tmp : "/tmp").string();
        std::string pattern = base + "/tw-storage-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // Other users must reach it: permission checks run as nobody.
        chmod(root.c_str(), 0755);
    }

    void TearDown() override {
        if (root.empty()) return;
        // Make everything writable again so that removal cannot fail.
        std::error_code ignored;
        for (auto& item : std::filesystem::recursive_directory_iterator(root, ignored))
            if (!item.is_symlink()) chmod(item.path().c_str(), 0755);
        std::filesystem::remove_all(root, ignored);
    }

    std::string Path(const std::string& leaf) const { return root + "/" + leaf; }
    void Write(const std::string& leaf, const std::string& content) const {
        std::ofstream(Path(leaf), std::ios::binary) << content;
    }
    std::string Read(const std::string& leaf) const {
        std::ifstream in(Path(leaf), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void Mkdir(const std::string& leaf) const { std::filesystem::create_directory(Path(leaf)); }
    void Symlink(const std::string& target, const std::string& leaf) const {
        std::filesystem::create_symlink(target, Path(leaf));
    }
};

// What a child process reports: lines "FAIL ...", "SKIP ..." or "NOTE ...".
struct ChildReport {
    int fd;
    void Say(const std::string& kind, const std::string& text) const {
        std::string line = kind + " " + text + "\n";
        ssize_t ignored = write(fd, line.data(), line.size());
        (void)ignored;
    }
    void Fail(const std::string& text) const { Say("FAIL", text); }
    void Skip(const std::string& text) const { Say("SKIP", text); }
    void Note(const std::string& text) const { Say("NOTE", text); }
    // Records a failure unless the values match.
    template <typename A, typename B>
    void Expect(const A& actual, const B& expected, const std::string& what) const {
        if (actual == static_cast<A>(expected)) return;
        std::ostringstream text;
        text << what << ": got " << actual << ", expected " << expected;
        Fail(text.str());
    }
};

// Runs body in a forked child and turns its report into test results in the
// parent. Returns the skip reason (empty when the child did not skip).
inline std::string run_in_child(const std::function<void(const ChildReport&)>& body) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return std::string();
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        body(ChildReport{pipeFds[1]});
        _exit(0);
    }
    close(pipeFds[1]);
    std::string output;
    char buffer[512];
    ssize_t count;
    while ((count = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, count);
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ADD_FAILURE() << "child ended abnormally: " << status;

    std::string skip;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("FAIL ", 0) == 0) ADD_FAILURE() << line.substr(5);
        if (line.rfind("SKIP ", 0) == 0) skip = line.substr(5);
        if (line.rfind("NOTE ", 0) == 0) std::cout << "[   NOTE   ] " << line.substr(5) << "\n";
    }
    return skip;
}
