// The command vocabulary: every message code the editor defines. Menu items,
// buttons and shortcuts carry these; each class handles its own in one switch.
// Platform codes (B_REFS_RECEIVED, B_CUT, ...) come from the platform headers.
#pragma once

#include <SupportDefs.h>

enum : uint32 {
    // Handled by the application.
    kNewDocument = 'newd',      // open the next untitled window
    kOpenFile = 'open',         // show the Open panel
    kShowFind = 'find',         // show or activate the Find panel
    kShowGoto = 'goto',         // show or activate the Go To panel
    kFindNext = 'fndn',         // forwarded to the Find panel as kPanelFind
    kReplace = 'repl',          // forwarded as kPanelReplace
    kReplaceFind = 'rpfn',      // forwarded as kPanelReplaceFind
    kEnableReplace = 'fier',    // from a data pane; forwarded unchanged to the Find panel
    kDisableReplace = 'fidr',   // likewise
    kWindowActivated = 'imac',  // "who": HEWindow pointer, "offsetDigits" int32: 8, or 16 past 4 GiB
    kWindowClosed = 'clos',     // "which": HEWindow pointer
    kAboutClosed = 'AWqt',      // the About window went away

    // Handled by a document window.
    kCmdFind = 'cmdf',         // "find" string, "stringmode" bool, "wrap" bool
    kCmdReplace = 'cmdr',      // "replace" string, "stringmode" bool
    kCmdReplaceFind = 'cmdb',  // "find", "stringmode", "wrap", "replace"
    kCmdReplaceAll = 'cmda',   // "find", "stringmode", "replace"
    kCmdGoto = 'cmdg',         // "offset" int64 (int32 taken too)
    kCmdTakeFocus = 'cmdk',
    // A window's Find Next, Replace or Replace & Find went through the
    // application and the Find panel: "who" HEWindow pointer, "route" int32.
    // The panel's command for the window carries the "route" too; kRouteDone
    // is the panel's answer sent after it (or instead, with nothing to do).
    kRouteDone = 'rtdn',
    kRouteTimeout = 'rtto',   // the window's own last resort: stop waiting    // a panel closed: its document takes the
                              // keyboard back
    kLayoutChanged = 'rlay',  // from its data pane: the offsets need another width
    kFileChanged = 'fchg',    // the file a document reads on demand was changed by someone else
    kSave = 'save',
    kSaveAs = 'svas',
    kSaveThenQuit = 'svqt',  // "directory" entry_ref, "name" string
    kRevert = 'revt',
    kSpacing8 = 'sp8 ',
    kSpacing16 = 'sp16',
    kSpacing32 = 'sp32',
    kUtf8Correction = 'utfm',
    kJournalFailed = 'jrnf',  // "reason" string: the recovery journal could not be written
    kReadDocument = 'lwrd',   // the window shows: read its file on the worker
    kQuitAfterWork = 'lwqa',  // a quit waited for the window's long work: ask the application again

    // Handled by a data pane.
    kUndo = 'undo',
    kDeleteSelection = 'delt',
    kSelectAll = 'sall',
    kGotoTop = 'gtop',
    kGotoBottom = 'gbot',
    kSelectToTop = 'gtps',
    kSelectToBottom = 'gbts',

    // Handled by a document window's long-work task, from its worker.
    kTaskProgress = 'tprg',  // the work has come further
    kTaskDone = 'tdon',      // the work has ended; the window applies its result
    kTaskShow = 'tshw',      // the work has run long enough to be shown
    kTaskQuestion = 'task',  // the work asks the user something (LongTask::Ask)

    // Handled by the Find panel.
    kPanelFind = 'fifd',
    kPanelFindAlt = 'firs',  // handled exactly like kPanelFind; nothing sends it
    kPanelReplace = 'firp',
    kPanelReplaceFind = 'firf',
    kPanelReplaceAll = 'fira',
    kPanelHexMode = 'fihx',
    kPanelStringMode = 'fist',
    kPanelWrapToggled = 'fiwr',  // not handled: the box is read when a find is sent

    // Handled by the Go To panel.
    kPanelGo = 'gtiv',
    kPanelOffsetDigits = 'gtdg',  // "digits" int32: the hex digits an offset may have (8 or 16)

    // Handled by the About window.
    kAboutScrollStep = 'AWup',
};

// String Font items: 'fnt' in the three high bytes, the family index (0..255)
// in the low byte.
constexpr uint32 kStringFontBase = 0x666E7400;
constexpr uint32 kStringFontMask = 0xFFFFFF00;

constexpr uint32 StringFontCode(int32 familyIndex) { return kStringFontBase | (uint32(familyIndex) & 0xFF); }

constexpr bool IsStringFontCode(uint32 what) { return (what & kStringFontMask) == kStringFontBase; }

constexpr int32 StringFontIndex(uint32 what) { return int32(what & 0xFF); }
