// Long work on the window's worker: progress in the status line from 0.3 s
// on, a window that keeps drawing meanwhile, Escape that stops it with
// nothing changed, and a quit that waits for a save.
#include <sys/stat.h>

#include <functional>
#include <memory>

#include <Entry.h>
#include <WindowImpl.h>

#include "EditorDriver.h"
#include "EditorTestSupport.h"
#include "LongTask.h"
#include "WorkGate.h"

using apptest::Editor;
using apptest::ScratchDir;
using apptest::WorkGate;

namespace {

// Bytes that differ from their neighbours, so that a shift or a lost piece shows.
std::string Pattern(size_t size) {
    std::string s(size, 0);
    for (size_t i = 0; i < size; i++)
        s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
}

// More than two of the pieces a save writes at a time: the gate holds it
// with the old file still whole.
constexpr size_t kLarge = size_t(9) << 20;

std::string StatusText(Editor& editor, BWindow* w) {
    return editor.Read(w, [&] { return std::string(Editor::Status(w)->Text()); });
}

// A point inside the filled part of the status line's progress bar.
BPoint BarPoint(Editor& editor, BWindow* w) {
    return editor.Read(w, [&] {
        BRect f = Editor::Status(w)->Frame();
        float width = f.right - f.left;
        return BPoint(f.right - width * 0.35f - 6 + 3, f.top + 8);
    });
}

}  // namespace

TEST(WindowLongWork, SaveShowsProgressKeepsDrawingAndQuitWaitsForIt) {
    ScratchDir dir;
    std::string old = Pattern(kLarge);
    Editor editor({dir.Write("big.bin", old)});
    HEWindow* w = editor.Document("big.bin");
    ASSERT_NE(w, nullptr);
    editor.driver.Type(w, "A");
    std::string selection = StatusText(editor, w);

    WorkGate gate(1);  // after the first piece written
    editor.Command(w, 'S');
    ASSERT_TRUE(gate.Held());
    // Nothing shows for work shorter than 0.3 s, so quick saves never flicker.
    editor.driver.AdvanceTime(LongTask::kShowAfter - 1000);
    EXPECT_EQ(StatusText(editor, w), selection);
    editor.driver.AdvanceTime(1000);
    std::string progress = StatusText(editor, w);
    EXPECT_EQ(progress.rfind("Saving", 0), 0u) << progress;
    EXPECT_NE(progress.find("%"), std::string::npos) << progress;
    EXPECT_NE(progress.find("Esc stops"), std::string::npos) << progress;

    // The window still draws: uncovered, resized, its bar is drawn where the
    // status line now is.
    w->PostMessage(TW_WINDOW_EXPOSED);
    editor.driver.WaitForIdle();
    BRect frame = editor.Read(w, [&] { return w->Bounds(); });
    editor.driver.Resize(w, frame.Width(), frame.Height() + 48);
    EXPECT_EQ(editor.Read(w, [&] { return w->Bounds().Height(); }), frame.Height() + 48);
    rgb_color bar = editor.driver.PixelColor(w, BarPoint(editor, w));
    EXPECT_EQ(int(bar.red), 96);
    EXPECT_EQ(int(bar.green), 128);
    EXPECT_EQ(int(bar.blue), 176);

    // Quit waits for the save and says so; the old file is whole meanwhile.
    editor.Choose(w, "File/Quit");
    EXPECT_TRUE(editor.driver.AppRunning());
    EXPECT_NE(StatusText(editor, w).find("quits when saved"), std::string::npos) << StatusText(editor, w);
    EXPECT_EQ(editor.driver.AlertText(), "");
    EXPECT_EQ(dir.Read("big.bin"), old);

    gate.Open();
    ASSERT_TRUE(editor.driver.WaitForQuit());
    EXPECT_EQ(dir.Read("big.bin"), "\xA0" + old);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"big.bin"});
}

// Stopped before the rename, a save leaves the old file and no temporary;
// the window stays modified and shows its selection again.
TEST(WindowLongWork, EscapeStopsASaveWhileTheOldFileIsWhole) {
    ScratchDir dir;
    std::string old = Pattern(kLarge);
    Editor editor({dir.Write("big.bin", old)});
    HEWindow* w = editor.Document("big.bin");
    editor.driver.Type(w, "A");
    std::string selection = StatusText(editor, w);
    {
        WorkGate gate(1);
        editor.Command(w, 'S');
        ASSERT_TRUE(gate.Held());
        editor.driver.AdvanceTime(LongTask::kShowAfter);
        editor.driver.Key(w, B_ESCAPE);
        EXPECT_EQ(StatusText(editor, w).rfind("Stopping", 0), 0u) << StatusText(editor, w);
        gate.Open();
        editor.driver.WaitForIdle();
    }
    EXPECT_EQ(dir.Read("big.bin"), old);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"big.bin"});
    EXPECT_TRUE(editor.Modified(w));
    EXPECT_EQ(editor.driver.AlertText(), "");
    EXPECT_EQ(StatusText(editor, w), selection);
    // Saved again, it is written.
    editor.Command(w, 'S');
    EXPECT_EQ(dir.Read("big.bin"), "\xA0" + old);
    EXPECT_FALSE(editor.Modified(w));
}

namespace {

// What a stopped command must leave as it was.
struct Observed {
    std::string bytes;
    bool hasSelection;
    int64 selectionStart, selectionEnd, caret;
    std::string undoLabel;
    bool undoEnabled;
    bool modified;
    std::string clipboard;

    bool operator==(const Observed&) const = default;
};

Observed Observe(Editor& editor, BWindow* w) {
    Observed o = editor.Read(w, [&] {
        DataPane* p = Editor::Pane(w);
        BMenuItem* undo = Editor::Item(w, kUndo);
        return Observed{std::string(),         p->state.hasSelection, p->state.selectionStart,
                        p->state.selectionEnd, p->state.caretIndex,   undo->Label(),
                        undo->IsEnabled(),     p->IsModified(),       std::string()};
    });
    o.bytes = editor.Bytes(w);
    o.clipboard = editor.driver.ClipboardText();
    return o;
}

// The hex text form of the whole document, two bytes a group.
std::string HexText(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 5 / 2 + 2);
    for (size_t i = 0; i < bytes.size(); i++) {
        auto b = static_cast<unsigned char>(bytes[i]);
        text += digits[b >> 4];
        text += digits[b & 15];
        if (i % 2 == 1) text += ' ';
    }
    return text;
}

void PostSearch(BWindow* w, uint32 what, const char* find, const char* replace) {
    BMessage message(what);
    message.AddString("find", find);
    message.AddString("replace", replace);
    message.AddBool("stringmode", true);
    message.AddBool("wrap", true);
    w->PostMessage(&message);
}

// A large document with an edit to undo and a selection of its middle.
struct LargeDocument {
    ScratchDir dir;
    std::string content;
    std::unique_ptr<Editor> editor;
    HEWindow* w = nullptr;

    LargeDocument() {
        content = Pattern(size_t(3) << 20);
        content.replace(content.size() - 100, 4, "WXYZ");
        editor = std::make_unique<Editor>(std::vector<std::string>{dir.Write("big.bin", content)});
        w = editor->Document("big.bin");
        editor->driver.Type(w, "7");
        editor->Command(w, 'A');
        // Text from elsewhere: the digits of 3 MiB (with a space each 2 bytes).
        std::string text;
        for (int i = 0; i < (3 << 20) / 3; i++)
            text += "123456";
        editor->driver.SetClipboardText(text);
    }
};

}  // namespace

// Escape while a command works on a large document: the document, the
// selection, the Undo item, the modified flag and the clipboard are as they
// were. Run to its end, the same command does its work.
TEST(WindowLongWork, EscapeStopsTheCommandWithNothingChanged) {
    struct Row {
        const char* name;
        std::function<void(HEWindow*)> start;
        std::function<void(const Observed& before, const Observed& after)> done;
    } rows[] = {
        {"Find", [](HEWindow* w) { PostSearch(w, kCmdFind, "WXYZ", ""); },
         [](const Observed& before, const Observed& after) {
             EXPECT_TRUE(after.hasSelection);
             EXPECT_EQ(after.selectionStart, int64(before.bytes.size() - 100));
             EXPECT_EQ(after.selectionEnd - after.selectionStart, 4);
         }},
        {"Replace All", [](HEWindow* w) { PostSearch(w, kCmdReplaceAll, "WXYZ", "Q"); },
         [](const Observed& before, const Observed& after) {
             EXPECT_EQ(after.bytes.size(), before.bytes.size() - 3);
             EXPECT_EQ(after.bytes.substr(after.bytes.size() - 97, 1), "Q");
             EXPECT_EQ(after.undoLabel, "Undo");
         }},
        {"Copy", [](HEWindow* w) { w->PostMessage(B_COPY, Editor::Pane(w)); },
         [](const Observed& before, const Observed& after) {
             EXPECT_TRUE(after.clipboard == HexText(before.bytes)) << "pieces joined wrongly";
             EXPECT_EQ(after.bytes, before.bytes);
         }},
        {"Paste", [](HEWindow* w) { w->PostMessage(B_PASTE, Editor::Pane(w)); },
         [](const Observed& before, const Observed& after) {
             // The selection (the whole document) gives way to the bytes.
             EXPECT_EQ(after.bytes.size(), size_t(3) << 20);
             EXPECT_EQ(after.bytes.substr(0, 3), "\x12\x34\x56");
             EXPECT_EQ(after.caret, int64(3) << 20);
             EXPECT_EQ(after.clipboard, before.clipboard);
         }},
        {"Cut", [](HEWindow* w) { w->PostMessage(B_CUT, Editor::Pane(w)); },
         [](const Observed&, const Observed& after) {
             EXPECT_EQ(after.bytes, "");
             EXPECT_EQ(after.clipboard.substr(0, 10), "7000 070E ");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LargeDocument doc;
        Editor& editor = *doc.editor;
        Observed before = Observe(editor, doc.w);
        {
            WorkGate gate;
            editor.driver.WithLocked(doc.w, [&] { row.start(doc.w); });
            editor.driver.WaitForIdle();
            ASSERT_TRUE(gate.Held());
            editor.driver.Key(doc.w, B_ESCAPE);
            gate.Open();
            editor.driver.WaitForIdle();
        }
        EXPECT_TRUE(Observe(editor, doc.w) == before);
        int32 beeps = editor.driver.BeepCount();
        editor.driver.WithLocked(doc.w, [&] { row.start(doc.w); });
        editor.driver.WaitForIdle();
        row.done(before, Observe(editor, doc.w));
        EXPECT_EQ(editor.driver.BeepCount(), beeps + (std::string(row.name) == "Replace All"));
    }
}

// Replace All writes its result on the worker where it can, after the scan
// and before the window's thread puts it in place: Escape there too leaves
// nothing replaced, and the Replace All can be run again.
TEST(WindowLongWork, EscapeWhileReplaceAllWritesItsResultReplacesNothing) {
    ScratchDir dir;
    std::string content(size_t(3) << 20, 'a');
    Editor editor({dir.Write("a.bin", content)});
    HEWindow* w = editor.Document("a.bin");
    Observed before = Observe(editor, w);
    {
        WorkGate gate(0, 1);  // at the start of the second run, the writing
        editor.driver.WithLocked(w, [&] { PostSearch(w, kCmdReplaceAll, "a", "b"); });
        editor.driver.WaitForIdle();
        ASSERT_TRUE(gate.Held());
        editor.driver.Key(w, B_ESCAPE);
        gate.Open();
        editor.driver.WaitForIdle();
    }
    EXPECT_TRUE(Observe(editor, w) == before);
    editor.driver.WithLocked(w, [&] { PostSearch(w, kCmdReplaceAll, "a", "b"); });
    editor.driver.WaitForIdle();
    EXPECT_TRUE(editor.Bytes(w) == std::string(content.size(), 'b'));
}

// Keys typed while a search works wait and then act, in order, on what it
// found: the digit replaces the match.
TEST(WindowLongWork, KeysTypedDuringTheWorkActAfterItInOrder) {
    LargeDocument doc;
    Editor& editor = *doc.editor;
    editor.driver.Key(doc.w, B_LEFT_ARROW);
    {
        WorkGate gate;
        editor.driver.WithLocked(doc.w, [&] { PostSearch(doc.w, kCmdFind, "WXYZ", ""); });
        editor.driver.WaitForIdle();
        ASSERT_TRUE(gate.Held());
        editor.driver.Type(doc.w, "5");
        EXPECT_EQ(editor.Bytes(doc.w).size(), doc.content.size() + 1) << "the key waits";
        gate.Open();
        editor.driver.WaitForIdle();
    }
    std::string bytes = editor.Bytes(doc.w);
    ASSERT_EQ(bytes.size(), doc.content.size() + 1 - 3);
    EXPECT_EQ(bytes.substr(bytes.size() - 97, 1), "\x50");
}

// A large file's window shows at once and reads the file on its worker, the
// progress in its status line; Escape closes it with no alert, as if it had
// never been opened. Read to its end, it holds the file.
TEST(WindowLongWork, OpeningALargeFileShowsTheWindowAtOnceAndEscapeClosesIt) {
    ScratchDir dir;
    std::string content = Pattern(size_t(17) << 20);
    std::string path = dir.Write("big.bin", content);
    Editor editor({dir.Write("small.bin", "ab")});
    auto open = [&] {
        BMessage refs(B_REFS_RECEIVED);
        entry_ref ref;
        get_ref_for_path(path.c_str(), &ref);
        refs.AddRef("refs", &ref);
        editor.app.SendMessage(&refs);
    };
    {
        WorkGate gate(1);
        open();
        editor.driver.WaitForIdle();
        ASSERT_TRUE(gate.Held());
        HEWindow* w = editor.Document("big.bin");
        ASSERT_NE(w, nullptr);
        editor.driver.AdvanceTime(LongTask::kShowAfter);
        EXPECT_EQ(StatusText(editor, w).rfind("Opening", 0), 0u) << StatusText(editor, w);
        editor.driver.Key(w, B_ESCAPE);
        gate.Open();
        editor.driver.WaitForIdle();
    }
    EXPECT_EQ(editor.Document("big.bin"), nullptr);
    EXPECT_EQ(editor.WindowListTitles(), std::vector<std::string>{"small.bin"});
    EXPECT_EQ(editor.driver.AlertText(), "");

    open();
    editor.driver.WaitForIdle();
    HEWindow* w = editor.Document("big.bin");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(editor.Bytes(w) == content);
    EXPECT_FALSE(editor.Modified(w));
    EXPECT_EQ(StatusText(editor, w), "Selection: None");
}
