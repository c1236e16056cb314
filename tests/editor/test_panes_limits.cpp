// Edits that cannot be done, because the result would pass the document's
// length limit or because memory runs out, change nothing: the bytes, the
// caret, the selection, the modified flag, the Undo item and the Replace
// permission stay as they were, and the pane beeps once. The document at
// the limit holds 2 GiB (4 with its snapshot).
#include <Message.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "FileSource.h"
#include "HEDataStore.h"
#include "PieceStore.h"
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

// A document in one block holds at most 64 KiB under 2 GiB; an edit that
// reaches that length is done in the block, one that passes it moves the
// document to pieces first (nothing copied) and is done as well, with Undo
// taking it back. The blocks are left as the allocator gives them (pages it
// maps fresh read as zeros and cost no memory until written); only their
// first bytes may hold a fill, never a 41.
TEST(PaneLimits, EditsAtAndPastTheBlockLimitAreDone) {
    TestClipboard clipboard;
    struct Row {
        Command command;
        const char* text;
        int64 under;   // bytes under the limit at the start
        int64 growth;  // bytes the command adds
    } rows[] = {
        {Command::Replace, "01 02 03", 2, 2},
        {Command::ReplaceAndFind, "01 02 03", 2, 2},
        {Command::ReplaceAll, "41 41", 2, 2},
        {Command::Paste, "01 02", 2, 2},
        {Command::PasteOverSelection, "01 02 03", 2, 2},  // exactly to the limit
        {Command::Replace, "01 02 03", 1, 2},
        {Command::ReplaceAndFind, "01 02 03", 1, 2},
        {Command::ReplaceAll, "41 41", 1, 2},
        {Command::Paste, "01 02", 1, 2},
        {Command::PasteOverSelection, "01 02 03", 1, 2},  // past it
        {Command::Replace, "07", 0, 0},
        {Command::ReplaceAll, "", 0, -2},  // a full document
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << Name(row.command) << ", " << row.under << " under the limit");
        int32 length = int32(HEData::kMaxLength - row.under);
        HEData::Block block = HEData::NewBlock(length);
        ASSERT_TRUE(block);
        memset(block.get(), 0, 1 << 16);
        block[length - 40] = block[length - 20] = 0x41;
        PaneRig rig(std::make_unique<Document>(
            std::make_unique<HEDataStore>(std::make_unique<HEData>(std::move(block), length))));
        int32 beeps = Beeps();
        Seen before = RunCommand(rig, clipboard, row.command, row.text, true);
        EXPECT_EQ(rig.doc->Length(), int64(length) + row.growth);
        // Replace All ends with the beep of its last, failed search.
        EXPECT_EQ(Beeps() - beeps, row.command == Command::ReplaceAll ? 1 : 0);
        rig.pane->Undo();
        Seen undone = Look(rig);
        EXPECT_EQ(undone.length, row.command == Command::ReplaceAll ? int64(length) + row.growth / 2 : before.length);
    }
    // Typing goes on past the limit too.
    int32 length = HEData::kMaxLength - 1;
    HEData::Block block = HEData::NewBlock(length);
    ASSERT_TRUE(block);
    PaneRig rig(
        std::make_unique<Document>(std::make_unique<HEDataStore>(std::make_unique<HEData>(std::move(block), length))));
    rig.pane->state.caretIndex = rig.pane->state.anchorIndex = length;
    int32 beeps = Beeps();
    rig.Keys("789A");
    EXPECT_EQ(rig.doc->Length(), int64(HEData::kMaxLength) + 1);
    EXPECT_EQ(rig.doc->ByteAt(length), 0x78);
    EXPECT_EQ(rig.doc->ByteAt(length + 1), 0x9A);
    EXPECT_EQ(Beeps(), beeps);
}

// The clipboard refuses, as it arrives, text longer than a paste could fit;
// the longest text it must let through is the one Copy writes for exactly
// the room left (the selection's bytes counted in), spaces and all. That
// text is pasted whole, up to the document's limit; a byte more is refused
// by the count of its digits. The documents lie that close to the limit
// over a sparse file in memory, which holds nothing until written.
TEST(PaneLimits, PastedHexTextThatExactlyFillsTheRoomIsTaken) {
    TestClipboard clipboard;
    struct Row {
        int32 spacing;    // bytes per group in the copied text
        int64 free;       // bytes under the limit at the start
        int64 selection;  // bytes selected where the text goes
    } rows[] = {
        {1, 30000, 0},                                 // a space after every byte: three characters a byte
        {2, 30000, 0}, {4, 30001, 0}, {1, 29990, 10},  // the selection gives its room
        {1, 5, 0},                                     // short texts are always read
    };
    for (const Row& row : rows) {
        for (int64 more : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "groups of " << row.spacing << ", " << row.free << " free, "
                                            << row.selection << " selected, " << more << " byte over");
            const int64 length = PieceStore::kMaxLength - row.free;
            int fd = memfd_create("pane-limits", 0);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(ftruncate(fd, off_t(length)), 0);
            PaneRig rig(
                std::make_unique<Document>(std::make_unique<PieceStore>(std::make_unique<FileSource>(fd, length))));
            ASSERT_EQ(rig.doc->MaxLength(), PieceStore::kMaxLength);

            // The text as Copy writes it from another document.
            const int64 count = row.free + row.selection + more;
            std::string bytes(size_t(count), '\0');
            for (int64 i = 0; i < count; i++)
                bytes[size_t(i)] = char(i * 7 + 1);
            auto source = Document::InMemory(reinterpret_cast<const unsigned char*>(bytes.data()), count);
            source->SetSpacing(row.spacing);
            std::string text(size_t(source->HexStringSize(0, count)), '\0');
            source->GetHexString(0, count, reinterpret_cast<unsigned char*>(text.data()));
            if (row.spacing == 1) {
                ASSERT_EQ(text.size(), size_t(3 * count));
            }

            DataPane* p = rig.pane.get();
            const int64 at = 100;
            p->state.caretIndex = p->state.anchorIndex = at;
            if (row.selection > 0) p->Select(at, at + row.selection);
            Seen before = Look(rig);
            clipboard.SetText(text);
            int32 beeps = Beeps();
            BMessage paste(B_PASTE);
            p->MessageReceived(&paste);
            if (more == 0) {
                EXPECT_EQ(Beeps(), beeps);
                EXPECT_EQ(rig.doc->Length(), PieceStore::kMaxLength);
                std::string pasted(size_t(count), '\0');
                rig.doc->Read(at, count, reinterpret_cast<unsigned char*>(pasted.data()));
                EXPECT_TRUE(pasted == bytes) << "the text pasted whole";
                EXPECT_EQ(p->state.caretIndex, at + count);
            } else {
                EXPECT_EQ(Beeps(), beeps + 1);
                EXPECT_EQ(Look(rig), before);
            }
        }
    }
}
