// Caret and selection of a data pane. A plain record: the pane keeps the live
// one and a copy taken with the document's undo snapshot, and restores it
// member by member on Undo.
#pragma once

#include <Region.h>
#include <SupportDefs.h>

// Values of PaneState::replaceState: what the selection is to the find and
// replace commands.
enum : int32 {
    NoMatch = 0,              // not a search result
    MatchSelected = 1,        // the occurrence just found; Replace may act on it
    ReplacementSelected = 2,  // a replacement just inserted
};

struct PaneState {
    bool hasSelection = false;    // a non-empty selection exists; the caret is hidden meanwhile
    bool caretShown = false;      // the caret line is inverted on screen right now
    int64 caretIndex = 0;         // caret position, 0 to length
    int64 anchorIndex = 0;        // fixed end when extending the selection with Shift
    bool caretAtLineEnd = false;  // at a multiple of 16: drawn after the previous line's last byte
    int64 selectionStart = 0;     // first selected index
    int64 selectionEnd = 0;       // one past the last selected index
    BRegion selectionRegion;      // pane area of the selected bytes; empty without a selection
    int32 replaceState = NoMatch;
};
