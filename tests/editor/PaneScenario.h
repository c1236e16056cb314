// The whole editor on one document, with the data pane's geometry turned
// into window points, for scenario tests of the panes.
#pragma once

#include <string>

#include "EditorTestSupport.h"
#include "EditorDriver.h"
#include "PaneFixture.h"

namespace panetest {

// Bytes 0, 1, 2, ... n-1: every byte names its own index.
inline std::string Counting(int n) {
    std::string s;
    for (int i = 0; i < n; i++)
        s.push_back(char(i));
    return s;
}

struct OneDocument {
    apptest::ScratchDir dir;
    apptest::Editor editor;
    HEWindow* w;

    explicit OneDocument(const std::string& bytes, const std::string& name = "doc.bin")
        : editor({dir.Write(name, bytes)}), w(editor.Document(name)) {}

    platform::TestDriver& driver() { return editor.driver; }
    DataPane* Pane() { return apptest::Editor::Pane(w); }

    template <typename F>
    auto Read(F f) -> decltype(f()) {
        return editor.Read(w, f);
    }

    // A point of a view, in its own (scrolled) coordinates, as a window point.
    BPoint InWindow(const char* view, BPoint p) {
        return Read([&] {
            BView* v = w->FindView(view);
            return w->ConvertFromScreen(v->ConvertToScreen(p));
        });
    }
    // The centre of byte i's hex cell shifted by dx, as a window point.
    BPoint Byte(int32 i, float dx = 0) {
        BPoint centre = Read([&] {
            BPoint a = Pane()->IndexToPoint(i, 0), b = Pane()->IndexToPoint(i, 1);
            return BPoint((a.x + b.x) / 2 + dx, (a.y + b.y) / 2);
        });
        return InWindow("datapane", centre);
    }
    // The left or right half of byte i's cell.
    BPoint LeftHalf(int32 i) { return Byte(i, -2); }
    BPoint RightHalf(int32 i) { return Byte(i, 2); }

    struct Selection {
        bool has;
        int64 start, end, caret, anchor;
        bool atLineEnd;
    };
    Selection State() {
        return Read([&] {
            const PaneState& s = Pane()->state;
            return Selection{s.hasSelection, s.selectionStart, s.selectionEnd,
                             s.caretIndex,   s.anchorIndex,    s.caretAtLineEnd};
        });
    }
    std::string StatusText() {
        return Read([&] { return std::string(apptest::Editor::Status(w)->Text()); });
    }
    std::string Bytes() { return editor.Bytes(w); }
    double ScrollValue() {
        return Read([&] { return apptest::Editor::Bar(w)->Value(); });
    }
};

}  // namespace panetest
