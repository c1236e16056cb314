/*
 * Runs random edits on an HEData and on a plain vector model side by side, then compares bytes,
 * snapshot and spare space after each step. Some steps run with failing allocations; the model
 * predicts from its own state whether the call must be refused, and a refused call leaves the
 * model as it was, so the document must be unchanged too. A second test writes random ranges as
 * hex text and reads them back.
 */
#include "DocumentFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// The document as the rules describe it, step-by-step growth included, and
// what it may cost in memory: a change allocates for Undo only when it alters
// bytes of the snapshot not saved since the checkpoint, that is, when it lies
// before every change made since then.
struct Model {
    Bytes doc, snapshot;
    int64_t capacity = 256;
    int64_t unchanged = 0;  // the document's bytes before this are the snapshot's

    // The spare space starts at 256 whatever the length, so capacity need not be a multiple of
    // 256: 10 bytes give 266.
    explicit Model(const Bytes& bytes)
        : doc(bytes), snapshot(bytes), capacity(bytes.size() + 256), unchanged(int64_t(bytes.size())) {}

    int64_t Spare() const { return capacity - int64_t(doc.size()); }
    // The allocations inserting `count` bytes at `pos` takes: saving for
    // Undo, then a growth step.
    int Allocations(int32_t pos, int32_t count) const { return (count > 0 && pos < unchanged) + (count >= Spare()); }
    // The mark moves down only, until a checkpoint or rewind resets it: edits at 9, 5 and 7 leave
    // it at 5. An empty edit changes no byte and must not move it.
    void Changed(int32_t pos, int32_t count) {
        if (count > 0) unchanged = std::min(unchanged, int64_t(pos));
    }
    void Checkpoint() {
        snapshot = doc;
        unchanged = int64_t(doc.size());
    }
    // Growth comes first and goes on until the spare space exceeds the insertion, so at least one
    // byte stays spare. With 10 bytes in 266, inserting 256 grows the capacity to 522 and leaves
    // 256.
    void Insert(int32_t pos, const Bytes& bytes) {
        while (int64_t(bytes.size()) >= Spare())
            capacity += 256;
        doc.insert(doc.begin() + pos, bytes.begin(), bytes.end());
        Changed(pos, int32_t(bytes.size()));
    }
};

void ExpectMatches(const HEData& d, const Model& m) {
    ASSERT_EQ(DocumentBytes(d), m.doc);
    ASSERT_EQ(SnapshotBytes(d), m.snapshot);
    ASSERT_EQ(d.spare, m.Spare());
    ASSERT_EQ(d.backupSpare, m.capacity - int64_t(m.snapshot.size()));
    // Both blocks share one capacity even when the document and its snapshot differ in length.
    ASSERT_EQ(Capacity(d), BackupCapacity(d));
    ASSERT_GE(d.spare, 1);
}

Bytes RandomBytes(std::mt19937& rng, int32_t count) {
    Bytes b(count);
    for (auto& x : b)
        x = static_cast<unsigned char>(rng());
    return b;
}

TEST(HEDataProperty, RandomEditsFollowTheModel) {
    // The fixed seed repeats the same edits on each run, so the sequence and step in a failure's
    // trace can be reached again.
    std::mt19937 rng(20240611);
    auto below = [&](int32_t n) { return static_cast<int32_t>(rng() % uint32_t(n)); };
    // Mostly small edits, now and then one that takes several growth steps.
    auto editSize = [&] { return below(10) == 0 ? below(900) : below(24); };

    for (int sequence = 0; sequence < 3000; sequence++) {
        Model model(RandomBytes(rng, below(300)));
        HEData doc(model.doc.data(), int32_t(model.doc.size()));
        for (int step = 0; step < 40; step++) {
            int32_t op = below(100);
            int32_t length = int32_t(model.doc.size());
            // Now and then memory runs out during the step.
            bool failing = below(20) == 0;
            int succeeding = below(2);
            SCOPED_TRACE(testing::Message() << "sequence " << sequence << " step " << step << " op " << op
                                            << (failing ? " with failing allocation" : ""));
            if (op < 40) {
                int32_t pos = below(length + 1);
                Bytes bytes = RandomBytes(rng, editSize());
                // An insertion may need two allocations. With one succeeding, the save for Undo
                // works but the growth fails, and the call is refused. The model's unchanged mark
                // then stays, so a later insertion there is again expected to save first.
                bool refused = failing && model.Allocations(pos, int32_t(bytes.size())) > succeeding;
                int32_t status;
                {
                    std::unique_ptr<AllocationFailure> failure;
                    // The failure ends with the inner block, before the assertion and the model
                    // update, which may allocate themselves.
                    if (failing) failure = std::make_unique<AllocationFailure>(succeeding);
                    status = doc.Insert(pos, bytes.data(), int32_t(bytes.size()));
                }
                ASSERT_EQ(status, refused ? -1 : 0);
                if (!refused) model.Insert(pos, bytes);
            } else if (op < 75) {
                // Ranges sometimes run past the end and must be refused.
                int32_t pos = below(length + 2);
                int32_t count = editSize();
                // The sum is taken in 64 bits. A position one past the length is refused even with
                // count 0, while the length itself is accepted.
                bool refused = int64_t(pos) + count > length;
                bool saves = !refused && count > 0 && pos < model.unchanged;
                int32_t status;
                {
                    std::unique_ptr<AllocationFailure> failure;
                    if (failing) failure = std::make_unique<AllocationFailure>(succeeding);
                    status = doc.Delete(pos, count);
                }
                // A deletion needs no growth, so its one possible allocation is the save, and one
                // success is enough for it.
                refused = refused || (failing && saves && succeeding == 0);
                ASSERT_EQ(status, refused ? -1 : 0);
                if (!refused) {
                    model.doc.erase(model.doc.begin() + pos, model.doc.begin() + pos + count);
                    model.Changed(pos, count);
                }
            } else if (op < 85) {
                doc.MakeBackup();
                model.Checkpoint();
            } else if (op < 95) {
                doc.Rewind();
                model.doc = model.snapshot;
                // After a rewind the whole document is the snapshot's again. Capacity stays as
                // grown.
                model.unchanged = int64_t(model.doc.size());
            } else {
                Bytes bytes = RandomBytes(rng, below(600));
                int32_t status;
                {
                    std::unique_ptr<AllocationFailure> failure;
                    if (failing) failure = std::make_unique<AllocationFailure>(succeeding);
                    status = doc.SetData(bytes.data(), int32_t(bytes.size()));
                }
                // One allocation: the new block (the snapshot is the document).
                bool refused = failing && succeeding == 0;
                ASSERT_EQ(status, refused ? -1 : 0);
                // A fresh model also resets the snapshot and the capacity, which may shrink.
                if (!refused) model = Model(bytes);
            }
            ExpectMatches(doc, model);
        }
    }
}

TEST(HEDataProperty, HexTextReadsBackAsTheSameBytes) {
    std::mt19937 rng(7);
    auto below = [&](int32_t n) { return static_cast<int32_t>(rng() % uint32_t(n)); };
    for (int32_t spacing : {1, 2, 4}) {
        for (int round = 0; round < 500; round++) {
            auto doc = MakeDocument(RandomBytes(rng, below(100)));
            doc->spacing = spacing;
            int32_t pos = below(doc->length + 1);
            int32_t count = below(40);  // may run past the end
            SCOPED_TRACE(testing::Message() << "spacing " << spacing << " round " << round);

            std::string text(3 * count + 1, '\0');
            doc->GetHexString(pos, count, reinterpret_cast<unsigned char*>(text.data()));
            text.resize(strlen(text.c_str()));

            int32_t shown = std::min(count, doc->length - pos);
            // Counts the group ends among the shown positions: spacing 4, pos 2 and 7 bytes pass
            // positions 3 and 7, so the text has 14 + 2 characters.
            int32_t spaces = 0;
            for (int32_t p = pos; p < pos + shown; p++)
                spaces += p % spacing == spacing - 1;
            ASSERT_EQ(int32_t(text.size()), 2 * shown + spaces);

            Bytes back(text.size() / 2 + 1);
            int32_t n = -1;
            HEData::HexStringToBin(back.data(), text.c_str(), &n);
            back.resize(n);
            ASSERT_EQ(back, Bytes(doc->data + pos, doc->data + pos + shown));
        }
    }
}

}  // namespace
