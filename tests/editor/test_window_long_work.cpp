// Long work on the window's worker: progress in the status line from 0.3 s
// on, a window that keeps drawing meanwhile, Escape that stops it with
// nothing changed, and a quit that waits for a save.
#include <sys/stat.h>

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

    WorkGate gate;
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
        WorkGate gate;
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
