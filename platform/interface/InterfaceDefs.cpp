/*
 * Answers interface-wide questions: the bell and the live modifier keys go through the current
 * backend, while scroll bar settings and standard colours are fixed values.
 */
#include <InterfaceDefs.h>

#include <AppDefs.h>
#include <Backend.h>
#include <BackendGlobals.h>
#include <Looper.h>
#include <Message.h>

void beep() {
    platform::count_beep();
    platform::current_backend()->Beep();
}

uint32 modifiers() {
    // Input handled late (queued behind a busy window, or held and replayed)
    // counts with the keys held when it was made, not with those held now.
    if (BLooper* looper = looper_for_thread()) {
        if (const BMessage* m = looper->CurrentMessage()) {
            switch (m->what) {
            case B_KEY_DOWN:
            case B_KEY_UP:
            case B_MOUSE_DOWN:
            case B_MOUSE_UP:
            case B_MOUSE_MOVED:
            case B_MOUSE_WHEEL_CHANGED: {
                int32 held = 0;
                // The cast keeps the bits of the signed field. A message without the field falls
                // through to the backend's live state, as do other message kinds and threads with
                // no looper or current message.
                if (m->FindInt32("modifiers", &held) == B_OK) return uint32(held);
                break;
            }
            default:
                break;
            }
        }
    }
    return platform::current_backend()->Modifiers();
}

status_t get_scroll_bar_info(scroll_bar_info* info) {
    // Null is refused before any write; otherwise all four fields are set, so the caller need not
    // initialise the struct.
    if (info == nullptr) return B_BAD_VALUE;
    info->proportional = true;
    info->double_arrows = false;
    info->knob = 1;
    info->min_knob_size = 15;
    return B_OK;
}

rgb_color ui_color(color_which which) {
    switch (which) {
    case B_PANEL_BACKGROUND_COLOR:
        return {216, 216, 216, 255};
    case B_MENU_BACKGROUND_COLOR:
        return {216, 216, 216, 255};
    case B_DOCUMENT_BACKGROUND_COLOR:
        return {255, 255, 255, 255};
    case B_CONTROL_TEXT_COLOR:
        return {0, 0, 0, 255};
    case B_MENU_SELECTION_BACKGROUND_COLOR:
        return {115, 120, 184, 255};
    case B_KEYBOARD_NAVIGATION_COLOR:
        return {0, 0, 229, 255};
    }
    // A value outside the enumeration, such as 0 (the constants start at 1), gets the panel grey,
    // with no sign that it was unknown.
    return {216, 216, 216, 255};
}
