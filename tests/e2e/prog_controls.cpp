// A window with a menu bar and a text field, for the end-to-end tests of
// menus and the clipboard with real windows. It logs one flushed line per
// event to stdout:
//
//   "title <label> <left> <top> <right> <bottom>"  a menu-bar title, screen coordinates
//   "item <label> <left> <top> <right> <bottom>"   an item of an open menu, likewise
//   "field text <left> <top> <right> <bottom>"     the text field, likewise
//   "chose <label>"                                 a menu item was invoked
//   "text <text>"                                   the field's text changed
//
// Menus: "Test" (Alpha, Beta, separator, Quit Ctrl+Q) and "More" (Gamma).
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include <Application.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <TextControl.h>
#include <TextView.h>
#include <Window.h>

namespace {

enum : uint32 {
    kChose = 'Chos',
    kQuit = 'Quit',
    kTextChanged = 'Text',
};

std::mutex logLock;
std::set<std::string> logged;  // geometry lines are logged once each

void log_line(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard lock(logLock);
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void log_frame_once(const char* kind, const char* label, BRect r) {
    char line[256];
    std::snprintf(line, sizeof line, "%s %s %d %d %d %d", kind, label, int(r.left), int(r.top), int(r.right),
                  int(r.bottom));
    {
        std::lock_guard lock(logLock);
        if (!logged.insert(line).second) return;
    }
    log_line("%s", line);
}

// Draw runs once the items are laid out, in the menu bar and in each opened
// menu's window: the place to tell the script where to click.
class LoggingMenu : public BMenu {
public:
    using BMenu::BMenu;

    void Draw(BRect updateRect) override {
        BMenu::Draw(updateRect);
        for (int32 i = 0; i < CountItems(); i++) {
            BMenuItem* item = ItemAt(i);
            if (item->Label() && item->Label()[0])
                log_frame_once("item", item->Label(), ConvertToScreen(item->Frame()));
        }
    }
};

class LoggingMenuBar : public BMenuBar {
public:
    using BMenuBar::BMenuBar;

    void Draw(BRect updateRect) override {
        BMenuBar::Draw(updateRect);
        for (int32 i = 0; i < CountItems(); i++) {
            BMenuItem* item = ItemAt(i);
            log_frame_once("title", item->Label(), ConvertToScreen(item->Frame()));
        }
    }
};

BMessage* chose(const char* label) {
    auto* message = new BMessage(kChose);
    message->AddString("label", label);
    return message;
}

class ControlsWindow : public BWindow {
public:
    ControlsWindow() : BWindow(BRect(100, 100, 499, 299), "Platform Controls", B_TITLED_WINDOW, B_NOT_ZOOMABLE) {
        auto* bar = new LoggingMenuBar(BRect(0, 0, 399, 19), "menubar");
        auto* test = new LoggingMenu("Test");
        test->AddItem(new BMenuItem("Alpha", chose("Alpha")));
        test->AddItem(new BMenuItem("Beta", chose("Beta")));
        test->AddSeparatorItem();
        test->AddItem(new BMenuItem("Quit", new BMessage(kQuit), 'Q'));
        bar->AddItem(test);
        auto* more = new LoggingMenu("More");
        more->AddItem(new BMenuItem("Gamma", chose("Gamma")));
        bar->AddItem(more);
        AddChild(bar);

        field = new BTextControl(BRect(10, 60, 389, 80), "field", "Text:", "", nullptr);
        field->SetModificationMessage(new BMessage(kTextChanged));
        AddChild(field);
    }

    void Show() override {
        BWindow::Show();
        if (Lock()) {
            BTextView* text = field->TextView();
            log_frame_once("field", "text", text->ConvertToScreen(text->Bounds()));
            Unlock();
        }
    }

    void MessageReceived(BMessage* message) override {
        switch (message->what) {
        case kChose: {
            const char* label = "";
            message->FindString("label", &label);
            log_line("chose %s", label);
            break;
        }
        case kTextChanged:
            log_line("text %s", field->Text());
            break;
        case kQuit:
            be_app->PostMessage(B_QUIT_REQUESTED);
            break;
        default:
            BWindow::MessageReceived(message);
            break;
        }
    }

private:
    BTextControl* field;
};

class ControlsApp : public BApplication {
public:
    ControlsApp() : BApplication("application/x-vnd.tarnwicket-e2e-controls") {}

    void ReadyToRun() override { (new ControlsWindow())->Show(); }
};

}  // namespace

int main() {
    ControlsApp app;
    app.Run();
    return 0;
}
