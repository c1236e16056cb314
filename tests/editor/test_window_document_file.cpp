// Reading a document whole and saving it without risking the file on disk.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "EditorTestSupport.h"
#include "DocumentFile.h"

using apptest::ScratchDir;

namespace {

// Splits the path at its last slash, so "/dev/null" becomes folder "/dev" and leaf "null"; the
// path must contain a slash. The content is assigned only on B_OK, so after a refusal the caller's
// string is as it was.
status_t ReadStatus(const std::string& path, std::string* content = nullptr) {
    std::unique_ptr<uint8[]> bytes;
    int32 length = -1;
    size_t slash = path.rfind('/');
    status_t status = DocumentFile::Read(entry_ref(path.substr(0, slash), path.substr(slash + 1)), &bytes, &length);
    // The length comes from Read and not from a terminator, so zero bytes in the file survive the
    // comparison.
    if (content != nullptr && status == B_OK)
        content->assign(reinterpret_cast<const char*>(bytes.get()), size_t(length));
    return status;
}

// The folder travels in the entry_ref and the leaf name separately, so a test can pass names that
// no path could carry, such as "a/b".
status_t Save(const ScratchDir& dir, const std::string& name, const std::string& content) {
    return DocumentFile::Write(entry_ref(dir.root, ""), name.c_str(), reinterpret_cast<const uint8*>(content.data()),
                               int32(content.size()));
}

// Tells a replaced file from a rewritten one: a rename brings a new inode, a write in place keeps
// it. Gives 0 when stat fails, and follows symbolic links.
ino_t Inode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

TEST(DocumentFileRead, ReadsRegularFilesWholeAndRefusesEverythingElse) {
    ScratchDir dir;
    // A zero byte and bytes above 0x7F show up any handling of the content as text.
    dir.Write("data.bin", apptest::Bytes({0, 1, 0xFF, 0x80}));
    dir.Write("empty", "");
    std::filesystem::create_directory(dir.Path("folder"));
    // Nobody opens the other end, so an ordinary blocking open for reading would wait here
    // forever.
    ASSERT_EQ(mkfifo(dir.Path("pipe").c_str(), 0666), 0);
    // The target is relative, and is resolved from the folder that holds the link, not from the
    // working directory.
    std::filesystem::create_symlink("data.bin", dir.Path("link"));
    // Sparse: 2 GiB of size without the disk space.
    {
        int fd = open(dir.Path("huge").c_str(), O_CREAT | O_WRONLY, 0666);
        ASSERT_GE(fd, 0);
        // 2147483648 is one more than an int32 can hold, so this is the smallest size that cannot
        // be reported in Read's length. The cast comes before the shift because an int would
        // overflow.
        ASSERT_EQ(ftruncate(fd, off_t(1) << 31), 0);
        close(fd);
    }

    struct Row {
        std::string path;
        status_t status;
        std::string content;
    } rows[] = {
        {dir.Path("data.bin"), B_OK, apptest::Bytes({0, 1, 0xFF, 0x80})},
        {dir.Path("empty"), B_OK, ""},
        {dir.Path("link"), B_OK, apptest::Bytes({0, 1, 0xFF, 0x80})},
        {dir.Path("folder"), B_IS_A_DIRECTORY, ""},
        {dir.Path("pipe"), B_UNSUPPORTED_FILE, ""},  // and it must not block
        {"/dev/null", B_UNSUPPORTED_FILE, ""},
        {dir.Path("missing"), B_ENTRY_NOT_FOUND, ""},
        {dir.Path("huge"), B_FILE_TOO_LARGE, ""},
    };
    for (const Row& row : rows) {
        std::string content;
        EXPECT_EQ(ReadStatus(row.path, &content), row.status) << row.path;
        EXPECT_EQ(content, row.content) << row.path;
    }
}

// The system's size of a file is not its length for files of the kernel:
// 0 for /proc/self/cmdline, 4096 for a sysfs attribute that gives two bytes.
// Each is read to its end.
TEST(DocumentFileRead, FilesAreReadToTheirEndWhateverTheirSize) {
    int tried = 0;
    for (const char* path : {"/proc/self/cmdline", "/sys/kernel/profiling"}) {
        struct stat st;
        // Which of these exist depends on the kernel and on the sandbox, so an absent one is
        // passed over.
        if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        tried++;
        std::string expected = ScratchDir::ReadPath(path), content;
        ASSERT_FALSE(expected.empty()) << path;
        // Checks the premise: were the size right, a reader that trusts st_size would pass too and
        // the case would prove nothing.
        ASSERT_NE(off_t(expected.size()), st.st_size) << path << " is no such file here";
        EXPECT_EQ(ReadStatus(path, &content), B_OK) << path;
        EXPECT_EQ(content, expected) << path;
    }
    if (tried == 0) GTEST_SKIP() << "no kernel files to read";
}

TEST(DocumentFileRead, UnreadableFileIsRefused) {
    ScratchDir dir;
    std::string path = dir.Write("secret", "x", 0000);
    // Mode 0000 does not stop root, hence the drop to an ordinary user, made in a child so that
    // later tests keep their privileges. An empty string means success.
    EXPECT_CHILD_OK([&]() -> std::string {
        if (!apptest::BecomeOrdinaryUser()) return "SKIP cannot drop privileges";
        status_t status = ReadStatus(path);
        return status == B_PERMISSION_DENIED ? "" : "status " + std::to_string(status);
    });
}

TEST(DocumentFileWrite, RefusesBadNamesWithoutTouchingAnything) {
    ScratchDir dir;
    for (const std::string& name :
         {std::string(), std::string(256, 'n'), std::string("a/b"), std::string("."), std::string("..")})
        EXPECT_EQ(Save(dir, name, "abc"), B_BAD_VALUE) << '"' << name << '"';
    // Must come before the save below, which does create a file.
    EXPECT_TRUE(dir.Names().empty());
    EXPECT_EQ(Save(dir, std::string(255, 'n'), "abc"), B_OK);  // the longest leaf name is fine
}

TEST(DocumentFileWrite, ReplacesTheFileKeepingModeAndLeavesNoTemporary) {
    ScratchDir dir;
    // 0640 differs from the temporary's 0600 and from the 0644 a new file gets under a umask of
    // 022, so finding it afterwards means the mode was carried over.
    std::string path = dir.Write("doc.bin", "old contents", 0640);
    ino_t before = Inode(path);
    ASSERT_EQ(Save(dir, "doc.bin", apptest::Bytes({1, 2, 3})), B_OK);
    EXPECT_EQ(dir.Read("doc.bin"), apptest::Bytes({1, 2, 3}));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(st.st_ino, before) << "the new bytes go to a new file renamed over the old";
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"doc.bin"});

    // A new file gets the usual permissions for new files, not the temporary's 0600.
    ASSERT_EQ(Save(dir, "new.bin", ""), B_OK);
    // umask can only be read by setting it, so the next line puts the old value back at once. With
    // 022 the expected mode is 0644.
    mode_t mask = umask(0);
    umask(mask);
    ASSERT_EQ(stat(dir.Path("new.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST(DocumentFileWrite, SymbolicLinkStaysAndItsTargetIsReplaced) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path("real"));
    dir.Write("real/target.bin", "old");
    std::filesystem::create_symlink("real/target.bin", dir.Path("link.bin"));
    ASSERT_EQ(Save(dir, "link.bin", "new"), B_OK);
    // Renaming a new file over the link's own name would have turned it into a regular file and
    // left the target old.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path("link.bin")));
    EXPECT_EQ(dir.Read("real/target.bin"), "new");
    EXPECT_EQ(std::filesystem::directory_iterator(dir.Path("real"))->path().filename(), "target.bin");
}

TEST(DocumentFileWrite, HardLinkedFileIsRewrittenInPlace) {
    ScratchDir dir;
    std::string path = dir.Write("a.bin", "0123456789");
    ASSERT_EQ(link(path.c_str(), dir.Path("b.bin").c_str()), 0);
    ino_t before = Inode(path);
    // Shorter than the ten bytes before, so the file has to be cut: without that it would read
    // "xyz3456789". The later save of 5000 bytes covers growth.
    ASSERT_EQ(Save(dir, "a.bin", "xyz"), B_OK);
    EXPECT_EQ(Inode(path), before);
    EXPECT_EQ(dir.Read("b.bin"), "xyz") << "both names still share the file";
    ASSERT_EQ(Save(dir, "a.bin", std::string(5000, 'L')), B_OK);
    EXPECT_EQ(dir.Read("b.bin"), std::string(5000, 'L'));
}

TEST(DocumentFileWrite, SavingOntoSomethingThatIsNotAFileIsRefused) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path("folder"));
    ASSERT_EQ(mkfifo(dir.Path("pipe").c_str(), 0666), 0);
    EXPECT_EQ(Save(dir, "folder", "x"), B_IS_A_DIRECTORY);
    EXPECT_EQ(Save(dir, "pipe", "x"), B_UNSUPPORTED_FILE);
    EXPECT_EQ(DocumentFile::Write(entry_ref(dir.Path("missing"), ""), "f", nullptr, 0), B_ENTRY_NOT_FOUND);
}

// A full disk, as a file-size limit: the original stays byte for byte and no
// temporary file is left, both when replacing and when writing in place.
TEST(DocumentFileWrite, FailedWriteKeepsTheOriginalWhole) {
    // The limit of 4096 lies between the two sizes: a copy of the 3000 old bytes fits, the 9000
    // new ones cannot.
    const std::string original(3000, 'o');
    const std::string bigger(9000, 'N');
    for (bool hardLinked : {false, true}) {
        ScratchDir dir;
        std::string path = dir.Write("doc.bin", original);
        if (hardLinked) {
            ASSERT_EQ(link(path.c_str(), dir.Path("other.bin").c_str()), 0);
        }
        // Taken after the link is made, so the expected list has one name in the first round and
        // two in the second.
        std::vector<std::string> names = dir.Names();
        EXPECT_CHILD_OK([&]() -> std::string {
            apptest::LimitFileSize(4096);
            status_t status = Save(dir, "doc.bin", bigger);
            return status == B_FILE_TOO_LARGE ? "" : "status " + std::to_string(status);
        });
        EXPECT_EQ(dir.Read("doc.bin"), original) << "hard linked: " << hardLinked;
        EXPECT_EQ(dir.Names(), names) << "hard linked: " << hardLinked;
    }
}

// Where the directory may not be written, an existing file is rewritten in
// place, behind a backup in the user's state folder, and a new one cannot be
// made. With no place for the backup the file is not touched.
TEST(DocumentFileWrite, ReadOnlyDirectory) {
    ScratchDir dir, state;
    dir.Write("doc.bin", "old");
    // Only after doc.bin exists, since an ordinary user could not create it in a closed folder.
    chmod(dir.root.c_str(), 0555);
    EXPECT_CHILD_OK([&]() -> std::string {
        if (!apptest::BecomeOrdinaryUser()) return "SKIP cannot drop privileges";
        status_t created = Save(dir, "new.bin", "x");
        if (created != B_PERMISSION_DENIED) return "new file: status " + std::to_string(created);
        unsetenv("XDG_STATE_HOME");
        // With both variables useless there is nowhere to put a backup. This attempt precedes the
        // successful one so that "old" is still there to compare.
        setenv("HOME", "/nonexistent", 1);
        status_t unbacked = Save(dir, "doc.bin", "rewritten");
        if (unbacked != B_PERMISSION_DENIED) return "without a backup: status " + std::to_string(unbacked);
        if (ScratchDir::ReadPath(dir.Path("doc.bin")) != "old") return "changed without a backup";
        setenv("XDG_STATE_HOME", state.root.c_str(), 1);
        status_t rewritten = Save(dir, "doc.bin", "rewritten");
        if (rewritten != B_OK) return "existing file: status " + std::to_string(rewritten);
        return "";
    });
    EXPECT_EQ(dir.Read("doc.bin"), "rewritten");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"doc.bin"});
    // is_empty throws for a missing path, so this also requires that the save made the backup
    // folder.
    EXPECT_TRUE(std::filesystem::is_empty(state.Path("tarnwicket/backup"))) << "the backup went";
}
