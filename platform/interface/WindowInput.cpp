// Input routing of a window: the mouse to the view under it (kept by the
// pressed view until release), keys to shortcuts, navigation, the default
// button and the focus view, pulses and activation to every view.
#include "WindowImpl.h"

#include <algorithm>
#include <cstring>

#include <AppDefs.h>
#include <Button.h>
#include <LooperRegistry.h>
#include <MenuBar.h>
#include <ScrollBar.h>
#include <Utf8.h>
#include <View.h>

#include "MenuInternal.h"

// ---- Input ----

void WindowImpl::ReadMouse(const BMessage* message, BPoint where, uint32 newHeld) {
    message->FindPoint("where", &where);
    int32 found = int32(newHeld);
    message->FindInt32("buttons", &found);
    mouse = where;
    buttons = uint32(found);
}

void WindowImpl::MouseDown(BMessage* message) {
    ReadMouse(message, BPoint(), B_PRIMARY_MOUSE_BUTTON);
    BPoint where = mouse;
    BView* view = ViewAt(where);
    captureView = view;
    view->MouseDown(where - view->WindowOrigin());
}

void WindowImpl::MouseUp(BMessage* message) {
    ReadMouse(message, BPoint(), 0);
    BPoint where = mouse;
    BView* view = captureView ? captureView : ViewAt(where);
    if (buttons == 0) captureView = nullptr;
    view->MouseUp(where - view->WindowOrigin());
}

void WindowImpl::MouseMoved(BMessage* message) {
    ReadMouse(message, BPoint(), 0);
    BPoint where = mouse;
    bool exited = false;
    message->FindBool("tw:exited", &exited);
    BView* under = exited ? nullptr : ViewAt(where);
    BView* previous = mouseView;
    // Each hook may remove views; ForgetView clears the pointers read here.
    if (under != previous) {
        mouseView = under;
        if (previous) previous->MouseMoved(where - previous->WindowOrigin(), B_EXITED_VIEW, nullptr);
        if (under && mouseView == under) under->MouseMoved(where - under->WindowOrigin(), B_ENTERED_VIEW, nullptr);
    } else if (under) {
        under->MouseMoved(where - under->WindowOrigin(), B_INSIDE_VIEW, nullptr);
    }
    if (captureView && captureView != under && captureView != previous)
        captureView->MouseMoved(where - captureView->WindowOrigin(), B_OUTSIDE_VIEW, nullptr);
}

void WindowImpl::Wheel(BMessage* message) {
    BPoint where = mouse;
    message->FindPoint("where", &where);
    ViewAt(where)->MessageReceived(message);
}

void WindowImpl::KeyDown(BMessage* message) {
    const char* bytes = nullptr;
    int32 mods = 0;
    if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr || bytes[0] == 0) return;
    message->FindInt32("modifiers", &mods);
    int32 length = int32(std::strlen(bytes));
    if (mods & B_COMMAND_KEY) {
        // A Command key press is a shortcut and never reaches KeyDown.
        SendShortcut(platform::fold_key(platform::utf8_decode(bytes, size_t(length)).code), uint32(mods));
        return;
    }
    if (bytes[0] == B_TAB && !(mods & (B_CONTROL_KEY | B_OPTION_KEY)) && Navigate(mods & B_SHIFT_KEY)) return;
    if (bytes[0] == B_ENTER && defaultButton) {
        BView* button = defaultButton;
        if (button->IsVisibleInWindow() && defaultButton->IsEnabled()) {
            button->KeyDown(bytes, length);
            return;
        }
    }
    if (focus) focus->KeyDown(bytes, length);
}

void WindowImpl::KeyUp(BMessage* message) {
    const char* bytes = nullptr;
    if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr) return;
    if (focus) focus->KeyUp(bytes, int32(std::strlen(bytes)));
}

void WindowImpl::SendShortcut(uint32 key, uint32 mods) {
    window->MenusBeginning();
    uint32 relevant = mods & platform::kShortcutModifiers;
    for (const platform::Shortcut& s : shortcuts) {
        if (s.key == key && s.modifiers == relevant) {
            BMessage copy(s.message);
            window->PostMessage(&copy, s.target ? s.target : window);
            return;
        }
    }
    if (keyMenuBar && menu_handle_shortcut && menu_handle_shortcut(keyMenuBar, key, mods)) return;
    // The standard editing commands go to the focus view when nothing else
    // claims the key (text fields handle them).
    if (relevant == 0 && focus) {
        uint32 command = 0;
        switch (key) {
        case 'x':
            command = B_CUT;
            break;
        case 'c':
            command = B_COPY;
            break;
        case 'v':
            command = B_PASTE;
            break;
        case 'a':
            command = B_SELECT_ALL;
            break;
        default:
            break;
        }
        if (command) window->PostMessage(command, focus);
    }
}

bool WindowImpl::Navigate(bool backward) {
    std::vector<BView*> all, navigable;
    platform::collect_views(window->TopView({}), &all);
    for (BView* v : all)
        if ((v->Flags() & B_NAVIGABLE) && v->IsVisibleInWindow()) navigable.push_back(v);
    if (navigable.empty()) return false;
    auto at = std::find(navigable.begin(), navigable.end(), focus);
    int32 n = int32(navigable.size());
    int32 next;
    if (at == navigable.end())
        next = backward ? n - 1 : 0;
    else
        next = (int32(at - navigable.begin()) + (backward ? n - 1 : 1)) % n;
    navigable[size_t(next)]->MakeFocus(true);
    return true;
}

void WindowImpl::Activated(bool isActive) {
    // A deactivation is already on its way; the window never shows as active.
    if (isActive && !*displayActive) return;
    {
        std::lock_guard lock(attributesMutex);
        if (active == isActive) return;
        active = isActive;
    }
    window->WindowActivated(isActive);
    ForEachView([&](BView* v) { v->WindowActivated(isActive); });
}

void WindowImpl::Pulse() {
    ForEachView([](BView* v) {
        if (v->Flags() & B_PULSE_NEEDED) v->Pulse();
    });
}

void WindowImpl::TakeMouseMessage() {
    auto isMouse = [](const BMessage& m) { return m.what == B_MOUSE_MOVED || m.what == B_MOUSE_UP; };
    std::unique_ptr<BMessage> message = window->TakeQueuedInput(Badge<WindowImpl>{}, isMouse);
    if (!message) {
        // Nothing to take: the tracking loop only polls, so the application
        // may count as idle until the next mouse message arrives.
        platform::LooperRegistry::MarkTrackingIdle(isMouse);
        return;
    }
    ReadMouse(message.get(), mouse, message->what == B_MOUSE_UP ? 0 : buttons);
    if (buttons == 0) captureView = nullptr;
}

// ---- Held input ----

namespace {

template <typename Control>
bool is_within(BView* view) {
    for (; view != nullptr; view = view->Parent())
        if (dynamic_cast<Control*>(view) != nullptr) return true;
    return false;
}

// Controls that stay live while the document's input is held. The menus
// always (what would change the document is disabled in them); scroll bars
// while no input waits: a click replayed must land where the user saw it.
bool is_live_control(BView* view, bool inputWaits) {
    return is_within<BMenuBar>(view) || (!inputWaits && is_within<BScrollBar>(view));
}

}  // namespace

bool WindowImpl::HoldInput(BMessage* message) {
    if (holders.empty()) return false;
    switch (message->what) {
    case B_KEY_DOWN:
    case B_KEY_UP: {
        const char* bytes = nullptr;
        int32 mods = 0;
        message->FindString("bytes", &bytes);
        message->FindInt32("modifiers", &mods);
        if (bytes != nullptr && bytes[0] == B_ESCAPE && bytes[1] == 0 && !(mods & B_COMMAND_KEY)) {
            // Not replayed: it was the holder's to give its work up.
            if (message->what == B_KEY_DOWN) {
                for (BHandler* holder : std::vector<BHandler*>(holders))
                    window->PostMessage(TW_HELD_INPUT_ESCAPE, holder);
            }
            return true;
        }
        break;
    }
    case B_MOUSE_DOWN: {
        BPoint where = mouse;
        message->FindPoint("where", &where);
        if (is_live_control(ViewAt(where), !heldInput.empty())) return false;
        break;
    }
    case B_MOUSE_UP:
    case B_MOUSE_MOVED: {
        // A press that went through keeps its drag and release.
        if (captureView != nullptr && is_live_control(captureView, false)) return false;
        int32 pressed = 0;
        message->FindInt32("buttons", &pressed);
        // The pointer passing over the document changes nothing.
        if (heldInput.empty() && captureView == nullptr && pressed == 0) return false;
        break;
    }
    case B_MOUSE_WHEEL_CHANGED:
        if (heldInput.empty()) return false;  // the wheel scrolls, as the scroll bars do
        break;
    default:
        return false;
    }
    heldInput.emplace_back(std::make_unique<BMessage>(*message), window);
    return true;
}

void WindowImpl::ReleaseHeld() {
    if (!holders.empty() || heldInput.empty()) return;
    window->QueueInputFirst(Badge<WindowImpl>{}, std::move(heldInput));
    heldInput.clear();
}

// ---- Under a modal window ----

namespace {

bool is_user_input(uint32 what) {
    switch (what) {
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
    case B_MOUSE_MOVED:
    case B_MOUSE_WHEEL_CHANGED:
    case B_KEY_DOWN:
    case B_KEY_UP:
        return true;
    default:
        return false;
    }
}

// What the window takes up while a modal window is over it: input (to drop
// it), what keeps it laid out and painted, and the modal window's answer.
bool taken_under_modal(const BMessage& m) {
    switch (m.what) {
    case B_WINDOW_RESIZED:
    case B_WINDOW_MOVED:
    case TW_WINDOW_EXPOSED:
    case TW_MODAL_ANSWERED:
        return true;
    default:
        return is_user_input(m.what);
    }
}

// How often the wait looks at the answer when nothing wakes it; a safety net,
// the answer arrives as a message.
constexpr bigtime_t kModalPollInterval = 100000;

}  // namespace

void WindowImpl::WaitUnderModal(const std::function<bool()>& done, const std::function<void()>& block,
                                const BMessenger& modal) {
    DrawPending();
    while (!done()) {
        while (std::unique_ptr<BMessage> m = window->TakeQueuedInput(Badge<WindowImpl>{}, taken_under_modal)) {
            if (is_user_input(m->what)) {
                if (m->what == B_MOUSE_DOWN || m->what == B_KEY_DOWN) modal.SendMessage(TW_BRING_FORWARD);
            } else if (m->what != TW_MODAL_ANSWERED) {
                window->DispatchMessage(m.get(), window);
            }
            DrawPending();
            if (done()) return;
        }
        if (window->WaitForQueuedInput(Badge<WindowImpl>{}, taken_under_modal, kModalPollInterval) == B_BAD_PORT_ID) {
            if (!done()) block();
            return;
        }
        DrawPending();
    }
}
