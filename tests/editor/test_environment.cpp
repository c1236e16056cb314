// Every scenario test runs with a state folder of its own, so that what the
// editor keeps there (backups, and records of backups kept elsewhere) never
// lands in the home of whoever runs the tests. A test may point
// XDG_STATE_HOME elsewhere for a while; it puts this one back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class StateFolder : public testing::Environment {
public:
    void SetUp() override {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/tw-state-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        root = pattern;
        // Reachable by the unprivileged user that some tests become.
        chmod(root.c_str(), 0777);
        setenv("XDG_STATE_HOME", root.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }

private:
    std::string root;
};

[[maybe_unused]] testing::Environment* const kStateFolder = testing::AddGlobalTestEnvironment(new StateFolder);

}  // namespace
