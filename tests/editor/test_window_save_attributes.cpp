// What a file has besides its bytes, through a save: its file capabilities
// and set-id bits, which the kernel drops on a write, its own access list
// and attributes in a folder whose default access list would give it
// others, its inode flags. Kept on both ways of saving, or the user is told.
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "DocumentFile.h"
#include "EditorDriver.h"
#include "EditorTestSupport.h"
#include "SaveFaults.h"

using apptest::Editor;
using apptest::ScratchDir;
using namespace savetest;
using Names = std::vector<std::string>;

namespace {

// cap_net_raw+ep in the kernel's form of the attribute.
struct Capabilities {
    uint32_t magic = VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE;
    struct {
        uint32_t permitted, inheritable;
    } data[2] = {{1u << CAP_NET_RAW, 0}, {0, 0}};
};

// A POSIX access list in the kernel's form: a header, then (tag,
// permissions, id) for the owner, user `user`, the group, the mask and
// others.
struct AccessList {
    struct Entry {
        uint16_t tag, perm;
        uint32_t id;
    };
    explicit AccessList(uint32_t user, uint16_t userPerm)
        : entries{{0x01, 6, ~0u}, {0x02, userPerm, user}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}} {}
    uint32_t version = 2;
    Entry entries[5];
};

std::string Attribute(const std::string& path, const char* name) {
    char value[256];
    ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string(std::strerror(errno)) : std::string(value, size_t(n));
}

std::string Bytes(const void* what, size_t size) { return std::string(static_cast<const char*>(what), size); }

status_t SaveNoting(const std::string& directory, const std::string& name, const std::string& content, Names* notKept) {
    return DocumentFile::Save(entry_ref(directory, ""), name.c_str(), reinterpret_cast<const uint8*>(content.data()),
                              int32(content.size()), FileIdentity(), nullptr, nullptr, notKept);
}

}  // namespace

// `setcap cap_net_raw+ep prog`, then a save: root keeps the capabilities on
// both ways; an ordinary user, who may not set them, saves all the same and
// is told what the file lost, as for a set-group-ID bit the kernel took.
TEST(SaveAttributes, CapabilitiesAndSetIdBitsAreKeptOrReported) {
    if (geteuid() != 0) GTEST_SKIP() << "setting file capabilities needs root";
    const Capabilities caps;
    struct Row {
        const char* what;
        bool inPlace, byNobody;
        mode_t mode;
        bool withCapabilities;
        Names notKept;
    } rows[] = {
        {"root, replacing", false, false, 0755, true, {}},
        {"root, in place", true, false, 0755, true, {}},
        {"root, in place, set-user-ID", true, false, 04755, true, {}},
        {"nobody's own, in place", true, true, 0755, true, {"its file capabilities"}},
        {"nobody's own, replacing", false, true, 0755, true, {"its file capabilities"}},
        {"root's, set-group-ID, written by nobody", false, true, 02777, false, {"its set-group-ID bit"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        std::string path = dir.Write("prog",
                                     "\x7F"
                                     "ELF old");
        if (row.byNobody && row.withCapabilities) {
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(chmod(path.c_str(), row.mode), 0);
        if (row.withCapabilities && setxattr(path.c_str(), "security.capability", &caps, sizeof caps, 0) != 0)
            GTEST_SKIP() << "no file capabilities on " << dir.root << ": " << std::strerror(errno);
        if (row.inPlace) {
            ASSERT_EQ(link(path.c_str(), dir.Path("second").c_str()), 0);
        }
        auto save = [&]() -> std::string {
            Names notKept;
            status_t status = SaveNoting(dir.root, "prog",
                                         "\x7F"
                                         "ELF new",
                                         &notKept);
            if (status != B_OK) return "status " + std::to_string(status);
            return notKept == row.notKept ? "" : "told otherwise (" + std::to_string(notKept.size()) + ")";
        };
        if (row.byNobody) {
            EXPECT_CHILD_OK([&]() -> std::string {
                if (!apptest::BecomeOrdinaryUser()) return "SKIP cannot drop privileges";
                return save();
            });
        } else {
            EXPECT_EQ(save(), "");
        }
        EXPECT_EQ(dir.Read("prog"),
                  "\x7F"
                  "ELF new");
        bool kept = row.notKept.empty();
        if (row.withCapabilities) {
            EXPECT_EQ(Attribute(path, "security.capability"),
                      kept ? Bytes(&caps, sizeof caps) : std::string(std::strerror(ENODATA)));
        }
        EXPECT_EQ(Stat(path).st_mode & 07777, kept ? row.mode : row.mode & ~mode_t(S_ISGID));
    }

    // The window says so once the file is saved.
    ScratchDir dir;
    std::string path = dir.Write("prog",
                                 "\x7F"
                                 "ELF old");
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(setxattr(path.c_str(), "security.capability", &caps, sizeof caps, 0), 0);
    EXPECT_CHILD_OK([&]() -> std::string {
        if (!apptest::BecomeOrdinaryUser()) return "SKIP cannot drop privileges";
        Editor editor({path});
        HEWindow* w = editor.Document("prog");
        if (w == nullptr) return "no window";
        editor.driver.Type(w, "AB");
        editor.Command(w, 's');
        std::string text = editor.driver.AlertText();
        if (text != "\"prog\" was saved, but its file capabilities could not be kept.") return "alert: " + text;
        editor.driver.AnswerAlert("OK");
        return editor.Modified(w) ? "still modified" : "";
    });
}

// In a folder whose default access list would give every new file an
// access list of its own, the file saved there keeps what it had: no access
// list if it had none, its own if it had one, its user attributes and inode
// flags; the folder's default does not creep in.
TEST(SaveAttributes, FolderDefaultAccessListDoesNotCreepIn) {
    const AccessList folderDefault(1234, 6), own(4321, 4);
    struct Row {
        const char* what;
        bool ownAccessList;
    } rows[] = {
        {"no access list, a user attribute, no-dump", false},
        {"an access list of its own", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScratchDir dir;
        std::string path = dir.Write("doc.bin", "old", 0640);
        ASSERT_EQ(setxattr(path.c_str(), "user.note", "kept", 4, 0), 0) << "no user attributes on " << dir.root;
        if (row.ownAccessList) {
            ASSERT_EQ(setxattr(path.c_str(), "system.posix_acl_access", &own, sizeof own, 0), 0);
        }
        int fd = open(path.c_str(), O_RDONLY);
        int flags = 0;
        bool haveFlags = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags |= FS_NODUMP_FL;
        haveFlags = haveFlags && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        if (setxattr(dir.root.c_str(), "system.posix_acl_default", &folderDefault, sizeof folderDefault, 0) != 0)
            GTEST_SKIP() << "no access lists on " << dir.root;
        ino_t inode = Stat(path).st_ino;
        std::string before = Attribute(path, "system.posix_acl_access");

        ASSERT_EQ(Save(dir.root, "doc.bin", "new"), B_OK);
        EXPECT_NE(Stat(path).st_ino, inode) << "replaced, not rewritten";
        EXPECT_EQ(dir.Read("doc.bin"), "new");
        EXPECT_EQ(Attribute(path, "system.posix_acl_access"), before);
        EXPECT_EQ(Attribute(path, "user.note"), "kept");
        if (!row.ownAccessList) {
            EXPECT_EQ(Stat(path).st_mode & 07777, 0640u);
        }
        if (haveFlags) {
            fd = open(path.c_str(), O_RDONLY);
            flags = 0;
            EXPECT_EQ(ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
            EXPECT_NE(flags & FS_NODUMP_FL, 0) << "the no-dump flag went";
            close(fd);
        }
        EXPECT_EQ(dir.Names(), Names{"doc.bin"});
    }
}
