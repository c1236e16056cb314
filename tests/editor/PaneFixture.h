// A data pane and its companions built without a window, over a small
// document: for the mappings and the editing logic that are pure functions
// of the metrics and the pane's state. Drawing calls do nothing off-window.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <AppDefs.h>
#include <Clipboard.h>
#include <Font.h>
#include <Document.h>
#include <HEData.h>
#include <MenuItem.h>
#include <Region.h>
#include <View.h>

#include "BackendGlobals.h"
#include "CommandCodes.h"
#include "DataPane.h"
#include "Metrics.h"
#include "SyncScrollBar.h"
#include "TextPane.h"

namespace panetest {

// The window's measurements, computed as the window computes them.
struct TestMetrics {
    BFont hexFont{be_fixed_font};
    BFont textFont{be_fixed_font};
    Metrics metrics{};

    TestMetrics() {
        hexFont.SetSpacing(B_FIXED_SPACING);
        textFont.SetSpacing(B_CHAR_SPACING);
        font_height h, t;
        hexFont.GetHeight(&h);
        textFont.GetHeight(&t);
        metrics.hexFont = &hexFont;
        metrics.textFont = &textFont;
        metrics.lineHeight = std::max(int32(h.ascent + h.descent + h.leading), int32(t.ascent + t.descent + t.leading));
        metrics.ascent = int32(std::max(h.ascent, t.ascent));
        metrics.descent = int32(std::max(h.descent, t.descent));
    }
};

inline std::string Bytes(const Document& doc) {
    std::string bytes(size_t(doc.Length()), '\0');
    doc.Read(0, doc.Length(), reinterpret_cast<unsigned char*>(bytes.data()));
    return bytes;
}

inline std::vector<BRect> Rects(const BRegion& region) {
    std::vector<BRect> rects;
    for (int32 i = 0; i < region.CountRects(); i++)
        rects.push_back(region.RectAt(i));
    return rects;
}

// One pane over one document, with a scroll bar over stand-in columns and
// an Undo item of its own. lines: the pane's height in lines.
struct PaneRig {
    std::shared_ptr<TestMetrics> m;
    std::unique_ptr<Document> doc;
    std::unique_ptr<DataPane> pane;
    std::unique_ptr<BView> offsetStandIn;
    std::unique_ptr<BView> textStandIn;
    std::unique_ptr<SyncScrollBar> bar;
    std::unique_ptr<BMenuItem> undo;

    explicit PaneRig(const std::string& bytes, int32 spacing = 2, int32 lines = 16,
                     std::shared_ptr<TestMetrics> shared = nullptr)
        : PaneRig(Document::InMemory(reinterpret_cast<const unsigned char*>(bytes.data()), int64(bytes.size())),
                  spacing, lines, shared) {}

    // Over a document made elsewhere (one too long to pass as a string).
    PaneRig(std::unique_ptr<Document> document, int32 spacing = 2, int32 lines = 16,
            std::shared_ptr<TestMetrics> shared = nullptr)
        : m(shared ? shared : std::make_shared<TestMetrics>()), doc(std::move(document)) {
        int32 height = lines * m->metrics.lineHeight - 1;
        pane = std::make_unique<DataPane>(doc.get(), &m->metrics, height, spacing);
        offsetStandIn = std::make_unique<BView>(BRect(0, 0, 10, 10), "offset", 0, 0);
        textStandIn = std::make_unique<BView>(BRect(0, 0, 10, 10), "text", 0, 0);
        bar = std::make_unique<SyncScrollBar>(height + 1, offsetStandIn.get(), pane.get(), textStandIn.get());
        pane->scrollBar = bar.get();
        undo = std::make_unique<BMenuItem>("Undo", new BMessage(kUndo), 'Z');
        pane->undoItem = undo.get();
        pane->SetScrollBarParam();
    }

    int32 cw() const { return pane->charWidth; }
    int32 lh() const { return m->metrics.lineHeight; }
    std::string Bytes() const { return panetest::Bytes(*doc); }
    // The centre of byte i's drawn cell, shifted by dx pixels.
    BPoint CellCentre(int64 i, float dx = 0) const {
        BPoint a = pane->IndexToPoint(i, 0), b = pane->IndexToPoint(i, 1);
        return BPoint((a.x + b.x) / 2 + dx, (a.y + b.y) / 2);
    }
    void Keys(const std::string& keys) {
        for (char c : keys)
            pane->KeyDown(&c, 1);
    }
};

inline int32 Beeps() { return platform::beep_count(); }

// While alive, the clipboard that Copy and Paste use for panes built without
// an application.
struct TestClipboard {
    BClipboard clipboard{"system"};
    TestClipboard() { be_clipboard = &clipboard; }
    ~TestClipboard() { be_clipboard = nullptr; }
    TestClipboard(const TestClipboard&) = delete;
    TestClipboard& operator=(const TestClipboard&) = delete;

    void SetText(const std::string& text) {
        clipboard.Lock();
        clipboard.Clear();
        clipboard.Data()->AddData("text/plain", B_MIME_TYPE, text.data(), ssize_t(text.size()));
        clipboard.Commit();
        clipboard.Unlock();
    }
};

}  // namespace panetest
