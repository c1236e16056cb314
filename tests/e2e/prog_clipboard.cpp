// A window that moves large texts through be_clipboard, for the end-to-end
// test of the desktop clipboard's limits. Keys in the window:
//
//   c  commits "0123456789ABCDEF" repeated to 20 MiB; logs "committed <bytes>"
//   p  reads the clipboard; logs "got <bytes> <first 16> <last 16> <ms>"
//      (the ends are "-" when the text is shorter than 16 bytes)
//   l  the same, taking at most 1 MiB (SetTextLimit); logs "limited ..."
//   Ctrl+Q quits.
#include <cstdio>
#include <string>

#include <Application.h>
#include <Clipboard.h>
#include <OS.h>
#include <View.h>
#include <Window.h>

namespace {

enum : uint32 { kQuit = 'Quit' };

constexpr size_t kBigText = size_t(20) << 20;

void log_line(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class ClipboardView : public BView {
public:
    explicit ClipboardView(BRect frame) : BView(frame, "clipboard", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE) {}

    void KeyDown(const char* bytes, int32) override {
        switch (bytes[0]) {
        case 'c':
            Commit();
            break;
        case 'p':
            Read("got", 0);
            break;
        case 'l':
            Read("limited", size_t(1) << 20);
            break;
        default:
            break;
        }
    }

private:
    void Commit() {
        std::string text;
        text.reserve(kBigText);
        while (text.size() < kBigText)
            text += "0123456789ABCDEF";
        if (!be_clipboard->Lock()) return;
        be_clipboard->Clear();
        be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, text.data(), ssize_t(text.size()));
        be_clipboard->Commit();
        be_clipboard->Unlock();
        log_line("committed " + std::to_string(text.size()));
    }

    void Read(const char* what, size_t limit) {
        const bigtime_t start = system_time();
        std::string text;
        if (be_clipboard->Lock()) {
            if (limit > 0) be_clipboard->SetTextLimit(limit);
            const void* data = nullptr;
            ssize_t size = 0;
            if (be_clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size) == B_OK)
                text.assign(static_cast<const char*>(data), size_t(size));
            be_clipboard->Unlock();
        }
        const bigtime_t ms = (system_time() - start) / 1000;
        const bool ends = text.size() >= 16;
        log_line(std::string(what) + " " + std::to_string(text.size()) + " " + (ends ? text.substr(0, 16) : "-") + " " +
                 (ends ? text.substr(text.size() - 16) : "-") + " " + std::to_string(ms));
    }
};

class ClipboardWindow : public BWindow {
public:
    ClipboardWindow() : BWindow(BRect(100, 100, 399, 249), "Platform Clipboard", B_TITLED_WINDOW, B_NOT_ZOOMABLE) {
        auto* view = new ClipboardView(Bounds());
        AddChild(view);
        view->MakeFocus();
        AddShortcut('q', 0, new BMessage(kQuit));
    }

    void MessageReceived(BMessage* message) override {
        switch (message->what) {
        case kQuit:
            be_app->PostMessage(B_QUIT_REQUESTED);
            break;
        default:
            BWindow::MessageReceived(message);
            break;
        }
    }
};

class ClipboardApp : public BApplication {
public:
    ClipboardApp() : BApplication("application/x-vnd.tarnwicket-e2e-clipboard") {}
    void ReadyToRun() override { (new ClipboardWindow())->Show(); }
};

}  // namespace

int main() {
    ClipboardApp app;
    app.Run();
    return 0;
}
