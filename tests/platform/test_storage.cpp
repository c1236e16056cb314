// Entries, directories and files on a scratch directory: naming, links, open
// modes, transfers, and the refusal of things that are not regular files.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <Directory.h>
#include <Entry.h>
#include <File.h>

#include "StorageFixture.h"

namespace {

// The work is done on the text alone, so none of the paths has to exist. Repeated and trailing
// slashes and "." vanish, and ".." removes the component before it: "/a/./b/../c" becomes "/a" and
// "c". Going above the root stays there, and the root itself has an empty name.
TEST(StorageRefs, GetRefForPathNormalisesWithoutTouchingTheDisk) {
    // A relative path is completed with the working directory, so the expected value has to be
    // read at run time.
    std::string cwd = std::filesystem::current_path().string();
    struct Row {
        const char* path;
        status_t status;
        std::string directory;
        std::string name;
    } rows[] = {
        {"/a/b", B_OK, "/a", "b"},   {"//a///b/", B_OK, "/a", "b"}, {"/a/./b/../c", B_OK, "/a", "c"},
        {"/a", B_OK, "/", "a"},      {"/", B_OK, "/", ""},          {"/../..", B_OK, "/", ""},
        {"leaf", B_OK, cwd, "leaf"}, {"", B_BAD_VALUE, "", ""},
    };
    for (const Row& row : rows) {
        entry_ref ref;
        EXPECT_EQ(get_ref_for_path(row.path, &ref), row.status) << row.path;
        if (row.status != B_OK) continue;
        EXPECT_EQ(ref.directory, row.directory) << row.path;
        EXPECT_EQ(ref.name, row.name) << row.path;
    }
    entry_ref ref;
    // The limit applies to a single component: 255 bytes pass and 256 do not.
    EXPECT_EQ(get_ref_for_path(("/x/" + std::string(255, 'n')).c_str(), &ref), B_OK);
    EXPECT_EQ(get_ref_for_path(("/x/" + std::string(256, 'n')).c_str(), &ref), B_NAME_TOO_LONG);
}

TEST_F(StorageFixture, EntryKindsWithAndWithoutTraversal) {
    Write("file", "12345");
    Mkdir("dir");
    Symlink("file", "link");
    Symlink("missing", "dangling");
    // Leads through a directory and back out, so resolving it must follow the ".." to reach the
    // file.
    Symlink("dir/../file", "relative");
    struct Row {
        const char* name;
        bool traverse;
        const char* resolved;  // leaf the entry names afterwards
        bool exists, file, directory, symlink;
    } rows[] = {
        {"file", false, "file", true, true, false, false},
        {"dir", false, "dir", true, false, true, false},
        {"link", false, "link", true, false, false, true},
        {"link", true, "file", true, true, false, false},
        {"relative", true, "file", true, true, false, false},
        {"dangling", false, "dangling", true, false, false, true},
        {"dangling", true, "missing", false, false, false, false},
        {"nothing", false, "nothing", false, false, false, false},
    };
    for (const Row& row : rows) {
        BEntry entry(Path(row.name).c_str(), row.traverse);
        SCOPED_TRACE(std::string(row.name) + (row.traverse ? " traversed" : ""));
        // Holds even for the rows that do not exist: an entry is valid as long as its directory is
        // there. A traversed dangling link therefore names its absent target and reports Exists as
        // false.
        EXPECT_EQ(entry.InitCheck(), B_OK);
        EXPECT_EQ(entry.Exists(), row.exists);
        EXPECT_EQ(entry.IsFile(), row.file);
        EXPECT_EQ(entry.IsDirectory(), row.directory);
        EXPECT_EQ(entry.IsSymLink(), row.symlink);
        char name[B_FILE_NAME_LENGTH];
        ASSERT_EQ(entry.GetName(name), B_OK);
        EXPECT_STREQ(name, row.resolved);
        entry_ref ref;
        ASSERT_EQ(entry.GetRef(&ref), B_OK);
        EXPECT_EQ(ref, entry_ref(root, row.resolved));
    }
    off_t size = 0;
    EXPECT_EQ(BEntry(Path("file").c_str()).GetSize(&size), B_OK);
    EXPECT_EQ(size, 5);
}

TEST_F(StorageFixture, EntryErrors) {
    Write("file", "x");
    // Two links that point at each other; following them would not end, so traversal must give up
    // with B_LINK_LIMIT.
    Symlink("loop2", "loop1");
    Symlink("loop1", "loop2");
    EXPECT_EQ(BEntry(Path("no/such").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(BEntry(Path("file/under").c_str()).InitCheck(), B_NOT_A_DIRECTORY);
    EXPECT_EQ(BEntry(Path("loop1").c_str(), true).InitCheck(), B_LINK_LIMIT);
    EXPECT_EQ(BEntry("").InitCheck(), B_BAD_VALUE);
    // The cast selects the entry_ref overload, since a bare null could match the path constructor
    // too.
    EXPECT_EQ(BEntry(static_cast<const entry_ref*>(nullptr)).InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(BEntry(Path(std::string(256, 'n')).c_str()).InitCheck(), B_NAME_TOO_LONG);
    EXPECT_EQ(BEntry().InitCheck(), B_NO_INIT);

    // A file in a vanished directory keeps its name for the error message.
    BEntry lost(Path("no/such").c_str());
    char name[B_FILE_NAME_LENGTH];
    ASSERT_EQ(lost.GetName(name), B_OK);
    EXPECT_STREQ(name, "such");
    // A failed entry still answers, and with false, although InitCheck reports an error.
    EXPECT_FALSE(lost.Exists());
}

TEST_F(StorageFixture, ParentsLeadToTheRoot) {
    Mkdir("a");
    Mkdir("a/b");
    BEntry entry(Path("a/b/leaf").c_str());
    ASSERT_EQ(entry.InitCheck(), B_OK);
    BDirectory dir;
    ASSERT_EQ(entry.GetParent(&dir), B_OK);
    EXPECT_STREQ(dir.Path(), Path("a/b").c_str());

    BEntry parent;
    ASSERT_EQ(entry.GetParent(&parent), B_OK);
    entry_ref ref;
    ASSERT_EQ(parent.GetRef(&ref), B_OK);
    EXPECT_EQ(ref, entry_ref(Path("a"), "b"));

    int steps = 0;
    // Passes the same object as source and result, so GetParent must finish reading before it
    // writes. At "/" the call fails and must leave parent as it was, which the path check below
    // relies on.
    while (parent.GetParent(&parent) == B_OK)
        steps++;
    EXPECT_STREQ(parent.Path(), "/");
    std::string start = Path("a/b");
    // An absolute path has one slash per component: "/t/a/b" has three and takes three steps, to
    // "/t/a", "/t" and "/".
    EXPECT_EQ(steps, std::count(start.begin(), start.end(), '/'));

    BEntry rootEntry("/");
    EXPECT_EQ(rootEntry.GetParent(&parent), B_ENTRY_NOT_FOUND);
    ASSERT_EQ(rootEntry.GetRef(&ref), B_OK);
    EXPECT_EQ(ref, entry_ref("/", ""));
}

TEST_F(StorageFixture, DirectoryListsFindsAndCreates) {
    Write("one", "1");
    Write(".hidden", "h");
    Mkdir("sub");
    BDirectory dir(root.c_str());
    ASSERT_EQ(dir.InitCheck(), B_OK);
    // Hidden files count, while "." and ".." do not. The listing below still returns all three
    // entries, so counting does not use up the iteration.
    EXPECT_EQ(dir.CountEntries(), 3);

    // A set, because the order in which a directory lists its entries is not fixed.
    std::set<std::string> names;
    entry_ref ref;
    while (dir.GetNextRef(&ref) == B_OK) {
        EXPECT_EQ(ref.directory, root);
        names.insert(ref.name);
    }
    EXPECT_EQ(names, (std::set<std::string>{".hidden", "one", "sub"}));
    // Asking again after the end keeps failing until Rewind starts the listing over.
    EXPECT_EQ(dir.GetNextRef(&ref), B_ENTRY_NOT_FOUND);
    dir.Rewind();
    EXPECT_EQ(dir.GetNextRef(&ref), B_OK);

    BEntry entry;
    EXPECT_EQ(dir.FindEntry("one", &entry), B_OK);
    EXPECT_TRUE(entry.IsFile());
    EXPECT_EQ(dir.FindEntry("two", &entry), B_ENTRY_NOT_FOUND);
    EXPECT_TRUE(dir.Contains("sub"));
    EXPECT_FALSE(dir.Contains("two"));
    // The root exists, but it does not lie inside this directory, so an absolute path must not
    // slip through as a match.
    EXPECT_FALSE(dir.Contains("/"));

    BFile file;
    ASSERT_EQ(dir.CreateFile("two", &file), B_OK);
    EXPECT_EQ(file.Write("22", 2), 2);
    // The third argument asks for failure if the file exists; without it the next call opens the
    // same file and empties it.
    EXPECT_EQ(dir.CreateFile("two", &file, true), B_FILE_EXISTS);
    EXPECT_EQ(dir.CreateFile("two", &file), B_OK);  // emptied again
    // Starts at -1 so that the zero must come from GetSize.
    off_t size = -1;
    EXPECT_EQ(file.GetSize(&size), B_OK);
    EXPECT_EQ(size, 0);

    EXPECT_EQ(BDirectory(Path("one").c_str()).InitCheck(), B_NOT_A_DIRECTORY);
    EXPECT_EQ(BDirectory(Path("none").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
    entry_ref subRef(root, "sub");
    EXPECT_EQ(BDirectory(&subRef).InitCheck(), B_OK);
}

// Each row opens the same name from a known state and checks the status, the access and the size
// afterwards. B_CREATE_FILE alone keeps the five bytes of "hello"; only B_ERASE_FILE cuts them to
// 0, and B_FAIL_IF_EXISTS turns an existing file into an error.
TEST_F(StorageFixture, OpenModes) {
    struct Row {
        const char* what;
        bool existing;  // "hello" is there before the open
        uint32 mode;
        status_t status;
        off_t size;  // after the open
        bool readable, writable;
    } rows[] = {
        {"read missing", false, B_READ_ONLY, B_ENTRY_NOT_FOUND, 0, false, false},
        {"read existing", true, B_READ_ONLY, B_OK, 5, true, false},
        {"read-write existing", true, B_READ_WRITE, B_OK, 5, true, true},
        {"read-write missing", false, B_READ_WRITE, B_ENTRY_NOT_FOUND, 0, false, false},
        {"create missing", false, B_READ_WRITE | B_CREATE_FILE, B_OK, 0, true, true},
        {"create keeps", true, B_READ_WRITE | B_CREATE_FILE, B_OK, 5, true, true},
        {"create and erase", true, B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE, B_OK, 0, true, true},
        {"fail if exists", true, B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_FILE_EXISTS, 0, false, false},
        {"write only", true, B_WRITE_ONLY, B_OK, 5, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Removes what the previous row left behind, so that a "missing" row really starts without
        // the file.
        std::filesystem::remove(Path("f"));
        if (row.existing) Write("f", "hello");
        BFile file(Path("f").c_str(), row.mode);
        EXPECT_EQ(file.InitCheck(), row.status);
        EXPECT_EQ(file.IsReadable(), row.readable);
        EXPECT_EQ(file.IsWritable(), row.writable);
        off_t size = -1;
        if (row.status == B_OK) {
            EXPECT_EQ(file.GetSize(&size), B_OK);
            EXPECT_EQ(size, row.size);
        } else {
            // After a failed open, later calls repeat the error of the open itself, and no
            // descriptor is kept.
            EXPECT_EQ(file.GetSize(&size), row.status);
            EXPECT_EQ(file.FileDescriptor(), -1);
        }
    }
    // The open file says so after a refused write.
    Write("f", "hello");
    BFile readOnly(Path("f").c_str(), B_READ_ONLY);
    EXPECT_LT(readOnly.Write("x", 1), 0);
    EXPECT_EQ(Read("f"), "hello");
}

TEST_F(StorageFixture, OpensByRefEntryAndDirectory) {
    Write("f", "abc");
    entry_ref ref(root, "f");
    BEntry entry(&ref);
    BDirectory dir(root.c_str());
    // Each object has a position of its own, so all three read from the start of the file.
    BFile byRef(&ref, B_READ_ONLY), byEntry(&entry, B_READ_ONLY), byDir(&dir, "f", B_READ_ONLY);
    for (BFile* file : {&byRef, &byEntry, &byDir}) {
        // One zeroed byte more than is read, which ends the string for the comparison.
        char buffer[4] = {};
        EXPECT_EQ(file->Read(buffer, 3), 3);
        EXPECT_STREQ(buffer, "abc");
    }
    BEntry missing(Path("no/such").c_str());
    // The file takes over the error its entry already had.
    EXPECT_EQ(BFile(&missing, B_READ_ONLY).InitCheck(), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(BFile(static_cast<const BEntry*>(nullptr), B_READ_ONLY).InitCheck(), B_BAD_VALUE);
    EXPECT_EQ(BFile().Read(nullptr, 0), B_NO_INIT);
}

TEST_F(StorageFixture, TransfersReportWholeCounts) {
    // Larger than a pipe or page so that the loops over short transfers run.
    std::vector<char> data(300000);
    // The pattern differs from byte to byte and repeats only every 256, so a piece written a few
    // bytes out of place shows up in the comparison.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<char>(i * 7);
    BFile file(Path("big").c_str(), B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
    ASSERT_EQ(file.InitCheck(), B_OK);
    EXPECT_EQ(file.Write(data.data(), data.size()), static_cast<ssize_t>(data.size()));
    EXPECT_EQ(file.Position(), static_cast<off_t>(data.size()));
    ASSERT_EQ(file.Sync(), B_OK);

    // A hundred bytes more than the file holds, so the read has to stop at the end and report
    // 300000, not the size asked for.
    std::vector<char> back(data.size() + 100);
    EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
    EXPECT_EQ(file.Read(back.data(), back.size()), static_cast<ssize_t>(data.size()));  // stops at the end
    EXPECT_EQ(std::memcmp(back.data(), data.data(), data.size()), 0);
    // At the end of the file a read returns 0, not an error.
    EXPECT_EQ(file.Read(back.data(), 10), 0);

    // Positioned transfers leave the position alone.
    EXPECT_EQ(file.Seek(10, SEEK_SET), 10);
    EXPECT_EQ(file.WriteAt(1, "ZZ", 2), 2);
    char two[3] = {};
    EXPECT_EQ(file.ReadAt(1, two, 2), 2);
    EXPECT_STREQ(two, "ZZ");
    // Starts at the last byte, so only one of the ten requested can be delivered.
    EXPECT_EQ(file.ReadAt(static_cast<off_t>(data.size()) - 1, back.data(), 10), 1);
    // Still 10, where the Seek left it: one WriteAt and two ReadAt calls have not moved it.
    EXPECT_EQ(file.Position(), 10);
    EXPECT_EQ(file.Seek(-1, SEEK_END), static_cast<off_t>(data.size()) - 1);
    EXPECT_LT(file.Seek(-1, SEEK_SET), 0);
    EXPECT_EQ(file.ReadAt(-1, two, 1), B_BAD_VALUE);

    EXPECT_EQ(file.SetSize(4), B_OK);
    off_t size = 0;
    EXPECT_EQ(file.GetSize(&size), B_OK);
    EXPECT_EQ(size, 4);

    // A copy is an independent handle on the same file.
    BFile copy(file);
    file.Unset();
    // Works after the original is closed, so the copy must hold a descriptor of its own. The
    // offset is given because the file is now just four bytes long.
    EXPECT_EQ(copy.ReadAt(0, two, 2), 2);
}

TEST_F(StorageFixture, LargeFileSizeIsReported) {
    // A sparse file past 2 GiB: the size must not be cut to 32 bits.
    BFile file(Path("sparse").c_str(), B_READ_WRITE | B_CREATE_FILE);
    ASSERT_EQ(file.InitCheck(), B_OK);
    // 2147483665, which would turn into a negative number if it were stored in a signed 32-bit
    // integer.
    const off_t big = (off_t(1) << 31) + 17;
    if (file.SetSize(big) != B_OK) GTEST_SKIP() << "file system refuses sparse files";
    // Opened anew, so the size comes from the file system and not from anything the first object
    // remembers.
    BFile reopened(Path("sparse").c_str(), B_READ_ONLY);
    off_t size = 0;
    EXPECT_EQ(reopened.GetSize(&size), B_OK);
    EXPECT_EQ(size, big);
}

// Opens each kind of special file in four modes, including one that would create and erase. Each
// attempt must return at once with the right code and leave no descriptor open.
TEST_F(StorageFixture, NotRegularFilesAreRefusedWithoutBlocking) {
    Mkdir("dir");
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0666), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = Path("sock");
    // sun_path is a short fixed array, and the strict comparison leaves room for the terminating
    // zero. If the scratch path is too long or bind fails, the row falls back to /dev/null, which
    // expects the same status.
    bool haveSocket = socketPath.size() < sizeof(address.sun_path);
    if (haveSocket) {
        std::strcpy(address.sun_path, socketPath.c_str());
        // Binding is what creates the socket file; nobody has to listen for the open to be tested.
        haveSocket = bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    struct Row {
        std::string path;
        status_t status;
    } rows[] = {
        {Path("dir"), B_IS_A_DIRECTORY},
        {Path("fifo"), B_UNSUPPORTED_FILE},  // would block without a writer
        {"/dev/null", B_UNSUPPORTED_FILE},
        {haveSocket ? socketPath : "/dev/null", B_UNSUPPORTED_FILE},
    };
    for (const Row& row : rows) {
        for (uint32 mode : {uint32(B_READ_ONLY), uint32(B_WRITE_ONLY), uint32(B_READ_WRITE),
                            uint32(B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE)}) {
            BFile file(row.path.c_str(), mode);
            EXPECT_EQ(file.InitCheck(), row.status) << row.path << " mode " << mode;
            EXPECT_EQ(file.FileDescriptor(), -1);
        }
    }
    close(sock);
}

// Creating a file makes only the last component, so a missing parent directory is still
// B_ENTRY_NOT_FOUND, while a parent that is a regular file gives B_NOT_A_DIRECTORY. The overlong
// name fails although creation was asked for.
TEST_F(StorageFixture, BadNamesMapToTheirCodes) {
    Write("file", "x");
    struct Row {
        std::string path;
        uint32 mode;
        status_t status;
    } rows[] = {
        {Path(std::string(256, 'n')), B_READ_WRITE | B_CREATE_FILE, B_NAME_TOO_LONG},
        {Path("file/under"), B_READ_ONLY, B_NOT_A_DIRECTORY},
        {Path("no/such"), B_READ_WRITE | B_CREATE_FILE, B_ENTRY_NOT_FOUND},
        {"", B_READ_ONLY, B_BAD_VALUE},
    };
    for (const Row& row : rows)
        EXPECT_EQ(BFile(row.path.c_str(), row.mode).InitCheck(), row.status) << row.path;
}

}  // namespace
