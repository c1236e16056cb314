// Random use of one document window: clicks, drags, Shift-clicks, arrows,
// digits, Backspace, Delete, the clipboard, undo, select all, grouping
// changes, finds and replaces from the Find panel, Go To offsets, saves and
// reverts, resizes, the wheel and caret blinks. After every input the window
// is compared with a model of what it should hold (RandomUseModel.h), and the
// pane's invariants are checked: caret and selection within the document, the
// region and the companions' mirror of the selection, the scroll range, the
// beeps, the clipboard and the Find panel's buttons; every few inputs the
// screen is compared with a full repaint. Fixed seeds unless the environment
// names others; a failure prints its seed and the inputs that led to it.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include <Button.h>
#include <CheckBox.h>
#include <Sanitizers.h>
#include <TextControl.h>

#include "FindPanel.h"
#include "RandomUseChecks.h"

using randomuse::Caret;
using randomuse::Hit;
using randomuse::Model;
using randomuse::Observed;

namespace {

// Under the sanitizers every input costs several times as much.
constexpr int kSteps = platform::kThreadSanitizer ? 300 : platform::kAddressSanitizer ? 600 : 1500;
constexpr int kScreenCheckInterval = 20;

class RandomUse {
public:
    RandomUse(uint32 newSeed, std::string initial) : doc(initial), model(initial), rng(newSeed), seed(newSeed) {
        doc.driver().SetClipboardText("00");
        model.clipboard = "00";
    }

    // Runs the inputs; false once a check failed (the failure is reported).
    bool Run(int steps) {
        seen = randomuse::Observe(doc);
        for (int i = 0; i < steps; i++) {
            doc.driver().ResetBeepCount();
            model.beeps = 0;
            checkCaretVisible = checkSelectionVisible = false;
            Step();
            if (!Check()) return false;
            if ((i + 1) % kScreenCheckInterval == 0 && !ScreenMatchesRepaint()) return false;
        }
        return true;
    }

private:
    panetest::OneDocument doc;
    Model model;
    std::mt19937 rng;
    uint32 seed;
    std::vector<std::string> log;
    FindPanel* panel = nullptr;
    Observed seen{};
    bool checkCaretVisible = false;      // the last input moved the caret by keyboard
    bool checkSelectionVisible = false;  // the last input searched or went to an offset

    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(rng); }
    template <typename T>
    const T& Pick(const std::vector<T>& items) {
        return items[size_t(Uniform(0, int(items.size()) - 1))];
    }

    platform::TestDriver& driver() { return doc.driver(); }
    void Note(const std::string& what) { log.push_back(what); }

    // --- Checks --------------------------------------------------------------

    bool Check() {
        seen = randomuse::Observe(doc);
        std::vector<std::string> wrong = randomuse::Differences(seen, model, checkCaretVisible, checkSelectionVisible);
        auto expect = [&](bool ok, const std::string& what) {
            if (!ok) wrong.push_back(what);
        };
        int32 beeps = driver().BeepCount();
        expect(beeps == model.beeps, std::to_string(beeps) + " beeps, expected " + std::to_string(model.beeps));
        expect(driver().ClipboardText() == model.clipboard,
               "clipboard \"" + driver().ClipboardText() + "\" expected \"" + model.clipboard + "\"");
        if (panel != nullptr) {
            bool on = doc.editor.Read(panel, [&] {
                return static_cast<BButton*>(panel->FindView("replaceB"))->IsEnabled() &&
                       static_cast<BButton*>(panel->FindView("repfindB"))->IsEnabled();
            });
            expect(on == model.replaceEnabled, "Find panel's Replace buttons do not follow the permission");
        }
        if (wrong.empty()) return true;

        std::string report = "seed " + std::to_string(seed) + ", after input " + std::to_string(log.size()) + ":\n";
        for (const std::string& w : wrong)
            report += "  " + w + "\n";
        ADD_FAILURE() << report << Recent();
        return false;
    }

    // Now and then: the hex and text columns as the inversions and partial
    // updates left them must be what a full repaint draws.
    bool ScreenMatchesRepaint() {
        std::string difference = randomuse::ScreenDifference(doc, seen.lh);
        if (difference.empty()) return true;
        ADD_FAILURE() << "seed " << seed << ", after input " << log.size() << ": " << difference << "\n" << Recent();
        return false;
    }

    std::string Recent() const {
        std::string text = "last inputs:\n";
        for (size_t i = log.size() > 40 ? log.size() - 40 : 0; i < log.size(); i++)
            text += "  " + std::to_string(i + 1) + ". " + log[i] + "\n";
        return text;
    }

    // --- Inputs ----------------------------------------------------------------

    void Step() {
        int L = model.L();
        // Long documents are cut back now and then, so that the inputs keep
        // landing on both full and partial lines.
        if (L > 360 && Chance(0.2)) {
            Note("select all + Delete to shorten");
            SelectAll();
            Key(B_DELETE, 0);
            model.DeleteKey();
            return;
        }
        struct Choice {
            int weight;
            void (RandomUse::*input)();
        };
        static const Choice choices[] = {
            {16, &RandomUse::TypeDigit},     {2, &RandomUse::TypeOther},    {12, &RandomUse::Arrow},
            {5, &RandomUse::BackspaceKey},   {4, &RandomUse::DeleteKey},    {4, &RandomUse::Click},
            {2, &RandomUse::DragInput},      {6, &RandomUse::Clipboard},    {3, &RandomUse::UndoInput},
            {2, &RandomUse::SelectAllInput}, {2, &RandomUse::Navigate},     {1, &RandomUse::Grouping},
            {8, &RandomUse::FindInput},      {1, &RandomUse::StaleCommand}, {1, &RandomUse::Wheel},
            {1, &RandomUse::SaveOrRevert},   {1, &RandomUse::GoTo},         {1, &RandomUse::ResizeWindow},
            {1, &RandomUse::Display},        {2, &RandomUse::Blink},
        };
        int total = 0;
        for (const Choice& c : choices)
            total += c.weight;
        int roll = Uniform(1, total);
        for (const Choice& c : choices) {
            roll -= c.weight;
            if (roll <= 0) {
                (this->*c.input)();
                return;
            }
        }
    }

    void Key(uint32 key, uint32 modifiers) { driver().Key(doc.w, key, modifiers); }

    void TypeDigit() {
        static const std::string digits = "0123456789abcdefABCDEF";
        char c = digits[size_t(Uniform(0, int(digits.size()) - 1))];
        Note(std::string("type ") + c);
        Key(uint32(c), 0);
        model.TypeKey(c);
        checkCaretVisible = true;
    }

    void TypeOther() {
        static const std::vector<std::string> keys = {"g", "z", " ", "-", "\xC3\xA9"};
        std::string key = Pick(keys);
        Note("type \"" + key + "\"");
        driver().Type(doc.w, key);
        for (char c : key)
            model.TypeKey(c);  // a character of several bytes beeps once a byte
    }

    void Arrow() {
        struct A {
            uint32 key;
            int32 delta;
            const char* name;
        };
        static const std::vector<A> arrows = {{B_LEFT_ARROW, -1, "Left"},
                                              {B_RIGHT_ARROW, 1, "Right"},
                                              {B_UP_ARROW, -16, "Up"},
                                              {B_DOWN_ARROW, 16, "Down"}};
        A a = Pick(arrows);
        bool shift = Chance(0.4);
        Note(std::string(shift ? "Shift+" : "") + a.name);
        Key(a.key, shift ? B_SHIFT_KEY : 0);
        model.ArrowKey(a.delta, shift);
        checkCaretVisible = true;
    }

    void BackspaceKey() {
        Note("Backspace");
        Key(B_BACKSPACE, 0);
        model.Backspace();
        checkCaretVisible = !model.s.hasSelection;
    }

    void DeleteKey() {
        Note("Delete");
        Key(B_DELETE, 0);
        model.DeleteKey();
    }

    // A point of the pane on a fully visible line, and what it resolves to.
    struct Target {
        BPoint where;  // window coordinates
        Hit hit;
        std::string name;
    };

    Target RandomTarget() {
        int32 lh = seen.lh, cw = seen.cw, s = model.spacing, L = model.L();
        int32 firstLine = int32(std::ceil(seen.bounds.top / float(lh)));
        int32 lastLine = int32(std::floor((seen.bounds.bottom + 1) / float(lh))) - 1;
        // Mostly where the bytes are; now and then below the last line.
        int32 lastDataLine = std::min(lastLine, L / 16 + (Chance(0.1) ? 2 : 0));
        int32 line = Uniform(firstLine, std::max(firstLine, lastDataLine));
        int32 col = Uniform(0, 15);
        float left = 4 + float(cw * (2 * col + col / s));
        float right = 3 + float(cw * (2 * (col + 1) + (col + 1) / s)) - (col == 15 ? float(cw) : 0);
        float centre = (left + right) / 2;
        bool groupEnd = col % s == s - 1 && col != 15;
        int kind = Uniform(0, groupEnd ? 2 : 1);  // left half, right half, the space after a group
        float x = kind == 0 ? centre - 2 : kind == 1 ? centre + 2 : right - 4;
        float y = float(line * lh) + float(lh / 2);

        int32 index = line * 16 + col;
        Hit hit{L, false, L};
        if (index < L) {
            hit.under = index;
            hit.nearest = kind == 0 ? index : index + 1;
            hit.lineEnd = kind != 0 && col == 15;
        }
        static const char* kinds[] = {"left of", "right of", "space after"};
        Target t{BPoint(seen.origin.x + x, seen.origin.y + y), hit,
                 std::string(kinds[kind]) + " cell " + std::to_string(index)};
        return t;
    }

    void Click() {
        Target t = RandomTarget();
        bool shift = Chance(0.3);
        int32 clicks = Chance(0.15) ? Uniform(2, 3) : 1;
        Note(std::string(shift ? "Shift-" : "") + (clicks == 1 ? "click " : std::to_string(clicks) + "-click ") +
             t.name);
        driver().Click(doc.w, t.where, shift ? B_SHIFT_KEY : 0, clicks);
        // Each press of a multiple click is a click of its own, counted.
        for (int32 n = 1; n <= clicks; n++)
            model.Mouse({t.hit}, n, shift);
    }

    void DragInput() {
        Target from = RandomTarget(), to = RandomTarget();
        bool shift = Chance(0.2);
        Note(std::string(shift ? "Shift-drag " : "drag ") + from.name + " to " + to.name);
        driver().Drag(doc.w, from.where, to.where, shift ? B_SHIFT_KEY : 0, 1);
        model.Mouse({from.hit, to.hit}, 1, shift);
    }

    void Clipboard() {
        static const std::vector<std::string> texts = {
            "cafe babe", "00 11 22", "xyz", "0x1F", "F", "41", "C3A9 ", "ff00ff00ff00ff00ff00ff00ff00ff00ff"};
        switch (Uniform(0, 4)) {
        case 0:
            Note("Command+C");
            doc.editor.Command(doc.w, 'c');
            model.Copy();
            break;
        case 1:
            Note("Command+X");
            doc.editor.Command(doc.w, 'x');
            if (model.s.hasSelection) {  // the item is off without a selection
                model.Copy();
                model.DeleteSelection();
            }
            break;
        case 2: {
            std::string text = Pick(texts);
            Note("clipboard holds \"" + text + "\" from elsewhere");
            driver().SetClipboardText(text);
            model.clipboard = text;
            break;
        }
        default:
            Note("Command+V");
            doc.editor.Command(doc.w, 'v');
            model.Paste();
            checkCaretVisible = true;
            break;
        }
    }

    void UndoInput() {
        Note("Command+Z");
        doc.editor.Command(doc.w, 'z');
        if (model.undoEnabled) model.Undo();
    }

    void SelectAll() {
        doc.editor.Command(doc.w, 'a');
        model.SelectAll();
    }

    void SelectAllInput() {
        if (Chance(0.5)) {
            Note("Command+A");
            SelectAll();
        } else {
            Note("Edit/Delete");
            doc.driver().ChooseMenuItem(doc.w, "Edit/Delete");  // refused while nothing is selected
            if (model.s.hasSelection) model.DeleteSelection();
        }
    }

    void Navigate() {
        bool bottom = Chance(0.5), extend = Chance(0.5);
        Note(std::string("Command+") + (extend ? "Shift+" : "") + (bottom ? "Down" : "Up"));
        Key(bottom ? B_DOWN_ARROW : B_UP_ARROW, B_COMMAND_KEY | (extend ? B_SHIFT_KEY : 0));
        if (extend)
            model.SelectToEnd(bottom);
        else
            model.GotoEnd(bottom);
        checkCaretVisible = true;
    }

    void Grouping() {
        static const std::vector<std::pair<int32, std::string>> groupings = {
            {1, "8 Bit"}, {2, "16 Bit"}, {4, "32 Bit"}};
        auto [spacing, label] = Pick(groupings);
        Note("Display/Separator/" + label);
        EXPECT_TRUE(doc.driver().ChooseMenuItem(doc.w, "Display/Separator/" + label));
        model.SetSpacing(spacing);
    }

    void Wheel() {
        float delta = float(Uniform(-4, 4));
        Note("wheel " + std::to_string(int(delta)));
        driver().Wheel(doc.w, BPoint(seen.origin.x + 20, seen.origin.y + seen.bounds.top + 20), delta);
    }

    // A messages that arrive when the pane no longer expects them: a cut
    // without a selection, a Replace for a match given up meanwhile.
    void StaleCommand() {
        if (Chance(0.5)) {
            Note("B_CUT straight to the pane");
            BMessenger(doc.Pane(), doc.w).SendMessage(B_CUT);
            driver().WaitForIdle();
            model.Copy();
            model.DeleteSelection();
        } else {
            std::string replacement = Pick(std::vector<std::string>{"", "7", "41 42"});
            Note("'cmdr' \"" + replacement + "\" straight to the window");
            BMessage command(kCmdReplace);
            command.AddString("replace", replacement.c_str());
            command.AddBool("stringmode", false);
            BMessenger(doc.w).SendMessage(&command);
            driver().WaitForIdle();
            model.Replace(randomuse::HexBytes(replacement));
        }
    }

    void SaveOrRevert() {
        if (!model.modified) return;
        if (Chance(0.6)) {
            Note("Command+S");
            doc.editor.Command(doc.w, 's');
            model.modified = false;
            EXPECT_EQ(doc.dir.Read("doc.bin"), model.bytes) << "seed " << seed << ": the saved file";
        } else {
            bool revert = Chance(0.8);
            Note(std::string("File/Revert, answered ") + (revert ? "Revert" : "Cancel"));
            EXPECT_TRUE(doc.driver().ChooseMenuItem(doc.w, "File/Revert" + std::string(apptest::kEllipsis)));
            EXPECT_TRUE(driver().AnswerAlert(revert ? "Revert" : "Cancel"));
            if (revert) model.Revert(doc.dir.Read("doc.bin"));
        }
    }

    // The Go To panel's command, for offsets inside and outside the document.
    void GoTo() {
        int32 offset = Uniform(-2, model.L() + 2);
        Note("'cmdg' " + std::to_string(offset));
        BMessage command(kCmdGoto);
        command.AddInt32("offset", offset);
        BMessenger(doc.w).SendMessage(&command);
        driver().WaitForIdle();
        if (offset < 0 || offset >= model.L()) {
            model.beeps++;
        } else {
            model.Select(offset, offset + 1);
            checkSelectionVisible = true;
        }
    }

    // A taller or shorter window shows more or fewer lines; the scroll range
    // follows.
    void ResizeWindow() {
        float width = doc.Read([&] { return doc.w->Frame().Width(); });
        float height = float(Uniform(120, 420));
        Note("resize to height " + std::to_string(int(height)));
        driver().Resize(doc.w, width, height);
    }

    void Display() {
        Note("Display/UTF-8 Correction");
        EXPECT_TRUE(driver().ChooseMenuItem(doc.w, "Display/UTF-8 Correction"));
    }

    void Blink() {
        Note("pulse");
        driver().Pulse(doc.w);
    }

    // --- The Find panel --------------------------------------------------------

    // A pattern that is often in the document: a piece of it, or a byte of
    // the document's alphabet.
    std::string RandomPattern() {
        int L = model.L();
        if (L > 0 && Chance(0.6)) {
            int n = Uniform(1, std::min(3, L));
            return model.bytes.substr(size_t(Uniform(0, L - n)), size_t(n));
        }
        return std::string(1, char(Pick(std::vector<int>{0x00, 0x41, 0x42, 0xFF, 0xC3, 0x7E})));
    }

    // Hex text for bytes, as a person might type it.
    std::string AsHexText(const std::string& bytes) {
        std::string digits = Model(bytes).HexText(0, int32(bytes.size()));
        std::string text;
        for (char c : digits) {
            if (c == ' ') continue;
            text.push_back(Chance(0.3) ? char(std::tolower(static_cast<unsigned char>(c))) : c);
            if (Chance(0.2)) text.push_back(' ');
        }
        // A leading zero may be left out: the reading puts it back.
        if (text.size() == 2 && text[0] == '0' && Chance(0.3)) text.erase(0, 1);
        return text;
    }

    // Plain text for string mode: only what the document's bytes allow.
    static bool Printable(const std::string& bytes) {
        for (char c : bytes)
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
        return !bytes.empty();
    }

    struct SearchTexts {
        std::string find, replace;         // as typed in the panel
        std::string pattern, replacement;  // the bytes they stand for
        bool stringMode, wrap;
    };

    SearchTexts FillPanel() {
        if (panel == nullptr) {
            doc.editor.Command(doc.w, 'f');
            panel = dynamic_cast<FindPanel*>(driver().FindWindow("Find"));
            EXPECT_NE(panel, nullptr);
        }
        SearchTexts t;
        std::string pattern = RandomPattern();
        t.stringMode = Printable(pattern) && Chance(0.5);
        t.wrap = Chance(0.5);
        if (t.stringMode) {
            t.find = t.pattern = pattern;
            t.replace = t.replacement = Pick(std::vector<std::string>{"", "A", "xy", "\xC3\xA9"});
        } else {
            // Now and then a text without digits, which stands for no bytes.
            t.find = Chance(0.05) ? " " : AsHexText(pattern);
            t.pattern = randomuse::HexBytes(t.find);
            std::string replacement = Pick(std::vector<std::string>{"", "41", "00 00", "ff", "4142 43"});
            t.replace = replacement;
            t.replacement = randomuse::HexBytes(replacement);
        }
        BMessenger(panel).SendMessage(t.stringMode ? kPanelStringMode : kPanelHexMode);
        driver().WaitForIdle();
        driver().WithLocked(panel, [&] {
            static_cast<BTextControl*>(panel->FindView("findtext"))->SetText(t.find.c_str());
            static_cast<BTextControl*>(panel->FindView("replacetext"))->SetText(t.replace.c_str());
            static_cast<BCheckBox*>(panel->FindView("wrapcheck"))->SetValue(t.wrap ? 1 : 0);
        });
        return t;
    }

    void FindInput() {
        SearchTexts t = FillPanel();
        std::string texts = std::string(t.stringMode ? "string" : "hex") + " find \"" + t.find + "\" replace \"" +
                            t.replace + "\"" + (t.wrap ? " wrap" : "");
        bool button = Chance(0.5);
        // The panel's button or the menu shortcut, whichever was drawn.
        auto press = [&](const char* buttonNote, const char* view, const char* keyNote, char key) {
            Note(texts + (button ? buttonNote : keyNote));
            if (button)
                doc.editor.ClickView(panel, view);
            else
                doc.editor.Command(doc.w, key);
        };
        switch (Uniform(0, 5)) {
        case 0:
        case 1:
        case 2:
            press(", Find button", "findB", ", Command+G", 'g');
            if (!t.find.empty()) model.Find(t.pattern, t.wrap);
            checkSelectionVisible = model.s.replaceState == MatchSelected;
            break;
        case 3:
            // Off unless the selection is a match just found.
            press(", Replace button", "replaceB", ", Command+=", '=');
            if (model.replaceEnabled) model.Replace(t.replacement);
            break;
        case 4:
            press(", Replace&Find button", "repfindB", ", Command+L", 'l');
            if (model.replaceEnabled) model.ReplaceAndFind(t.pattern, t.replacement, t.wrap);
            checkSelectionVisible = model.s.replaceState == MatchSelected;
            break;
        default:
            Note(texts + ", Replace All button");
            doc.editor.ClickView(panel, "repallB");
            model.ReplaceAll(t.pattern, t.replacement);
            break;
        }
        // The document window comes forward for its commands; without one
        // it is brought back, as the user would.
        if (driver().ActiveWindow() != doc.w) driver().Activate(doc.w);
    }
};

// A small document over a few byte values, so that finds often succeed.
std::string RandomDocument(uint32 seed) {
    std::mt19937 rng(seed ^ 0x5eed);
    static const unsigned char alphabet[] = {0x00, 0x41, 0x42, 0xFF, 0xC3, 0xA9, 0x7E, 0x10};
    int length = std::uniform_int_distribution<int>(0, 120)(rng);
    std::string bytes;
    for (int i = 0; i < length; i++)
        bytes.push_back(char(alphabet[rng() % sizeof alphabet]));
    return bytes;
}

}  // namespace

// The seeds to run: TW_RANDOM_USE_SEEDS lists them ("161", "1-4,50354")
// in place of the committed ones, to replay a failure or to try a wider
// range; the committed ones include seeds that once found faults.
std::vector<uint32> Seeds() {
    const char* listed = std::getenv("TW_RANDOM_USE_SEEDS");
    if (listed == nullptr || *listed == '\0') return {1, 2, 3, 4, 161, 373, 473, 50354};
    std::vector<uint32> seeds;
    std::string text = listed;
    for (size_t at = 0; at < text.size();) {
        size_t comma = text.find(',', at);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(at, comma - at);
        size_t dash = item.find('-');
        unsigned long first = std::stoul(item.substr(0, dash));
        unsigned long last = dash == std::string::npos ? first : std::stoul(item.substr(dash + 1));
        for (unsigned long seed = first; seed <= last; seed++)
            seeds.push_back(uint32(seed));
        at = comma + 1;
    }
    return seeds;
}

TEST(RandomUse, EveryInputKeepsTheWindowEqualToTheModel) {
    std::vector<uint32> seeds = Seeds();
    ASSERT_FALSE(seeds.empty()) << "TW_RANDOM_USE_SEEDS names no seed";
    std::printf("random use: %zu seeds from %u, %d inputs each\n", seeds.size(), seeds.front(), kSteps);
    for (uint32 seed : seeds) {
        RandomUse run(seed, RandomDocument(seed));
        if (!run.Run(kSteps)) break;
    }
}
