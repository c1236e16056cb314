// The random-use test's view of a document window: its state read in one
// go under the window's lock, the comparison with the model, and the check
// that the screen is what a full repaint draws.
#pragma once

#include <string>
#include <vector>

#include "PaneScenario.h"
#include "RandomUseModel.h"

namespace randomuse {

// What the window holds, read in one go under its lock.
struct Observed {
    std::string bytes;
    Caret s;
    char pendingDigit;
    bool replaceEnabled, modified, undoEnabled;
    std::string undoLabel;
    int32 paneSpacing, documentSpacing;
    bool regionMatches;  // the selection region is the range's cells, or empty without one
    bool textSelected, textRegionMatches;
    std::string status;
    double scrollValue, scrollMax, expectedScrollMax;
    bool caretVisible;
    bool selectionStartVisible;  // the first selected byte's cell is in view
    // Geometry for placing the next mouse input.
    int32 lh, cw;
    BRect bounds;
    BPoint origin;  // the window point of the pane's (0, 0)
};

inline std::vector<BRect> Rects(const BRegion& region) { return panetest::Rects(region); }

inline Observed Observe(panetest::OneDocument& doc) {
    return doc.Read([&] {
        Observed o{};
        DataPane* pane = doc.Pane();
        const Document* d = pane->document;
        o.bytes = panetest::Bytes(*d);
        const PaneState& st = pane->state;
        o.s = Caret{st.hasSelection,   st.caretIndex,   st.anchorIndex, st.caretAtLineEnd,
                    st.selectionStart, st.selectionEnd, st.replaceState};
        o.pendingDigit = pane->pendingDigit;
        o.replaceEnabled = pane->CanReplace();
        o.modified = pane->IsModified();
        BMenuItem* undo = apptest::Editor::Item(doc.w, kUndo);
        o.undoEnabled = undo->IsEnabled();
        o.undoLabel = undo->Label();
        o.paneSpacing = pane->spacing;
        o.documentSpacing = d->Spacing();

        BRegion expected;
        if (st.hasSelection) pane->IndexToRegion(&expected, st.selectionStart, st.selectionEnd);
        o.regionMatches = Rects(st.selectionRegion) == Rects(expected);
        TextPane* text = apptest::Editor::Text(doc.w);
        o.textSelected = text->selected;
        BRegion textExpected;
        if (st.hasSelection) text->IndexToRegion(&textExpected, st.selectionStart, st.selectionEnd);
        o.textRegionMatches = Rects(text->selectionRegion) == Rects(textExpected);
        o.status = apptest::Editor::Status(doc.w)->Text();

        SyncScrollBar* bar = apptest::Editor::Bar(doc.w);
        double min;
        bar->GetRange(&min, &o.scrollMax);
        o.scrollValue = bar->Value();
        o.lh = pane->metrics->lineHeight;
        o.cw = pane->charWidth;
        o.bounds = pane->Bounds();
        int64 total = (d->Length() / 16 + 1) * o.lh;
        int64 visible = o.bounds.IntegerHeight() + 1;
        o.expectedScrollMax = total > visible ? double(total - visible) : 0;
        BRect caret = pane->CaretRect();
        o.caretVisible = caret.top >= o.bounds.top && caret.bottom <= o.bounds.bottom;
        o.selectionStartVisible = st.hasSelection && o.bounds.Contains(pane->IndexToPoint(st.selectionStart, 0));
        o.origin = doc.w->ConvertFromScreen(pane->ConvertToScreen(BPoint(0, 0)));
        return o;
    });
}

inline std::string HexDump(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "[" + std::to_string(bytes.size()) + "]";
    for (size_t i = 0; i < bytes.size() && i < 64; i++) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return bytes.size() > 64 ? text + " ..." : text;
}

inline std::string Describe(const Caret& c) {
    std::string text = "{caret " + std::to_string(c.caretIndex) + (c.caretAtLineEnd ? "E" : "") + " anchor " +
                       std::to_string(c.anchorIndex);
    if (c.hasSelection) text += " sel " + std::to_string(c.selectionStart) + ".." + std::to_string(c.selectionEnd);
    return text + "}";
}

// What differs between the window and the model (and the invariants that
// hold whatever the model says), one line each; empty when all agree.
// caretMustBeVisible: the last input moved the caret by keyboard, so it is
// scrolled into view; selectionMustBeVisible: the last input was a search or
// a Go To, whose selection is scrolled to if it is not in view.
inline std::vector<std::string> Differences(const Observed& seen, const Model& model, bool caretMustBeVisible,
                                            bool selectionMustBeVisible) {
    std::vector<std::string> wrong;
    auto expect = [&](bool ok, const std::string& what) {
        if (!ok) wrong.push_back(what);
    };
    const Caret& m = model.s;
    const Caret& o = seen.s;
    int32 L = int32(seen.bytes.size());

    expect(seen.bytes == model.bytes, "bytes " + HexDump(seen.bytes) + " expected " + HexDump(model.bytes));
    // Invariants that hold whatever the model says.
    expect(o.caretIndex >= 0 && o.caretIndex <= L, "caret outside the document");
    expect(o.anchorIndex >= 0 && o.anchorIndex <= L, "anchor outside the document");
    expect(!o.hasSelection || (0 <= o.selectionStart && o.selectionStart < o.selectionEnd && o.selectionEnd <= L),
           "selection outside the document");
    expect(seen.regionMatches, "selection region is not the cells of the range");
    expect(seen.textSelected == o.hasSelection && seen.textRegionMatches, "text pane does not mirror the selection");
    Model mirror;
    mirror.s = o;
    expect(seen.status == mirror.StatusText(), "status line \"" + seen.status + "\" for the pane's selection");
    expect(seen.scrollMax == seen.expectedScrollMax,
           "scroll range " + std::to_string(seen.scrollMax) + " expected " + std::to_string(seen.expectedScrollMax));
    expect(seen.scrollValue >= 0 && seen.scrollValue <= seen.scrollMax, "scroll value outside its range");
    expect(!caretMustBeVisible || o.hasSelection || seen.caretVisible, "caret moved out of view");
    expect(!selectionMustBeVisible || !o.hasSelection || seen.selectionStartVisible,
           "found or chosen byte not brought into view");
    expect(seen.paneSpacing == model.spacing && seen.documentSpacing == model.spacing, "grouping");

    // The model.
    expect(o.hasSelection == m.hasSelection && o.caretIndex == m.caretIndex && o.anchorIndex == m.anchorIndex,
           "caret " + Describe(o) + " expected " + Describe(m));
    expect(!m.hasSelection || (o.selectionStart == m.selectionStart && o.selectionEnd == m.selectionEnd),
           "selection " + Describe(o) + " expected " + Describe(m));
    // The line-end flag shows only on a line boundary after the first byte.
    auto lineEnd = [](const Caret& c) { return c.caretAtLineEnd && c.caretIndex > 0 && c.caretIndex % 16 == 0; };
    expect(lineEnd(o) == lineEnd(m), "line-end caret " + Describe(o) + " expected " + Describe(m));
    expect(!m.hasSelection || o.replaceState == m.replaceState,
           "replace state " + std::to_string(o.replaceState) + " expected " + std::to_string(m.replaceState));
    expect(seen.pendingDigit == model.pendingDigit,
           std::string("pending digit '") + seen.pendingDigit + "' expected '" + model.pendingDigit + "'");
    expect(seen.replaceEnabled == model.replaceEnabled,
           std::string("replace permission ") + (seen.replaceEnabled ? "on" : "off"));
    expect(seen.modified == model.modified, std::string("modified flag ") + (seen.modified ? "set" : "clear"));
    expect(seen.undoEnabled == model.undoEnabled && seen.undoLabel == (model.undoEnabled ? "Undo" : "Can't Undo"),
           "undo item \"" + seen.undoLabel + "\"");
    return wrong;
}

// The hex and text columns as the inversions and partial updates left
// them must be what a full repaint draws: no stray caret, no highlight
// left behind or missing. Two rows of every line are compared.
inline std::string ScreenDifference(panetest::OneDocument& doc, int32 lineHeight) {
    struct Column {
        const char* name;
        BRect frame;
    };
    std::vector<Column> columns = doc.Read([&] {
        std::vector<Column> list;
        for (const char* name : {"datapane", "textpane"}) {
            BView* view = doc.w->FindView(name);
            BRect b = view->Bounds();
            list.push_back({name, BRect(doc.w->ConvertFromScreen(view->ConvertToScreen(b.LeftTop())),
                                        doc.w->ConvertFromScreen(view->ConvertToScreen(b.RightBottom())))});
        }
        return list;
    });
    auto sample = [&] {
        std::vector<uint32> pixels;
        for (const Column& c : columns)
            for (float top = c.frame.top; top + float(lineHeight) - 1 <= c.frame.bottom; top += float(lineHeight))
                for (float y : {top + 1, top + float(lineHeight / 2)})
                    for (float x = c.frame.left; x <= c.frame.right; x++)
                        pixels.push_back(doc.driver().Pixel(doc.w, BPoint(x, y)));
        return pixels;
    };
    std::vector<uint32> before = sample();
    doc.driver().WithLocked(doc.w, [&] {
        doc.Pane()->Invalidate();
        apptest::Editor::Text(doc.w)->Invalidate();
    });
    std::vector<uint32> after = sample();
    if (before == after) return "";
    size_t first = 0;
    while (before[first] == after[first])
        first++;
    size_t count = 0;
    for (size_t i = 0; i < before.size(); i++)
        count += before[i] != after[i];
    return "the screen differs from a repaint in " + std::to_string(count) + " sampled pixels, the first at sample " +
           std::to_string(first);
}

}  // namespace randomuse
