// The test driver's answers to alerts and its way through menus. Both act as
// a person would: by clicking the button or the menu item where it is drawn.
#include "TestDriver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include <Alert.h>
#include <Button.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Window.h>

namespace platform {

namespace {

// An empty path gives one empty part, so the result has at least one element.
std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The test is <= so that a trailing slash still yields its empty last part: for "File/" the
    // second round starts at 5, the size, and pushes "", then start becomes 6 and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// A null menu ends the loop at once and gives null, so callers pass a menu bar or a cast result
// unchecked. Where labels repeat, the first one wins.
BMenuItem* item_labelled(BMenu* menu, const std::string& label) {
    for (int32 i = 0; menu && i < menu->CountItems(); ++i)
        if (!menu->ItemAt(i)->IsSeparator() && label == menu->ItemAt(i)->Label()) return menu->ItemAt(i);
    return nullptr;
}

// The centre of a rectangle in view's coordinates, in its window's.
BPoint window_point(BView* view, BRect r) {
    const BPoint centre(std::floor((r.left + r.right) / 2), std::floor((r.top + r.bottom) / 2));
    return view->Window()->ConvertFromScreen(view->ConvertToScreen(centre));
}

// Windows() lists the front-most first, so of several visible alerts the one in front is taken.
BAlert* alert_window(const TestDriver& driver) {
    for (const WindowInfo& info : driver.Windows())
        if (info.isAlert && !info.hidden) return dynamic_cast<BAlert*>(info.window);
    return nullptr;
}

}  // namespace

std::string TestDriver::AlertText() const {
    BAlert* alert = alert_window(*this);
    if (alert == nullptr) return std::string();
    std::string text;
    // WithLocked is not const, hence the cast. The text is copied out under the alert's lock, as
    // the alert runs in a thread of its own.
    const_cast<TestDriver*>(this)->WithLocked(alert, [&] { text = alert->Text(); });
    return text;
}

std::vector<std::string> TestDriver::AlertLines() const {
    std::vector<std::string> lines;
    BAlert* alert = alert_window(*this);
    if (alert == nullptr) return lines;
    const_cast<TestDriver*>(this)->WithLocked(alert, [&] {
        for (int32 i = 0; i < alert->CountTextLines(); ++i)
            lines.push_back(alert->TextLineAt(i));
    });
    return lines;
}

std::vector<std::string> TestDriver::AlertButtons() const {
    std::vector<std::string> labels;
    BAlert* alert = alert_window(*this);
    if (alert == nullptr) return labels;
    const_cast<TestDriver*>(this)->WithLocked(alert, [&] {
        for (int32 i = 0; i < alert->CountButtons(); ++i)
            labels.push_back(alert->ButtonAt(i)->Label());
    });
    return labels;
}

bool TestDriver::AnswerAlert(const std::string& buttonLabel) {
    BAlert* alert = alert_window(*this);
    if (alert == nullptr) return false;
    bool found = false;
    BPoint where;
    WithLocked(alert, [&] {
        for (int32 i = 0; i < alert->CountButtons(); ++i) {
            BButton* button = alert->ButtonAt(i);
            if (buttonLabel != button->Label()) continue;
            where = window_point(button, button->Bounds());
            found = true;
            break;
        }
    });
    // The click waits until the lock is released: the alert's thread needs that lock to handle the
    // click, and Click returns only once everything is idle.
    if (found) Click(alert, where);
    return found;
}

bool TestDriver::ChooseMenuItem(BWindow* w, const std::string& path) {
    const std::vector<std::string> parts = split_path(path);
    if (w == nullptr || parts.empty()) return false;

    // The title is found with the window locked, before its menu opens: once
    // it is open the window's thread tracks the menus and holds its lock.
    bool titleFound = false;
    bool titleEnabled = false;
    BPoint titlePoint;
    WithLocked(w, [&] {
        BMenuBar* bar = w->KeyMenuBar();
        BMenuItem* title = item_labelled(bar, parts[0]);
        if (title == nullptr) return;
        titleFound = true;
        titleEnabled = title->IsEnabled();
        titlePoint = window_point(bar, title->Frame());
    });
    if (!titleFound || !titleEnabled) return false;

    // Menus already open before the click are noted here, so that they are not mistaken for the
    // one it opens.
    std::set<BWindow*> seen;
    for (const WindowInfo& info : Windows())
        if (info.isMenu) seen.insert(info.window);
    // Finds a menu window and marks it in one step, since insert reports true only for a window
    // not yet in the set. The first call after the click gives the title's menu, the next call the
    // submenu opened from it.
    auto newest_menu = [&]() -> BWindow* {
        for (const WindowInfo& info : Windows())
            if (info.isMenu && !info.hidden && seen.insert(info.window).second) return info.window;
        return nullptr;
    };

    Click(w, titlePoint);  // MenusBeginning runs, then the title's menu opens
    // A path of one part asks only for the title, so its menu is left open.
    if (parts.size() == 1) return true;

    BWindow* menuWindow = newest_menu();
    // Part 0 was the title, so level 1 is the first item inside the opened menu.
    for (size_t level = 1; level < parts.size(); ++level) {
        if (menuWindow == nullptr) break;
        bool found = false, enabled = false, hasSubmenu = false;
        BPoint where;
        WithLocked(menuWindow, [&] {
            // If the first child is not a menu the cast gives null, and the item then counts as
            // not found.
            auto* menu = dynamic_cast<BMenu*>(menuWindow->ChildAt(0));
            BMenuItem* item = item_labelled(menu, parts[level]);
            if (item == nullptr) return;
            found = true;
            enabled = item->IsEnabled();
            hasSubmenu = item->Submenu() != nullptr;
            where = window_point(menu, item->Frame());
        });
        const bool last = level + 1 == parts.size();
        // Only the last part may be a plain item, and each part before it must have a submenu.
        // "Display/Separator/8 Bit" passes with true against false, then false against true;
        // "Display/Separator" alone stops here, true against true.
        if (!found || !enabled || hasSubmenu == last) break;
        if (last) {
            Click(menuWindow, where);
            return true;
        }
        MouseMove(menuWindow, where);  // opens the submenu
        // MouseMove has waited for idleness, so an opened submenu is already listed. If none
        // appeared, null ends the next round.
        menuWindow = newest_menu();
    }
    Key(w, B_ESCAPE);  // missing or disabled: close the menus again
    return false;
}

}  // namespace platform
