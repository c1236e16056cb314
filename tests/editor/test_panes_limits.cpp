// Edits that cannot be done, because the result would pass the document's
// length limit or because memory runs out, change nothing: the bytes, the
// caret, the selection, the modified flag, the Undo item and the Replace
// permission stay as they were, and the pane beeps once. The document at
// the limit holds 2 GiB (4 with its snapshot).
#include <Message.h>

#include <cstring>
#include <functional>

#include "HEDataStore.h"
#include "PaneFixture.h"

using namespace panetest;

namespace {

enum class Command { Replace, ReplaceAndFind, ReplaceAll, Paste, PasteOverSelection };

const char* Name(Command c) {
    switch (c) {
    case Command::Replace:
        return "Replace";
    case Command::ReplaceAndFind:
        return "Replace & Find";
    case Command::ReplaceAll:
        return "Replace All";
    case Command::Paste:
        return "Paste";
    case Command::PasteOverSelection:
        return "Paste over a selection";
    }
    return "";
}

// What a user can tell of the pane. The document by its length and its two
// ends: a refusal at the limit must not have touched it at all, and the
// small documents fit in the ends whole.
struct Seen {
    int64 length;
    std::string head, tail;
    bool hasSelection;
    int64 selectionStart, selectionEnd, caret, anchor;
    int32 replaceState;
    bool replaceEnabled, modified, undoEnabled;
    std::string undoLabel;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << s.length << " bytes, selection " << s.hasSelection << " " << s.selectionStart << ".."
               << s.selectionEnd << ", caret " << s.caret << ", anchor " << s.anchor << ", replace " << s.replaceState
               << "/" << s.replaceEnabled << ", modified " << s.modified << ", " << s.undoLabel << " " << s.undoEnabled;
}

Seen Look(const PaneRig& rig) {
    const Document& d = *rig.doc;
    const PaneState& s = rig.pane->state;
    int64 end = d.Length() < 4096 ? d.Length() : 4096;
    auto text = [&](int64 from, int64 count) {
        std::string bytes(size_t(count), '\0');
        d.Read(from, count, reinterpret_cast<unsigned char*>(bytes.data()));
        return bytes;
    };
    return {d.Length(),
            text(0, end),
            text(d.Length() - end, end),
            s.hasSelection,
            s.selectionStart,
            s.selectionEnd,
            s.caretIndex,
            s.anchorIndex,
            s.replaceState,
            rig.pane->CanReplace(),
            rig.pane->IsModified(),
            rig.undo->IsEnabled(),
            rig.undo->Label()};
}

// Puts the pane where the command acts (a found 41 for the replacements, a
// caret or a one-byte selection for the pastes), as a user who has edited
// before (Undo enabled, modified) or not, then runs the command with `text`
// as the replacement or the clipboard's text. Returns what it saw before.
Seen RunCommand(PaneRig& rig, TestClipboard& clipboard, Command command, const std::string& text, bool edited,
                const std::function<void()>& during = nullptr) {
    DataPane* p = rig.pane.get();
    p->Unselect();
    p->state.caretIndex = p->state.anchorIndex = 3;
    if (command == Command::Replace || command == Command::ReplaceAndFind) p->FindHexAndSelect(0, "41", false, false);
    if (command == Command::PasteOverSelection) p->Select(2, 3);
    p->SetModified(edited);
    rig.undo->SetEnabled(edited);
    rig.undo->SetLabel(edited ? "Undo" : "Can't Undo");
    Seen before = Look(rig);

    BMessage search;
    search.AddString("find", "41");
    search.AddString("replace", text.c_str());
    search.AddBool("stringmode", false);
    search.AddBool("wrap", false);
    BMessage paste(B_PASTE);
    if (command == Command::Paste || command == Command::PasteOverSelection) clipboard.SetText(text);
    if (during) during();
    switch (command) {
    case Command::Replace:
        p->Replace(&search);
        break;
    case Command::ReplaceAndFind:
        p->ReplaceAndFind(&search);
        break;
    case Command::ReplaceAll:
        p->ReplaceAll(&search);
        break;
    case Command::Paste:
    case Command::PasteOverSelection:
        p->MessageReceived(&paste);
        break;
    }
    HEData::failAllocation = nullptr;
    return before;
}

const Command kCommands[] = {Command::Replace, Command::ReplaceAndFind, Command::ReplaceAll, Command::Paste,
                             Command::PasteOverSelection};

}  // namespace

// The seam's rule for one run: allocations it lets through before it
// refuses the rest, or (when negative) the only one it refuses.
static int allocationRule = 0;
static int allocationsSeen = 0;

TEST(PaneLimits, NothingChangesWhenMemoryRunsOut) {
    TestClipboard clipboard;
    std::string bytes(64, '\0');
    bytes[10] = bytes[40] = '\x41';
    // 300 bytes: more than the document's spare room, so every one of the
    // commands must grow the blocks.
    std::string text;
    for (int i = 0; i < 300; i++)
        text += "42 ";
    for (Command command : kCommands) {
        for (bool edited : {false, true}) {
            SCOPED_TRACE(testing::Message() << Name(command) << (edited ? ", after edits" : ", fresh"));
            // Memory gone from the start; after the first allocation (the
            // deletion's copy for Undo made, the insertion's block refused);
            // or only for the first (the deletion refused, the rest allowed).
            for (int rule : {0, 1, -1}) {
                PaneRig rig(bytes);
                int32 beeps = Beeps();
                allocationRule = rule;
                allocationsSeen = 0;
                Seen before = RunCommand(rig, clipboard, command, text, edited, [] {
                    HEData::failAllocation = [](int64_t) {
                        int seen = allocationsSeen++;
                        return allocationRule < 0 ? seen == 0 : seen >= allocationRule;
                    };
                });
                EXPECT_EQ(Look(rig), before) << "rule " << rule;
                EXPECT_EQ(Beeps() - beeps, 1) << "rule " << rule;
            }
            PaneRig rig(bytes);
            // And the same command succeeds once memory is there again.
            RunCommand(rig, clipboard, command, text, edited);
            int32 grown = command == Command::ReplaceAll ? 2 * 299 : command == Command::Paste ? 300 : 299;
            EXPECT_EQ(rig.doc->Length(), 64 + grown);
        }
    }
}

TEST(PaneLimits, NothingChangesPastTheLengthLimit) {
    TestClipboard clipboard;
    // One byte under the limit, with two 41s near the end; every command
    // below would add two bytes. The block is left as the allocator gives
    // it (pages it maps fresh read as zeros and cost no memory until
    // written); only its first bytes may hold a fill, never a 41.
    int32 length = HEData::kMaxLength - 1;
    HEData::Block block = HEData::NewBlock(length);
    ASSERT_TRUE(block);
    memset(block.get(), 0, 1 << 16);
    block[length - 40] = block[length - 20] = 0x41;
    PaneRig rig(
        std::make_unique<Document>(std::make_unique<HEDataStore>(std::make_unique<HEData>(std::move(block), length))));
    for (Command command : kCommands) {
        std::string text = command == Command::ReplaceAll ? "41 41" : command == Command::Paste ? "01 02" : "01 02 03";
        for (bool edited : {false, true}) {
            SCOPED_TRACE(testing::Message() << Name(command) << (edited ? ", after edits" : ", fresh"));
            int32 beeps = Beeps();
            Seen before = RunCommand(rig, clipboard, command, text, edited);
            EXPECT_EQ(Look(rig), before);
            EXPECT_EQ(Beeps() - beeps, 1);
        }
    }
    // Up to the limit itself is allowed.
    rig.pane->Unselect();
    rig.pane->state.caretIndex = rig.pane->state.anchorIndex = length;
    rig.Keys("7");
    EXPECT_EQ(rig.doc->Length(), HEData::kMaxLength);
    int32 beeps = Beeps();
    rig.Keys("78");
    EXPECT_EQ(rig.doc->Length(), HEData::kMaxLength);
    EXPECT_EQ(Beeps() - beeps, 1) << "the second digit completes the byte; the third has no room";
    // With no room at all a paste still beeps: the clipboard's text is not
    // refused unread for its length.
    for (Command command : {Command::Paste, Command::PasteOverSelection}) {
        SCOPED_TRACE(Name(command));
        beeps = Beeps();
        Seen before = RunCommand(rig, clipboard, command, "01 02 03", false);
        EXPECT_EQ(Look(rig), before);
        EXPECT_EQ(Beeps() - beeps, 1);
    }
}
