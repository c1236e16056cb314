// Two windows whose views log every key, click, wheel turn, activation and
// resize to stdout, one flushed line each, so that a script driving real
// input can check what arrived and how often. Window A sits at (100, 100)
// with a 400x300 client area; B at (600, 100), 300x250, not horizontally
// resizable. Each view shows a red square at (10, 10)-(29, 29) on white.
//
// Lines: "activated A 1", "key A <bytes in hex> <modifiers in hex>",
// "mouse A <x> <y> <buttons> <clicks>", "wheel A <dy>",
// "resized B <width> <height>", "shortcut A <name>", "closed B".
// Ctrl+Q quits; Ctrl++ (Ctrl+Shift+= on an American keyboard: a shortcut is
// the character its key makes) logs the shortcut "plus", Ctrl+= "equals"; Ctrl+B in A
// activates B, Ctrl+H hides or shows it; Ctrl+Shift+<letter> logs the
// shortcut "shift+<letter>".
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include <Application.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

namespace {

enum : uint32 {
    kQuit = 'Quit',
    kPlus = 'Plus',
    kEquals = 'Equa',
    kShiftLetter = 'ShLt',
    kActivateB = 'ActB',
    kToggleB = 'TglB',
};

std::atomic<BWindow*> windowB{nullptr};  // read on A's thread; closing B ends its use

std::mutex logLock;

void log_line(const char* format, ...) {
    std::lock_guard lock(logLock);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}

class LogView : public BView {
public:
    LogView(BRect frame, const char* newTag)
        : BView(frame, "log", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS), tag(newTag) {
        SetViewColor(255, 255, 255);
    }

    void Draw(BRect) override {
        SetHighColor(255, 0, 0);
        FillRect(BRect(10, 10, 29, 29));
    }

    void KeyDown(const char* bytes, int32 numBytes) override {
        std::string hex;
        for (int32 i = 0; i < numBytes; i++) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(bytes[i]));
            hex += digits;
        }
        log_line("key %s %s %x", tag, hex.c_str(), unsigned(Int32Field("modifiers")));
    }

    void MouseDown(BPoint where) override {
        log_line("mouse %s %d %d %d %d", tag, int(where.x), int(where.y), int(Int32Field("buttons")),
                 int(Int32Field("clicks")));
    }

    void WindowActivated(bool active) override { log_line("activated %s %d", tag, active ? 1 : 0); }

    void FrameResized(float width, float height) override {
        log_line("resized %s %d %d", tag, int(width) + 1, int(height) + 1);
    }

    void MessageReceived(BMessage* message) override {
        switch (message->what) {
        case B_MOUSE_WHEEL_CHANGED: {
            float dy = 0;
            message->FindFloat("be:wheel_delta_y", &dy);
            log_line("wheel %s %g", tag, dy);
            break;
        }
        default:
            BView::MessageReceived(message);
            break;
        }
    }

private:
    int32 Int32Field(const char* name) const {
        int32 value = 0;
        if (BMessage* message = Window()->CurrentMessage()) message->FindInt32(name, &value);
        return value;
    }

    const char* tag;
};

class LogWindow : public BWindow {
public:
    LogWindow(BRect frame, const char* title, const char* newTag, uint32 flags)
        : BWindow(frame, title, B_TITLED_WINDOW, flags), tag(newTag) {
        auto* view = new LogView(Bounds(), newTag);
        AddChild(view);
        view->MakeFocus();
        AddShortcut('q', 0, new BMessage(kQuit));
        AddShortcut('+', 0, new BMessage(kPlus));
        AddShortcut('=', 0, new BMessage(kEquals));
        AddShortcut('b', 0, new BMessage(kActivateB));
        AddShortcut('h', 0, new BMessage(kToggleB));
        for (char letter = 'a'; letter <= 'z'; letter++) {
            auto* message = new BMessage(kShiftLetter);
            message->AddInt32("letter", letter);
            AddShortcut(uint32(letter), B_SHIFT_KEY, message);
        }
    }

    void MessageReceived(BMessage* message) override {
        switch (message->what) {
        case kQuit:
            be_app->PostMessage(B_QUIT_REQUESTED);
            break;
        case kPlus:
            log_line("shortcut %s plus", tag);
            break;
        case kEquals:
            log_line("shortcut %s equals", tag);
            break;
        case kShiftLetter: {
            int32 letter = 0;
            message->FindInt32("letter", &letter);
            log_line("shortcut %s shift+%c", tag, char(letter));
            break;
        }
        case kActivateB:
            if (BWindow* b = windowB; b && b != this && b->Lock()) {
                b->Activate();
                b->Unlock();
            }
            break;
        case kToggleB:
            if (BWindow* b = windowB; b && b != this && b->Lock()) {
                if (b->IsHidden()) {
                    b->Show();
                } else {
                    b->Hide();
                }
                b->Unlock();
            }
            break;
        default:
            BWindow::MessageReceived(message);
            break;
        }
    }

    bool QuitRequested() override {
        log_line("closed %s", tag);
        return true;
    }

private:
    const char* tag;
};

class PlatformApp : public BApplication {
public:
    PlatformApp() : BApplication("application/x-vnd.tarnwicket-e2e-platform") {}

    void ReadyToRun() override {
        (new LogWindow(BRect(100, 100, 499, 399), "Platform A", "A", B_NOT_ZOOMABLE))->Show();
        BWindow* b = new LogWindow(BRect(600, 100, 899, 349), "Platform B", "B", B_NOT_H_RESIZABLE);
        windowB = b;
        b->Show();
    }
};

}  // namespace

int main() {
    PlatformApp app;
    app.Run();
    return 0;
}
