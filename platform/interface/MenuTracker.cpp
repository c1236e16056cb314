#include "MenuTracker.h"

#include <algorithm>
#include <functional>

#include <AppDefs.h>
#include <Backend.h>
#include <Looper.h>
#include <LooperRegistry.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <OS.h>
#include <Window.h>

#include "MenuWindow.h"
#include "WindowImpl.h"

namespace {

// What the tracker takes from the window's queue: input, and the loss of
// activation (which closes the menus and is then handled as usual).
bool is_tracking_input(const BMessage& m) {
    switch (m.what) {
    case B_MOUSE_MOVED:
        // The pointer leaving a window (for a menu window, say) tells no
        // position worth following; the window handles it after the menus.
        return !m.HasData("tw:exited");
    case kMenuForwardedInput:
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_KEY_DOWN:
        return true;
    case B_WINDOW_ACTIVATED: {
        bool active = true;
        m.FindBool("active", &active);
        return !active;
    }
    default:
        return false;
    }
}

// How long the tracking loop sleeps when nothing is queued. The window
// counts as idle meanwhile only while no input is waiting.
constexpr bigtime_t kPollInterval = 2000;

}  // namespace

MenuTracker::MenuTracker(BWindow* trackingWindow) : owner(trackingWindow) {
    int32 w = 0, h = 0;
    if (platform::Backend* backend = platform::current_backend()) backend->ScreenSize(&w, &h);
    if (w > 0 && h > 0) {
        screenWidth = float(w);
        screenHeight = float(h);
    }
}

MenuTracker::~MenuTracker() { CloseAll(); }

void MenuTracker::TrackBar(BMenuBar* bar, int32 index, bool byMouse) {
    BWindow* owner = bar->Window();
    BMenuItem* title = bar->ItemAt(index);
    if (owner == nullptr || title == nullptr) return;
    owner->MenusBeginning();
    if (!Selectable(title)) {
        owner->MenusEnded();
        return;
    }
    BMenuItem* item = nullptr;
    {
        MenuTracker tracker(owner);
        tracker.bar = bar;
        tracker.levels.push_back({bar, nullptr, bar->ConvertToScreen(bar->Bounds())});
        tracker.pressArea = bar->ConvertToScreen(title->Frame());
        tracker.buttonHeld = byMouse;
        tracker.Select(0, index, true);
        if (!byMouse && tracker.levels.size() > 1) tracker.MoveInColumn(1, 1);
        item = tracker.Run();
    }
    owner->MenusEnded();
    if (item) item->Invoke();
}

BMenuItem* MenuTracker::TrackPopUp(BMenu* menu, BPoint screenWhere, BRect pressArea, bool byMouse) {
    auto* owner = dynamic_cast<BWindow*>(looper_for_thread());
    if (owner == nullptr || menu == nullptr || menu->Window() != nullptr) return nullptr;
    MenuTracker tracker(owner);
    tracker.pressArea = pressArea;
    tracker.buttonHeld = byMouse;
    menu->SetTrackingOwner({}, owner);

    menu->SetHighlighted({}, -1);
    if (!byMouse) {
        BMenuItem* marked = menu->FindMarked();
        menu->SetHighlighted({}, Selectable(marked) ? menu->IndexOf(marked) : -1);
    }
    float width = 0, height = 0;
    menu->LayOutOpen({}, tracker.screenHeight - 8, &width, &height);
    const double w = width, h = height;
    const double x = std::max(0.0, std::min(screenWhere.x, tracker.screenWidth - w));
    const double y = std::max(0.0, std::min(screenWhere.y, tracker.screenHeight - h));
    const BRect frame(x, y, x + w - 1, y + h - 1);
    auto* window = new MenuWindow(frame, menu, owner, owner);
    window->Show();
    tracker.levels.push_back({menu, window, frame});
    if (!byMouse && menu->Highlighted() < 0) tracker.MoveInColumn(0, 1);
    return tracker.Run();
}

BMenuItem* MenuTracker::Run() {
    const std::function<bool(const BMessage&)> match = is_tracking_input;
    while (!done || swallowUp) {
        owner->UpdateIfNeeded();
        std::unique_ptr<BMessage> message = owner->TakeQueuedInput(Badge<MenuTracker>{}, match);
        if (!message) {
            platform::LooperRegistry::MarkTrackingIdle(match);
            snooze(kPollInterval);
            continue;
        }
        if (done) {
            // The click that closed the menus is dropped up to its release;
            // anything else is handled by the window as usual.
            int32 buttons = 0;
            message->FindInt32("buttons", &buttons);
            if (message->what == B_MOUSE_MOVED && buttons != 0) continue;
            swallowUp = false;
            if (message->what != B_MOUSE_UP && message->what != B_MOUSE_MOVED) owner->PostMessage(message.get());
            continue;
        }
        Handle(*message);
    }
    CloseAll();
    // The release that ends the opening press was taken here, so the window's
    // view under that press no longer holds the mouse.
    WindowImpl* impl = owner->Impl();
    impl->captureView = nullptr;
    impl->buttons = 0;
    owner->UpdateIfNeeded();
    return chosen;
}

void MenuTracker::Handle(const BMessage& message) {
    switch (message.what) {
    case B_WINDOW_ACTIVATED:
        owner->PostMessage(const_cast<BMessage*>(&message));  // delivered once the menus are closed
        Finish(nullptr);
        break;
    case B_KEY_DOWN: {
        const char* bytes = nullptr;
        if (message.FindString("bytes", &bytes) == B_OK && bytes && bytes[0] != 0 && bytes[1] == 0)
            HandleKey(uint8(bytes[0]));
        break;
    }
    case kMenuForwardedInput: {
        int32 what = 0;
        BPoint screen;
        message.FindInt32("be:what", &what);
        message.FindPoint("be:screen_where", &screen);
        lastMenuPoint = BPoint(-1e6f, -1e6f);
        message.FindPoint("where", &lastMenuPoint);
        HandleMouse(uint32(what), screen, false);
        break;
    }
    default: {
        BPoint where;
        message.FindPoint("where", &where);
        // A display may report a move of the pointer over a menu window to
        // the owner too, with the menu window's own coordinates: following
        // it would jump to whatever lies there in the owner.
        if (message.what == B_MOUSE_MOVED && where == lastMenuPoint) break;
        HandleMouse(message.what, owner->ConvertToScreen(where), true);
        break;
    }
    }
}

void MenuTracker::HandleMouse(uint32 what, BPoint screen, bool fromOwner) {
    size_t k = 0;
    int32 index = -1;
    const bool hit = HitTest(screen, &k, &index);
    switch (what) {
    case B_MOUSE_MOVED:
        if (!pressArea.Contains(screen)) leftPressArea = true;
        if (hit) {
            Select(k, index, true);
        } else {
            // Off every menu: the deepest column lets go of its highlight
            // (it has no open submenu, being the deepest).
            const size_t top = levels.size() - 1;
            if (levels[top].window) Highlight(top, -1);
        }
        break;
    case B_MOUSE_DOWN:
        if (!hit) {
            // A click outside closes the menus and does nothing else.
            swallowUp = fromOwner;
            Finish(nullptr);
            return;
        }
        if (levels[k].window == nullptr && index == levels[k].menu->Highlighted() && !buttonHeld) {
            // A click on the open title closes its menu.
            swallowUp = true;
            Finish(nullptr);
            return;
        }
        buttonHeld = true;
        leftPressArea = true;  // a new press: its release chooses
        Select(k, index, true);
        break;
    case B_MOUSE_UP: {
        const bool wasHeld = buttonHeld;
        buttonHeld = false;
        if (!hit) {
            // Dragged off the menus and released: nothing chosen.
            if (wasHeld && leftPressArea) Finish(nullptr);
            return;
        }
        BMenuItem* item = levels[k].menu->ItemAt(index);
        if (Selectable(item) && item->Submenu() == nullptr) {
            Finish(item);
            return;
        }
        // Released on a title, a separator, a disabled item or a submenu's
        // item: the menus stay open for a click.
        break;
    }
    default:
        break;
    }
}

void MenuTracker::HandleKey(uint8 key) {
    const size_t top = levels.size() - 1;
    BMenu* menu = levels[top].menu;
    BMenuItem* item = menu->ItemAt(menu->Highlighted());
    const bool inColumn = levels[top].window != nullptr;
    switch (key) {
    case B_ESCAPE:
        Finish(nullptr);
        break;
    case B_UP_ARROW:
    case B_DOWN_ARROW:
        if (inColumn)
            MoveInColumn(top, key == B_UP_ARROW ? -1 : 1);
        else
            OpenSubmenu(top, true);
        break;
    case B_LEFT_ARROW:
        // Out of a submenu; from the first column under the bar, to the previous title.
        if (top >= 1 && (bar == nullptr || top >= 2))
            CloseAbove(top - 1);
        else if (bar)
            MoveInBar(-1);
        break;
    case B_RIGHT_ARROW:
        if (inColumn && Selectable(item) && item->Submenu())
            OpenSubmenu(top, true);
        else if (bar)
            MoveInBar(1);
        break;
    case B_ENTER:
    case B_SPACE:
        if (!inColumn) {
            OpenSubmenu(top, true);
        } else if (Selectable(item)) {
            if (item->Submenu())
                OpenSubmenu(top, true);
            else
                Finish(item);
        }
        break;
    default:
        break;
    }
}

void MenuTracker::Select(size_t k, int32 index, bool openSubmenu) {
    Level& level = levels[k];
    BMenuItem* item = level.menu->ItemAt(index);
    const int32 target = Selectable(item) ? index : -1;
    if (level.window == nullptr) {
        // A bar keeps its title highlighted while the mouse crosses gaps and
        // disabled titles.
        if (target < 0) return;
        if (target == level.menu->Highlighted()) {
            if (levels.size() == k + 1 && openSubmenu) OpenSubmenu(k, false);
            return;
        }
        CloseAbove(k);
        Highlight(k, target);
        if (openSubmenu) OpenSubmenu(k, false);
        return;
    }
    if (target == level.menu->Highlighted()) {
        // Still on the item whose submenu is open: keep it.
        if (levels.size() > k + 1 && (target < 0 || levels[k + 1].menu != item->Submenu()))
            CloseAbove(k);
        else if (levels.size() == k + 1 && target >= 0 && item->Submenu() && openSubmenu)
            OpenSubmenu(k, false);
        return;
    }
    CloseAbove(k);
    Highlight(k, target);
    if (target >= 0 && item->Submenu() && openSubmenu) OpenSubmenu(k, false);
}

void MenuTracker::Highlight(size_t k, int32 index) {
    Level& level = levels[k];
    if (level.menu->Highlighted() == index) return;
    if (level.window == nullptr) {
        level.menu->SetHighlighted({}, index);
        level.menu->Invalidate();
        return;
    }
    // The menu is drawn by its window's thread: change it under that lock,
    // then have that thread run its update pass.
    level.window->Lock();
    level.menu->SetHighlighted({}, index);
    level.menu->Invalidate();
    level.window->Unlock();
    level.window->PostMessage(kMenuRedraw);
}

void MenuTracker::OpenSubmenu(size_t k, bool highlightFirst) {
    Level& level = levels[k];
    BMenuItem* item = level.menu->ItemAt(level.menu->Highlighted());
    if (!Selectable(item) || item->Submenu() == nullptr || !item->Submenu()->IsEnabled()) return;
    if (levels.size() > k + 1 && levels[k + 1].menu == item->Submenu()) return;
    CloseAbove(k);

    BMenu* sub = item->Submenu();
    sub->SetHighlighted({}, -1);
    float width = 0, height = 0;
    sub->LayOutOpen({}, screenHeight - 8, &width, &height);
    const double w = width, h = height;

    // Under a title, or beside the item in a column; kept on the screen,
    // opening to the left of the column when there is no room on the right.
    double x, y;
    if (level.window == nullptr) {
        const BRect title = level.menu->ConvertToScreen(item->Frame());
        x = std::min(title.left, screenWidth - w);
        y = title.bottom + 1;
        if (y + h > screenHeight) y = std::max(0.0, title.top - h);
    } else {
        const BRect anchor = item->Frame().OffsetByCopy(level.screenFrame.left, level.screenFrame.top);
        x = anchor.right + 1;
        if (x + w > screenWidth) x = level.screenFrame.left - w + 1;
        y = anchor.top - 1;
        if (y + h > screenHeight) y = screenHeight - h;
    }
    x = std::max(0.0, x);
    y = std::max(0.0, y);
    const BRect frame(x, y, x + w - 1, y + h - 1);
    auto* window = new MenuWindow(frame, sub, owner, level.window ? static_cast<BWindow*>(level.window) : owner);
    levels.push_back({sub, window, frame});
    if (highlightFirst) MoveInColumn(levels.size() - 1, 1);
    window->Show();
}

void MenuTracker::CloseAbove(size_t k) {
    while (levels.size() > k + 1) {
        Level level = levels.back();
        levels.pop_back();
        // The menu belongs to its item, not to the window: take it out
        // before the window goes, so the window does not delete it.
        level.window->Lock();
        level.window->RemoveChild(level.menu);
        level.menu->SetHighlighted({}, -1);
        level.window->Quit();
    }
}

void MenuTracker::CloseAll() {
    if (levels.empty()) return;
    CloseAbove(0);
    Level level = levels.front();
    if (level.window) {
        level.window->Lock();
        level.window->RemoveChild(level.menu);
        level.menu->SetHighlighted({}, -1);
        level.window->Quit();
    } else {
        Highlight(0, -1);
    }
    levels.clear();
}

void MenuTracker::Finish(BMenuItem* item) {
    chosen = item;
    done = true;
    CloseAll();
}

void MenuTracker::MoveInColumn(size_t k, int step) {
    BMenu* menu = levels[k].menu;
    const int32 n = menu->CountItems();
    if (n == 0) return;
    int32 at = menu->Highlighted();
    if (at < 0) at = step > 0 ? -1 : n;
    for (int32 j = 1; j <= n; ++j) {
        const int32 next = ((at + step * j) % n + n) % n;
        if (Selectable(menu->ItemAt(next))) {
            CloseAbove(k);
            Highlight(k, next);
            return;
        }
    }
}

void MenuTracker::MoveInBar(int step) {
    const int32 n = bar->CountItems();
    const int32 at = std::max(0, int32(bar->Highlighted()));
    for (int32 j = 1; j <= n; ++j) {
        const int32 next = ((at + step * j) % n + n) % n;
        if (Selectable(bar->ItemAt(next))) {
            CloseAbove(0);
            Highlight(0, next);
            OpenSubmenu(0, true);
            return;
        }
    }
}

bool MenuTracker::HitTest(BPoint screen, size_t* level, int32* index) const {
    for (size_t k = levels.size(); k-- > 0;) {
        if (!levels[k].screenFrame.Contains(screen)) continue;
        *level = k;
        *index = levels[k].menu->ItemIndexAt(ToMenu(k, screen));
        return true;
    }
    return false;
}

BPoint MenuTracker::ToMenu(size_t k, BPoint screen) const {
    if (levels[k].window == nullptr) return levels[k].menu->ConvertFromScreen(screen);
    return screen - levels[k].screenFrame.LeftTop();
}

bool MenuTracker::Selectable(const BMenuItem* item) {
    return item && !item->IsSeparator() && item->IsEnabled() && (item->Menu() == nullptr || item->Menu()->IsEnabled());
}
