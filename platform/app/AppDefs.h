// Message codes the platform defines, and cursors.
#pragma once

#include <SupportDefs.h>

// Each code packs four characters into one integer, so it can be a case label; 'COPY' is
// 0x434F5059 with the usual compilers.
enum : uint32 {
    B_ABOUT_REQUESTED = '_ABR',
    B_QUIT_REQUESTED = '_QRQ',
    B_READY_TO_RUN = '_RTR',
    B_REFS_RECEIVED = '_RRC',
    B_SAVE_REQUESTED = '_SRQ',
    B_CANCEL = '_CNC',
    B_PULSE = '_PUL',
    B_KEY_DOWN = '_KYD',
    B_KEY_UP = '_KYU',
    B_MOUSE_DOWN = '_MDN',
    B_MOUSE_UP = '_MUP',
    B_MOUSE_MOVED = '_MMV',
    B_MOUSE_WHEEL_CHANGED = '_MWC',
    B_WINDOW_ACTIVATED = '_ACT',
    B_WINDOW_RESIZED = '_WRS',
    B_WINDOW_MOVED = '_WMV',
    B_VIEW_RESIZED = '_VRS',
    B_QUIT_ON_WINDOW_CLOSE = '_QWC',
    B_CUT = 'CCUT',
    B_COPY = 'COPY',
    B_PASTE = 'PSTE',
    B_SELECT_ALL = 'SALL',
    B_SIMPLE_DATA = 'DATA',
    B_CONTROL_INVOKED = 'CIVK',
    B_NO_REPLY = '_NRP',
};

// Cursors for BApplication::SetCursor.
struct BCursorShape;
// Callers only pass the pointer on, so the struct can stay incomplete here. Null makes SetCursor
// choose backend cursor 0.
typedef const BCursorShape* cursor_handle;
extern const BCursorShape* const B_HAND_CURSOR;
extern const BCursorShape* const B_I_BEAM_CURSOR;
