// The whole editor on the headless backend, with helpers that read a window's
// state under its lock. Every action of the driver returns once the editor is
// idle again.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <Application.h>
#include <MenuItem.h>
#include <TestDriver.h>
#include <View.h>
#include <Window.h>

#include "CommandCodes.h"
#include "DataPane.h"
#include "Document.h"
#include "HEApplication.h"
#include "HEMenuBar.h"
#include "HEWindow.h"
#include "StatusPane.h"
#include "SyncScrollBar.h"
#include "TextPane.h"

namespace apptest {

inline const char* kEllipsis = "\xE2\x80\xA6";

// Recovery journals go to a folder of this test process's own, made once,
// unless the test chose one (XDG_STATE_HOME set): a journal another test
// left must not be offered here.
inline bool PrivateStateHome() {
    static const struct Folder {
        std::string path;
        Folder() {
            std::string pattern = "/tmp/tw-state-XXXXXX";
            if (mkdtemp(pattern.data()) != nullptr) path = pattern;
        }
        ~Folder() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    } folder;
    if (std::getenv("XDG_STATE_HOME") == nullptr && !folder.path.empty())
        setenv("XDG_STATE_HOME", folder.path.c_str(), 1);
    return true;
}

class Editor {
public:
    explicit Editor(std::vector<std::string> paths = {})
        : stateHome(PrivateStateHome()),
          driver([] { return new HEApplication(); }, std::move(paths)),
          app(be_app_messenger) {}

    // A test may end with documents still modified: their changes are
    // dropped so that the application can quit.
    ~Editor() {
        if (!driver.AppRunning()) return;
        app.SendMessage(B_QUIT_REQUESTED);
        for (int i = 0; i < 100 && driver.AppRunning(); i++) {
            driver.WaitForIdle();
            std::string text = driver.AlertText();
            if (text.rfind("Save changes", 0) == 0)
                driver.AnswerAlert("Don't Save");
            else if (!text.empty())
                driver.AnswerAlert(driver.AlertButtons().front());
            else if (driver.AppRunning())
                app.SendMessage(B_QUIT_REQUESTED);
        }
    }

    bool stateHome;
    platform::TestDriver driver;
    BMessenger app;  // taken while the application certainly runs

    // Runs f with w locked and returns its result.
    template <typename F>
    auto Read(BWindow* w, F f) -> decltype(f()) {
        decltype(f()) result{};
        driver.WithLocked(w, [&] { result = f(); });
        return result;
    }

    // Runs f on the application with it locked.
    template <typename F>
    void WithApp(F f) {
        ASSERT_TRUE(be_app != nullptr && be_app->Lock());
        f(static_cast<HEApplication*>(be_app));
        be_app->Unlock();
    }

    // Titles of the application's document windows, front of its list first.
    std::vector<std::string> WindowListTitles() {
        std::vector<std::string> titles;
        WithApp([&](HEApplication* application) {
            for (int32 i = 0; i < application->CountDocumentWindows(); i++) {
                HEWindow* w = application->DocumentWindowAt(i);
                titles.push_back(Read(w, [&] { return std::string(w->Title()); }));
            }
        });
        return titles;
    }

    // Visible document windows (not alerts, panels or menus), front-most first.
    std::vector<std::string> DocumentTitles() {
        std::vector<std::string> titles;
        for (const auto& info : driver.Windows()) {
            if (!info.hidden && !info.isAlert && !info.isFilePanel && !info.isMenu &&
                dynamic_cast<HEWindow*>(info.window) != nullptr)
                titles.push_back(info.title);
        }
        return titles;
    }

    HEWindow* Document(const std::string& title) { return dynamic_cast<HEWindow*>(driver.FindWindow(title)); }

    static DataPane* Pane(BWindow* w) { return dynamic_cast<DataPane*>(w->FindView("datapane")); }
    static TextPane* Text(BWindow* w) { return dynamic_cast<TextPane*>(w->FindView("textpane")); }
    static StatusPane* Status(BWindow* w) { return dynamic_cast<StatusPane*>(w->FindView("statuspane")); }
    static SyncScrollBar* Bar(BWindow* w) { return dynamic_cast<SyncScrollBar*>(w->FindView("syncbar")); }
    static BMenuItem* Item(BWindow* w, uint32 code) {
        auto* bar = dynamic_cast<BMenuBar*>(w->FindView("menubar"));
        return bar != nullptr ? bar->FindItem(code) : nullptr;
    }

    // The document's bytes.
    std::string Bytes(BWindow* w) {
        return Read(w, [&] {
            const ::Document* doc = Pane(w)->document;
            std::string bytes(size_t(doc->Length()), '\0');
            doc->Read(0, doc->Length(), reinterpret_cast<unsigned char*>(bytes.data()));
            return bytes;
        });
    }
    bool Modified(BWindow* w) {
        return Read(w, [&] { return Pane(w)->IsModified(); });
    }

    // The centre of a named view, in its window's coordinates.
    BPoint Center(BWindow* w, const char* name) {
        return Read(w, [&] {
            BView* view = w->FindView(name);
            if (view == nullptr) return BPoint(-1, -1);
            BRect b = view->Bounds();
            BPoint c((b.left + b.right) / 2, (b.top + b.bottom) / 2);
            return w->ConvertFromScreen(view->ConvertToScreen(c));
        });
    }
    void ClickView(BWindow* w, const char* name) { driver.Click(w, Center(w, name)); }

    // Chooses a File, Edit, Find or Display item; fails the test if it cannot.
    void Choose(BWindow* w, const std::string& path) { EXPECT_TRUE(driver.ChooseMenuItem(w, path)) << path; }

    void Command(BWindow* w, char key, uint32 extra = 0) { driver.Key(w, uint32(key), B_COMMAND_KEY | extra); }
};

}  // namespace apptest
