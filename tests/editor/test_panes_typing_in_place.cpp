// The second digit of a byte completes it where it stands. The pane must end
// exactly as deleting the half-typed byte and inserting the completed one
// would leave it: bytes, capacity, caret, and the scroll position, which the
// shorter document in between can pull up when it has one line fewer.
#include "HEDataStore.h"
#include "PaneFixture.h"

#include <ostream>

namespace {

using panetest::PaneRig;

struct Outcome {
    std::string bytes;
    int32 spare;
    int64 caret;
    double scroll;
    bool operator==(const Outcome&) const = default;
    friend void PrintTo(const Outcome& o, std::ostream* os) {
        *os << o.bytes.size() << " bytes, spare " << o.spare << ", caret " << o.caret << ", scroll " << o.scroll;
    }
};

Outcome Of(const PaneRig& rig) {
    const HEData& data = static_cast<const HEDataStore&>(rig.doc->Bytes()).Data();
    return {rig.Bytes(), data.spare, rig.pane->state.caretIndex, rig.bar->Value()};
}

// The pane after the first digit '4' typed at `caret`, then scrolled to the
// end (scrolling keeps the byte half typed).
std::unique_ptr<PaneRig> AfterFirstDigit(int32 length, int32 caret) {
    std::string bytes(size_t(length), '\x11');
    auto rig = std::make_unique<PaneRig>(bytes, 2, 4);
    DataPane* p = rig->pane.get();
    p->state.caretIndex = p->state.anchorIndex = caret;
    rig->Keys("4");
    double minimum, maximum;
    rig->bar->GetRange(&minimum, &maximum);
    rig->bar->SetValue(maximum);
    return rig;
}

TEST(PaneTypingInPlace, SecondDigitEndsAsDeleteAndInsertWould) {
    // Lengths after the first digit off and on a line boundary, shorter and
    // longer than the pane.
    for (int32 length : {16, 31, 100, 111, 112, 127}) {
        for (int32 caret : {0, length / 2, length - 10, length}) {
            SCOPED_TRACE(testing::Message() << "length " << length << ", caret " << caret);
            auto typed = AfterFirstDigit(length, caret);
            typed->Keys("1");

            // The route the byte takes by the book: out, then in again.
            auto reference = AfterFirstDigit(length, caret);
            DataPane* p = reference->pane.get();
            p->MoveCaretBy(-1, false);
            p->Delete(p->state.caretIndex, p->state.caretIndex + 1);
            reference->doc->InsertHexString(p->state.caretIndex, "41");
            p->SetScrollBarParam();
            p->MoveCaretBy(1, false);

            EXPECT_EQ(Of(*typed), Of(*reference));
            EXPECT_EQ(typed->Bytes()[size_t(caret)], '\x41');
            EXPECT_EQ(typed->pane->pendingDigit, 0);
            EXPECT_TRUE(typed->pane->IsModified());
        }
    }
}

}  // namespace
