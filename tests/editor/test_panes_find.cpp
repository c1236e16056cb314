// Find, replace and replace-all in the data pane, off-window, and the proof
// that the one-pass Replace All ends exactly where the one-at-a-time loop
// does.
#include <cstring>
#include <random>

#include "PaneFixture.h"

using namespace panetest;

namespace {

// Builds the message that Find, Replace, ReplaceAndFind and ReplaceAll take, so one message can
// serve a whole sequence of commands. With stringMode false both texts are hex digits, so "41 42"
// means the bytes AB.
BMessage Search(const char* find, const char* replace, bool stringMode, bool wrap = false) {
    BMessage message;
    message.AddString("find", find);
    message.AddString("replace", replace);
    message.AddBool("stringmode", stringMode);
    message.AddBool("wrap", wrap);
    return message;
}

// Two values without a selection are equal whatever their bounds hold, because SelectionOf copies
// start and end even when hasSelection is false.
struct Selected {
    bool has;
    int64 start, end;
    bool operator==(const Selected& o) const { return has == o.has && (!has || (start == o.start && end == o.end)); }
};

std::ostream& operator<<(std::ostream& out, const Selected& s) {
    return s.has ? out << s.start << ".." << s.end : out << "none";
}

Selected SelectionOf(DataPane* p) { return {p->state.hasSelection, p->state.selectionStart, p->state.selectionEnd}; }

}  // namespace

// The caret starts at 1, past the first AB, so the finds go to 4, then 8, and only a wrapping
// search gets back to 0.
TEST(PaneFind, WrapAndSuccessiveFinds) {
    // "AB" at 0, 4 and 8.
    PaneRig rig("ABxxABxxABxx");
    DataPane* p = rig.pane.get();
    BMessage hex = Search("41 42", "", false);
    p->state.caretIndex = 1;
    p->Find(&hex);
    EXPECT_EQ(SelectionOf(p), (Selected{true, 4, 6}));
    EXPECT_TRUE(p->CanReplace());
    p->Find(&hex);
    EXPECT_EQ(SelectionOf(p), (Selected{true, 8, 10}));
    // Without wrap the one before the caret is not found.
    int32 before = Beeps();
    p->Find(&hex);
    EXPECT_EQ(Beeps(), before + 1);
    EXPECT_EQ(SelectionOf(p), (Selected{true, 8, 10}));  // a miss changes nothing
    // The miss leaves 8..10 selected but still withdraws the permission to replace: a selection
    // alone is not enough for CanReplace.
    EXPECT_FALSE(p->CanReplace());
    BMessage wrapped = Search("AB", "", true, true);
    p->Find(&wrapped);
    EXPECT_EQ(SelectionOf(p), (Selected{true, 0, 2}));
    // Strings match case for case.
    BMessage lower = Search("ab", "", true, true);
    // Wrap is on, so the whole document is searched and the miss can only come from the case of
    // the letters.
    before = Beeps();
    p->Find(&lower);
    EXPECT_EQ(Beeps(), before + 1);
}

TEST(PaneFind, EmptyPatternsAreNeverFound) {
    // In hex mode none of these three texts contains a hex digit, so each gives a pattern of no
    // bytes. Such a pattern must count as a miss, not as a match of length 0 at the caret.
    for (const char* pattern : {"", "xyz", " "}) {
        PaneRig rig("abc");
        DataPane* p = rig.pane.get();
        int32 before = Beeps();
        BMessage find = Search(pattern, "q", false, true);
        p->Find(&find);
        p->ReplaceAll(&find);
        p->ReplaceAndFind(&find);
        // One beep for each of the three commands, and the replacement "q" is never put in.
        EXPECT_EQ(Beeps(), before + 3) << '"' << pattern << '"';
        EXPECT_EQ(rig.Bytes(), "abc");
        EXPECT_FALSE(p->IsModified());
    }
}

TEST(PaneReplace, OnlyAFoundMatchIsReplaced) {
    PaneRig rig("xAxAx");
    DataPane* p = rig.pane.get();
    BMessage m = Search("41", "42 43", false);
    p->Find(&m);
    p->Replace(&m);
    EXPECT_EQ(rig.Bytes(), "xBCxAx");
    // The one-byte match 1..2 became the two bytes 42 43, so the selection grows to 1..3 and
    // covers the replacement.
    EXPECT_EQ(SelectionOf(p), (Selected{true, 1, 3}));
    EXPECT_EQ(p->state.replaceState, ReplacementSelected);
    EXPECT_FALSE(p->CanReplace());
    EXPECT_TRUE(p->IsModified());
    // A second Replace without a new Find beeps.
    int32 before = Beeps();
    p->Replace(&m);
    EXPECT_EQ(Beeps(), before + 1);
    EXPECT_EQ(rig.Bytes(), "xBCxAx");
    // Undo restores the occurrence and its selection.
    BMessage undo(kUndo);
    p->MessageReceived(&undo);
    EXPECT_EQ(rig.Bytes(), "xAxAx");
    // The selection returns as 1..2, the bounds of the found byte, not the 1..3 of the
    // replacement.
    EXPECT_EQ(SelectionOf(p), (Selected{true, 1, 2}));
}

TEST(PaneReplace, NothingHappensOnceTheMatchIsDeselected) {
    // A click after a Find removes the selection but not the match state;
    // a Replace must not insert at the bare caret.
    PaneRig rig("xAx");
    DataPane* p = rig.pane.get();
    BMessage m = Search("41", "42", false);
    p->Find(&m);
    // The arrow key stands in for the click: it drops the selection 1..2 and puts the caret at 2.
    p->ArrowKeyControl(1, false);
    int32 before = Beeps();
    p->Replace(&m);
    p->ReplaceAndFind(&m);
    EXPECT_EQ(Beeps(), before + 2);
    EXPECT_EQ(rig.Bytes(), "xAx");
}

TEST(PaneReplace, UndoEndsThePermission) {
    // Undo to a checkpoint without a selection: what was found is gone.
    PaneRig rig("xAx");
    DataPane* p = rig.pane.get();
    // Typing takes no checkpoint, so the later Undo goes back to the loaded file, where nothing
    // was selected. The typed byte moves the 41 from index 1 to 2, so the found range would also
    // be wrong after the Undo.
    rig.Keys("00");
    BMessage m = Search("41", "42", false);
    p->Find(&m);
    ASSERT_TRUE(p->CanReplace());
    BMessage undo(kUndo);
    p->MessageReceived(&undo);
    EXPECT_FALSE(p->CanReplace());
    int32 before = Beeps();
    p->Replace(&m);
    EXPECT_EQ(Beeps(), before + 1);
    EXPECT_EQ(rig.Bytes(), "xAx");
}

TEST(PaneReplace, FindAfterReplaceLooksInsideTheReplacement) {
    // 41 -> 41 41, then Find selects the second 41 of the replacement.
    PaneRig rig("xAx");
    DataPane* p = rig.pane.get();
    BMessage m = Search("41", "41 41", false);
    p->Find(&m);
    p->Replace(&m);
    p->Find(&m);
    EXPECT_EQ(rig.Bytes(), "xAAx");
    // The replacement covers 1..3. The search resumes one byte after its start, not at its end, so
    // it meets the 41 at index 2.
    EXPECT_EQ(SelectionOf(p), (Selected{true, 2, 3}));
}

TEST(PaneReplace, EmptyReplacementDeletes) {
    PaneRig rig("xABx");
    DataPane* p = rig.pane.get();
    BMessage m = Search("AB", "", true);
    p->Find(&m);
    p->Replace(&m);
    EXPECT_EQ(rig.Bytes(), "xx");
    // There are no new bytes to select, so the pane is left with a bare caret at 1, where the
    // match began.
    EXPECT_FALSE(p->state.hasSelection);
    EXPECT_EQ(p->state.caretIndex, 1);
}

TEST(PaneReplace, ReplaceAndFindMovesOn) {
    PaneRig rig("AxAxA");
    DataPane* p = rig.pane.get();
    BMessage m = Search("A", "BB", true, false);
    p->Find(&m);
    p->ReplaceAndFind(&m);
    EXPECT_EQ(rig.Bytes(), "BBxAxA");
    // BB is one byte longer than A, so the next A has moved from index 2 to 3. It is selected as a
    // fresh match and can be replaced at once.
    EXPECT_EQ(SelectionOf(p), (Selected{true, 3, 4}));
    EXPECT_TRUE(p->CanReplace());
}

TEST(PaneReplaceAll, Cases) {
    struct Row {
        const char* what;
        std::string bytes;
        const char* find;
        const char* replace;
        bool stringMode;
        std::string result;
        int32 caret;  // the start of the last replacement
        // Undo takes back the last replacement only: xbcxbcxbc returns to xbcxbcxa, with the first
        // two replacements kept.
        std::string afterUndo;
    } rows[] = {
        {"no occurrence", "abc", "zz", "y", true, "abc", 0, "abc"},
        {"three occurrences", "xaxaxa", "a", "bc", true, "xbcxbcxbc", 7, "xbcxbcxa"},
        {"00 doubles once", std::string("\x00\x01\x00\x00", 4), "00", "00 00", false,
         std::string("\x00\x00\x01\x00\x00\x00\x00", 7), 5, std::string("\x00\x00\x01\x00\x00\x00", 6)},
        {"shrinking to nothing", "aaXaa", "aa", "", true, "X", 1, "Xaa"},
        {"the replacement holds the pattern", "aa", "a", "aa", true, "aaaa", 2, "aaa"},
    };
    for (const Row& r : rows) {
        PaneRig rig(r.bytes);
        DataPane* p = rig.pane.get();
        p->state.caretIndex = int32(r.bytes.size());  // from the start, wherever the caret is
        BMessage m = Search(r.find, r.replace, r.stringMode);
        int32 before = Beeps();
        p->ReplaceAll(&m);
        EXPECT_EQ(rig.Bytes(), r.result) << r.what;
        EXPECT_EQ(Beeps(), before + 1) << r.what;  // the last search always fails
        EXPECT_FALSE(p->state.hasSelection) << r.what;
        EXPECT_FALSE(p->CanReplace()) << r.what;
        // The row without an occurrence skips this check: its caret was set to 3, the end of
        // "abc", and the 0 in its caret column is not an expected value.
        if (r.result != r.bytes) {
            EXPECT_EQ(p->state.caretIndex, r.caret) << r.what;
        }
        BMessage undo(kUndo);
        p->MessageReceived(&undo);
        EXPECT_EQ(rig.Bytes(), r.afterUndo) << r.what;
    }
}

// --- Equivalence with the one-at-a-time loop -----------------------------------

namespace {

// Replace All as one replacement after another: the loop the one-pass
// version must be indistinguishable from.
void ReplaceAllStepByStep(DataPane* p, const char* find, const char* replace, bool stringMode) {
    p->FindHexAndSelect(0, find, stringMode, false);
    while (p->state.replaceState == MatchSelected) {
        p->DeleteSelection();
        int64 m;
        if (stringMode) {
            m = int64(strlen(replace));
            p->document->Insert(p->state.caretIndex, reinterpret_cast<const unsigned char*>(replace), m);
        } else {
            // The number of bytes inserted comes from the call, since spaces and digit pairs make
            // it differ from the length of the text.
            m = p->document->InsertHexString(p->state.caretIndex, replace);
        }
        p->SetScrollBarParam();
        // The caret stays at the start of the replacement, so the next search begins just after it
        // and never sees inserted bytes. For a -> aa in "aa": match at 0, next is 2, match at 2,
        // next is 4, miss, result "aaaa".
        int64 next = p->state.caretIndex + m;
        // The match is used up here; only a new hit may set MatchSelected again and keep the loop
        // running.
        p->state.replaceState = ReplacementSelected;
        p->FindHexAndSelect(next, find, stringMode, false);
        p->SetModified(true);
    }
    p->DisableReplace();
}

// Everything of a pane a user or a later command can tell apart.
struct Observed {
    std::string bytes;
    PaneState state;
    bool replaceEnabled, modified;
    char pendingDigit;
    double value, max, proportion;
    bool undoEnabled;
    std::string undoLabel;
    int32 beeps;
};

// Beeps() is a running count, so the caller passes the value from before the command and only the
// beeps since then are kept.
Observed Observe(PaneRig& rig, int32 beepsBefore) {
    DataPane* p = rig.pane.get();
    Observed o;
    o.bytes = rig.Bytes();
    o.state = p->state;
    o.replaceEnabled = p->CanReplace();
    o.modified = p->IsModified();
    o.pendingDigit = p->pendingDigit;
    double min;
    rig.bar->GetRange(&min, &o.max);
    o.value = rig.bar->Value();
    o.proportion = rig.bar->Proportion();
    o.undoEnabled = rig.undo->IsEnabled();
    o.undoLabel = rig.undo->Label();
    o.beeps = Beeps() - beepsBefore;
    return o;
}

// Returns the first difference, empty when there is none.
std::string Difference(const Observed& a, const Observed& b) {
    const PaneState& s = a.state;
    const PaneState& t = b.state;
    if (a.bytes != b.bytes) return "bytes";
    if (s.hasSelection != t.hasSelection) return "hasSelection";
    if (s.caretShown != t.caretShown) return "caretShown";
    if (s.caretIndex != t.caretIndex) return "caretIndex";
    if (s.anchorIndex != t.anchorIndex) return "anchorIndex";
    if (s.caretAtLineEnd != t.caretAtLineEnd) return "caretAtLineEnd";
    if (s.selectionStart != t.selectionStart) return "selectionStart";
    if (s.selectionEnd != t.selectionEnd) return "selectionEnd";
    if (Rects(s.selectionRegion) != Rects(t.selectionRegion)) return "selectionRegion";
    if (s.replaceState != t.replaceState) return "replaceState";
    if (a.replaceEnabled != b.replaceEnabled) return "replaceEnabled";
    if (a.modified != b.modified) return "modified";
    if (a.pendingDigit != b.pendingDigit) return "pendingDigit";
    if (a.value != b.value) return "scroll value";
    if (a.max != b.max) return "scroll range";
    if (a.proportion != b.proportion) return "scroll proportion";
    if (a.undoEnabled != b.undoEnabled || a.undoLabel != b.undoLabel) return "Undo item";
    if (a.beeps != b.beeps) return "beeps";
    return "";
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a signed char above 7F would be negative and index before the
    // digits.
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

}  // namespace

TEST(PaneReplaceAll, MatchesTheStepByStepLoop) {
    // The fixed seed gives the same runs each time, so a reported run number can be reproduced.
    std::mt19937 random(20260101);
    auto pick = [&](int32 n) { return int32(random() % uint32(n)); };
    auto shared = std::make_shared<TestMetrics>();
    // Only three byte values, so that matches, neighbouring matches and overlaps such as aba in
    // ababa come up often.
    const char hexAlphabet[] = {'\x00', '\x41', '\x42'};
    const char* hexTexts[] = {"00", "41", "42", "4142", "41 42", "4 1", "414", "0041", "4141", "", "xyz"};
    const char* hexReplacements[] = {"", "00", "41", "00 00", "4141", "424242", "41 42 41", "0"};
    const char* stringTexts[] = {"a", "b", "ab", "aa", "aba", "bb", ""};
    const char* stringReplacements[] = {"", "a", "b", "aa", "ba", "abab", "bbbbb"};

    for (int run = 0; run < 3000; run++) {
        bool stringMode = run % 2 == 1;
        int32 length = pick(120);
        std::string bytes;
        for (int32 i = 0; i < length; i++)
            bytes += stringMode ? char('a' + pick(3)) : hexAlphabet[pick(3)];
        const char* find = stringMode ? stringTexts[pick(7)] : hexTexts[pick(11)];
        const char* replace = stringMode ? stringReplacements[pick(7)] : hexReplacements[pick(8)];
        int32 spacing = int32(1) << pick(3);
        int32 lines = 2 + pick(4);

        // Two identical panes in the same random starting state.
        PaneRig fast(bytes, spacing, lines, shared), plain(bytes, spacing, lines, shared);
        int32 caret = length > 0 ? pick(length + 1) : 0;
        int32 selectFrom = length > 0 ? pick(length + 1) : 0;
        bool active = pick(2) == 1;
        bool select = pick(3) == 0;
        double scroll = double(pick(200));
        // A line-end caret exists only at a multiple of 16 above 0, so the flag is set nowhere
        // else.
        bool lineEnd = caret > 0 && caret % 16 == 0 && pick(2) == 1;
        // All random values are drawn before this loop; drawing inside it would give the two panes
        // different states.
        for (PaneRig* rig : {&fast, &plain}) {
            DataPane* p = rig->pane.get();
            p->WindowActivated(active);
            p->state.caretIndex = p->state.anchorIndex = caret;
            p->state.caretAtLineEnd = lineEnd;
            if (select) p->Select(selectFrom, caret);
            rig->bar->SetValue(scroll);
        }

        int32 beeps = Beeps();
        BMessage message = Search(find, replace, stringMode);
        fast.pane->ReplaceAll(&message);
        Observed a = Observe(fast, beeps);
        // Read again because both panes add to the same count; otherwise the beeps of the first
        // would be charged to the second.
        beeps = Beeps();
        ReplaceAllStepByStep(plain.pane.get(), find, replace, stringMode);
        Observed b = Observe(plain, beeps);
        std::string diff = Difference(a, b);
        ASSERT_EQ(diff, "") << "run " << run << (stringMode ? " string" : " hex") << " spacing " << spacing << " lines "
                            << lines << " find \"" << find << "\" replace \"" << replace << "\" document "
                            << Hex(bytes);

        // Undo must restore the same thing in both.
        BMessage undo(kUndo);
        fast.pane->MessageReceived(&undo);
        plain.pane->MessageReceived(&undo);
        // With 0 as the base both sides hold the same running total, so beeps cannot differ here
        // and the comparison rests on the pane, scroll bar and Undo item.
        diff = Difference(Observe(fast, 0), Observe(plain, 0));
        ASSERT_EQ(diff, "") << "after Undo, run " << run << " find \"" << find << "\" replace \"" << replace
                            << "\" document " << Hex(bytes);
    }
}
