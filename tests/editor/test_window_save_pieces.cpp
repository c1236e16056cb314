// Saving documents of pieces: the bytes written are the document's, whether
// its original is in memory or read on demand, by a new file renamed over
// the old one or rewritten in place; a sparse file stays sparse.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "DocumentOpen.h"
#include "EditorDriver.h"
#include "EditorTestSupport.h"

using apptest::Editor;
using apptest::ScratchDir;

namespace {

// The pane is moved under the window's lock, while the key goes through the driver as a user's
// would. Typing straight after the jump would act on whatever it left selected, so the edits below
// rely on the key press.
void Goto(Editor& editor, HEWindow* w, int64 offset) {
    editor.driver.WithLocked(w, [&] { Editor::Pane(w)->Goto(offset); });
    editor.driver.Key(w, B_LEFT_ARROW);  // the caret before the byte, nothing selected
}

TEST(SavePieces, EditsAcrossAnInMemoryDocumentAreWrittenExactly) {
    ScratchDir dir;
    std::mt19937 rng(7);
    // Three times the one-block limit, so the edits at the start, at 1000000 and near the end work
    // on an original too long for a single block. The fixed seed gives the same bytes on every
    // run.
    std::string bytes(size_t(DocumentOpen::kLargestInOneBlock) * 3, '\0');
    for (char& c : bytes)
        c = char(rng());
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "replaced");
        std::string path = dir.Write("doc.bin", bytes);
        // Another hard link: the save rewrites the file in place.
        unlink(dir.Path("link.bin").c_str());
        if (inPlace) {
            ASSERT_EQ(link(path.c_str(), dir.Path("link.bin").c_str()), 0);
        }
        Editor editor({path});
        HEWindow* w = editor.Document("doc.bin");
        ASSERT_NE(w, nullptr);
        std::string expected = bytes;
        // Two hex digits make one byte, 0x41 or 'A', and it is inserted, so everything after it
        // moves up by one.
        editor.driver.Type(w, "41");  // at 0
        expected.insert(0, 1, 'A');
        // Offsets count in the edited document: after the insertion at 0, this deletes what was
        // byte 999999 of the original.
        Goto(editor, w, 1000000);
        editor.driver.Key(w, B_DELETE);
        expected.erase(1000000, 1);
        Goto(editor, w, int64(expected.size()) - 5);
        editor.driver.Type(w, "4243");
        expected.insert(expected.size() - 5, "BC");
        // Checked before saving, so that a mismatch in the file further down points to the save
        // and not to the edits.
        ASSERT_EQ(editor.Bytes(w), expected);
        editor.Command(w, 'S');
        EXPECT_EQ(editor.driver.AlertText(), "");
        // Asks for one byte more than expected, so a file left too long fails too.
        EXPECT_EQ(apptest::ReadFileAt(path, 0, expected.size() + 1), expected);
        EXPECT_FALSE(editor.Modified(w));
    }
}

TEST(SavePieces, SparseFileReadOnDemandSavesExactlyAndStaysSparse) {
    constexpr int64 kSize = int64(8) << 30;
    // 4 GiB, an offset that does not fit in 32 bits.
    constexpr int64 kAt = int64(1) << 32;
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "replaced");
        ScratchDir dir;
        std::string path = dir.Path("huge.bin");
        int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_EQ(ftruncate(fd, off_t(kSize)), 0);
        ASSERT_EQ(pwrite(fd, "head", 4, 0), 4);
        ASSERT_EQ(pwrite(fd, "tail", 4, off_t(kSize - 4)), 4);
        close(fd);
        if (inPlace) {
            ASSERT_EQ(link(path.c_str(), dir.Path("link.bin").c_str()), 0);
        }
        Editor editor({path});
        HEWindow* w = editor.Document("huge.bin");
        ASSERT_NE(w, nullptr);
        Goto(editor, w, kAt);
        editor.driver.Type(w, "7A");
        editor.Command(w, 'S');
        EXPECT_EQ(editor.driver.AlertText(), "");
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, kSize + 1);
        // st_blocks counts units of 512 bytes, so this allows 4 MiB on disk for a file of 8 GiB.
        EXPECT_LE(int64(st.st_blocks) * 512, (int64(4) << 20)) << "the holes stay holes";
        EXPECT_EQ(apptest::ReadFileAt(path, 0, 5), std::string("head\0", 5));
        EXPECT_EQ(apptest::ReadFileAt(path, kAt - 1, 3), std::string("\0\x7A\0", 3));
        // The insertion moved the tail from kSize - 4 to kSize - 3, leaving a zero where its 't'
        // was.
        EXPECT_EQ(apptest::ReadFileAt(path, kSize - 4, 5), std::string("\0tail", 5));
        // The window still shows what it saved.
        auto byteAt = [&](int64 i) { return editor.Read(w, [&] { return Editor::Pane(w)->document->ByteAt(i); }); };
        EXPECT_EQ(byteAt(kAt), 0x7A);
        EXPECT_EQ(byteAt(kSize), 'l');
        EXPECT_EQ(byteAt(0), 'h');
    }
}

}  // namespace
