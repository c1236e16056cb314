// The system errors that the editor's alerts tell apart: no permission, a
// read-only file system, a full device or a size limit. Each runs in a child
// process, because it drops privileges, changes mounts or sets limits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <Directory.h>
#include <File.h>

#include "StorageFixture.h"

namespace {

constexpr uid_t kNobody = 65534;

// Root ignores file modes: become nobody first. False (with a skip) if that
// is not possible.
bool become_unprivileged(const ChildReport& report) {
    if (geteuid() != 0) return true;
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
        report.Skip("cannot drop to an unprivileged user");
        return false;
    }
    return true;
}

bool write_text(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// A private mount namespace in which dir can be mounted over; as a normal
// user through a user namespace in which we are root.
bool enter_mount_namespace(const ChildReport& report) {
    uid_t uid = geteuid();
    gid_t gid = getegid();
    int flags = CLONE_NEWNS | (uid != 0 ? CLONE_NEWUSER : 0);
    if (unshare(flags) != 0) {
        report.Skip(std::string("no mount namespace: ") + std::strerror(errno));
        return false;
    }
    if (uid != 0) {
        write_text("/proc/self/setgroups", "deny");
        if (!write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            report.Skip("cannot map the user namespace");
            return false;
        }
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        report.Skip(std::string("cannot make mounts private: ") + std::strerror(errno));
        return false;
    }
    return true;
}

TEST_F(StorageFixture, NoPermissionIsPermissionDenied) {
    Write("locked", "secret");
    chmod(Path("locked").c_str(), 0000);
    Write("readonly", "keep");
    chmod(Path("readonly").c_str(), 0444);
    Mkdir("closed");
    chmod(Path("closed").c_str(), 0555);

    std::string skip = run_in_child([&](const ChildReport& report) {
        if (!become_unprivileged(report)) return;
        struct Row {
            std::string path;
            uint32 mode;
        } rows[] = {
            {Path("locked"), B_READ_ONLY},
            {Path("readonly"), B_READ_WRITE},
            {Path("readonly"), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE},
            {Path("closed/new"), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE},
        };
        for (const Row& row : rows)
            report.Expect(BFile(row.path.c_str(), row.mode).InitCheck(), B_PERMISSION_DENIED, row.path);
        BDirectory closed(Path("closed").c_str());
        report.Expect(closed.CreateFile("new", nullptr), B_PERMISSION_DENIED, "CreateFile in closed");
    });
    if (!skip.empty()) GTEST_SKIP() << skip;
    EXPECT_EQ(Read("readonly"), "keep");  // the refused erase did not happen
}

TEST_F(StorageFixture, ReadOnlyFileSystemIsNotAllowed) {
    Mkdir("ro");
    Write("ro/existing", "keep");
    std::string target = Path("ro");
    std::string skip = run_in_child([&](const ChildReport& report) {
        if (!enter_mount_namespace(report)) return;
        if (mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            report.Skip(std::string("no read-only bind mount: ") + std::strerror(errno));
            return;
        }
        uint32 save = B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE;
        report.Expect(BFile((target + "/existing").c_str(), save).InitCheck(), B_NOT_ALLOWED, "erase existing");
        report.Expect(BFile((target + "/new").c_str(), save).InitCheck(), B_NOT_ALLOWED, "create new");
        report.Expect(BFile((target + "/existing").c_str(), B_READ_ONLY).InitCheck(), B_OK, "reading still works");
    });
    if (!skip.empty()) GTEST_SKIP() << skip;
    EXPECT_EQ(Read("ro/existing"), "keep");
}

TEST_F(StorageFixture, FullDeviceIsDeviceFull) {
    Mkdir("small");
    std::string target = Path("small");
    std::string skip = run_in_child([&](const ChildReport& report) {
        if (!enter_mount_namespace(report)) return;
        if (mount("tmpfs", target.c_str(), "tmpfs", 0, "size=64k") != 0) {
            report.Skip(std::string("no tmpfs: ") + std::strerror(errno));
            return;
        }
        BFile file((target + "/fill").c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
        report.Expect(file.InitCheck(), B_OK, "open");
        std::vector<char> data(1 << 20, 'x');
        report.Expect(file.Write(data.data(), data.size()), B_DEVICE_FULL, "write past the device's end");
    });
    if (!skip.empty()) GTEST_SKIP() << skip;
}

TEST_F(StorageFixture, SizeLimitIsFileTooLarge) {
    std::string path = Path("limited");
    run_in_child([&](const ChildReport& report) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            report.Skip("cannot limit the file size");
            return;
        }
        BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
        std::vector<char> data(8192, 'x');
        // The first 4096 bytes go through; the rest is refused, and the
        // refusal (not the partial count) is what the caller sees.
        report.Expect(file.Write(data.data(), data.size()), B_FILE_TOO_LARGE, "write past the limit");
        report.Expect(file.WriteAt(0, data.data(), 100), 100, "a write inside the limit");
    });
}

}  // namespace
