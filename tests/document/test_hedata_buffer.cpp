/*
 * Pins down how HEData keeps its bytes, spare room and Undo snapshot through inserts, deletes,
 * growth, SetData and Rewind. The tests build a document, edit it, then compare bytes, snapshot
 * and capacity with values worked out by hand or on plain vectors. Edits such as Insert and Delete
 * report 0 or -1, and a refused one must change nothing. Later tests make chosen allocations fail
 * through AllocationFailure, whose scope decides which calls run short of memory.
 */
#include "DocumentFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <numeric>

namespace {

// Values wrap after 255, so in Sequence(400) byte 256 is 0 again.
Bytes Sequence(int32_t count, unsigned char first = 0) {
    Bytes b(count);
    std::iota(b.begin(), b.end(), first);
    return b;
}

TEST(HEDataBuffer, UntitledDocument) {
    HEData doc(nullptr, 0);
    EXPECT_EQ(doc.length, 0);
    EXPECT_EQ(doc.spare, 256);
    EXPECT_EQ(doc.backupLength, 0);
    EXPECT_EQ(doc.backupSpare, 256);
    EXPECT_EQ(doc.spacing, 2);
}

TEST(HEDataBuffer, ConstructorCopiesBytesAndTakesSnapshot) {
    Bytes file = Sequence(10, 0x30);
    HEData doc(file.data(), 10);
    file[0] = 0xEE;  // the caller keeps its buffer
    EXPECT_EQ(DocumentBytes(doc), Sequence(10, 0x30));
    EXPECT_EQ(SnapshotBytes(doc), Sequence(10, 0x30));
    EXPECT_EQ(doc.spare, 256);
    EXPECT_EQ(doc.backupSpare, 256);
}

// Capacity starts at length + 256 and grows by 256 until the spare room exceeds the bytes
// inserted. For 10 bytes taking 512 more, spare goes 256, 512, 768: 512 is not enough because it
// would leave 0, so two steps are taken and capacity is 266 + 512 = 778.
TEST(HEDataBuffer, GrowthRule) {
    struct Case {
        int32_t initial;   // document length before
        int32_t inserted;  // bytes inserted in one call
        int64_t capacity;  // capacity after
    } cases[] = {
        {0, 0, 256},        // nothing inserted, nothing grown
        {0, 255, 256},      // fits, leaving spare 1
        {0, 256, 512},      // spare would reach 0: one step
        {0, 1000, 1024},    // three steps, spare 24
        {10, 511, 522},     // 256 + 256 > 511
        {10, 512, 778},     // two steps: 256 + 512 > 512
        {100, 5000, 5220},  // nineteen steps at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "initial " << c.initial << " insert " << c.inserted);
        Bytes start = Sequence(c.initial);
        auto doc = MakeDocument(start);
        Bytes in = Sequence(c.inserted, 0x80);
        // Inserting in the middle gives growth both a head and a tail to carry over; with 10 bytes
        // the position is 5.
        ASSERT_EQ(doc->Insert(c.initial / 2, in.data(), c.inserted), 0);
        EXPECT_EQ(Capacity(*doc), c.capacity);
        EXPECT_EQ(doc->spare, c.capacity - c.initial - c.inserted);
        EXPECT_GE(doc->spare, 1);
        EXPECT_EQ(BackupCapacity(*doc), c.capacity);
        // The snapshot block is carried over, not touched.
        EXPECT_EQ(SnapshotBytes(*doc), start);
        Bytes expected = start;
        expected.insert(expected.begin() + c.initial / 2, in.begin(), in.end());
        EXPECT_EQ(DocumentBytes(*doc), expected);
    }
}

TEST(HEDataBuffer, OneByteInsertsGrowWhenSpareWouldRunOut) {
    HEData doc(nullptr, 0);
    unsigned char b = 7;
    for (int i = 0; i < 255; i++)
        ASSERT_EQ(doc.Insert(0, &b, 1), 0);
    EXPECT_EQ(doc.spare, 1);
    EXPECT_EQ(Capacity(doc), 256);
    // The 256th byte would bring spare from 1 to 0, so a step is added first: 1 + 256 - 1 = 256.
    ASSERT_EQ(doc.Insert(0, &b, 1), 0);
    EXPECT_EQ(doc.spare, 256);
    EXPECT_EQ(Capacity(doc), 512);
}

TEST(HEDataBuffer, ExpandArrayAddsOneStepToBothBlocks) {
    auto doc = MakeDocument(Sequence(40));
    // Leaves 10 bytes with 286 spare against a snapshot of 40, capacity 296 for both. One step
    // makes 552, hence 542 spare for the document and 512 for the snapshot.
    doc->Delete(0, 30);  // snapshot longer than the document
    ASSERT_EQ(doc->ExpandArray(), 0);
    EXPECT_EQ(Capacity(*doc), 552);
    EXPECT_EQ(doc->spare, 542);
    EXPECT_EQ(doc->backupSpare, 552 - 40);
    EXPECT_EQ(DocumentBytes(*doc), Sequence(10, 30));
    EXPECT_EQ(SnapshotBytes(*doc), Sequence(40));
}

TEST(HEDataBuffer, InsertMovesTailAndKeepsSnapshot) {
    auto doc = MakeDocument(std::string("abcdef"));
    const unsigned char xy[] = {'X', 'Y'};
    struct Case {
        int32_t pos;
        std::string expected;
    } cases[] = {{0, "XYabcdef"}, {3, "abcXYdef"}, {6, "abcdefXY"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        // Undoes the previous case's insert and restarts capacity, so spare is 256 - 2 = 254 each
        // time.
        doc->SetData(reinterpret_cast<const unsigned char*>("abcdef"), 6);
        ASSERT_EQ(doc->Insert(c.pos, xy, 2), 0);
        EXPECT_EQ(DocumentBytes(*doc), Bytes(c.expected.begin(), c.expected.end()));
        EXPECT_EQ(doc->spare, 254);
        EXPECT_EQ(SnapshotBytes(*doc), Bytes({'a', 'b', 'c', 'd', 'e', 'f'}));
    }
}

TEST(HEDataBuffer, InsertRefusesPositionsOutsideTheDocument) {
    auto doc = MakeDocument(std::string("abc"));
    const unsigned char x = 'x';
    // Position 3 would append to these three bytes; 4 leaves a gap and is refused.
    EXPECT_EQ(doc->Insert(4, &x, 1), -1);
    EXPECT_EQ(doc->Insert(-1, &x, 1), -1);
    EXPECT_EQ(doc->Insert(0, &x, -1), -1);
    EXPECT_EQ(DocumentBytes(*doc), Bytes({'a', 'b', 'c'}));
    EXPECT_EQ(doc->spare, 256);
}

TEST(HEDataBuffer, InsertOfTheDocumentsOwnBytes) {
    // The source lies in the block that growth replaces and the move shifts.
    auto doc = MakeDocument(Sequence(400));
    // 300 bytes do not fit in 256 spare, so capacity goes from 656 to 912 while the source pointer
    // still refers to the old block. The bytes inserted must be 50 to 349 as they stood before the
    // call.
    ASSERT_EQ(doc->Insert(0, doc->data + 50, 300), 0);
    const Bytes original = Sequence(400);
    Bytes expected(original.begin() + 50, original.begin() + 350);
    expected.insert(expected.end(), original.begin(), original.end());
    EXPECT_EQ(DocumentBytes(*doc), expected);
    EXPECT_EQ(Capacity(*doc), 912);
}

TEST(HEDataBuffer, DeleteAndGetBytesBounds) {
    struct Case {
        int32_t pos;
        int32_t count;
        int32_t status;
    } cases[] = {
        {7, 3, 0},                                                               // the tail, ending exactly at length
        {7, 4, -1},                                                              // one byte past the end
        {0, 10, 0},                                                              // everything
        {3, 0, 0},                                                               // nothing
        {10, 0, 0},                                                              // nothing, at the end
        {11, 0, -1},                                                             // starts past the end
        {-1, 2, -1}, {2, -1, -1}, {5, std::numeric_limits<int32_t>::max(), -1},  // pos + count overflows 32 bits
    };
    const Bytes original = Sequence(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pos " << c.pos << " count " << c.count);
        auto doc = MakeDocument(original);
        // The filler shows whether a refused GetBytes wrote anything to the caller's buffer.
        Bytes out(16, 0xEE);
        EXPECT_EQ(doc->GetBytes(c.pos, c.count, out.data()), c.status);
        if (c.status == 0) {
            EXPECT_EQ(Bytes(out.begin(), out.begin() + c.count),
                      Bytes(original.begin() + c.pos, original.begin() + c.pos + c.count));
        } else {
            EXPECT_EQ(out, Bytes(16, 0xEE));
        }

        // GetBytes has changed nothing, so Delete meets the same document and must accept or
        // refuse the same ranges.
        EXPECT_EQ(doc->Delete(c.pos, c.count), c.status);
        Bytes expected = original;
        if (c.status == 0) expected.erase(expected.begin() + c.pos, expected.begin() + c.pos + c.count);
        EXPECT_EQ(DocumentBytes(*doc), expected);
        EXPECT_EQ(Capacity(*doc), 266);  // deletion never shrinks
    }
}

TEST(HEDataBuffer, GetDataCopiesTheWholeDocument) {
    auto doc = MakeDocument(Sequence(5, 1));
    Bytes out(5);
    // Starts at a value no document length can have, so the 5 must come from GetData.
    int32_t count = -1;
    EXPECT_EQ(doc->GetData(out.data(), &count), 0);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(out, Sequence(5, 1));
}

TEST(HEDataBuffer, SnapshotRewindAndSetData) {
    const Bytes a = {'a', 'b', 'c', 'd'};
    const Bytes replaced = {'n', 'e', 'w'};
    struct Case {
        const char* name;
        void (*edit)(HEData&);
        Bytes afterRewind;
        // Capacity less the snapshot's length, since Rewind keeps whatever capacity the document
        // has reached. In the moved-forward case that is 260 - 6 = 254.
        int32_t spareAfterRewind;
    } cases[] = {
        {"rewind without edits", [](HEData&) {}, a, 256},
        {"insert then delete",
         [](HEData& d) {
             d.Insert(1, reinterpret_cast<const unsigned char*>("XY"), 2);
             d.Delete(0, 3);
         },
         a, 256},
        {"snapshot moved forward",
         [](HEData& d) {
             d.Insert(4, reinterpret_cast<const unsigned char*>("XY"), 2);
             d.MakeBackup();
             d.Delete(0, 6);
         },
         {'a', 'b', 'c', 'd', 'X', 'Y'},
         254},
        {"growth between snapshot and rewind",
         [](HEData& d) {
             Bytes big(600, 1);
             // 600 bytes need two steps beyond the 256 spare. Rewind drops the bytes but not the
             // room, leaving 768 spare.
             d.Insert(0, big.data(), 600);
         },
         a, 256 + 512},
        {"set data replaces the snapshot",
         [](HEData& d) {
             d.Insert(0, reinterpret_cast<const unsigned char*>("XY"), 2);
             d.SetData(reinterpret_cast<const unsigned char*>("new"), 3);
             // Alters the document after SetData, so that Rewind has something to restore and
             // shows that "new", not "abcd", is the snapshot.
             d.Delete(0, 1);
         },
         replaced, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = MakeDocument(a);
        c.edit(*doc);
        for (int round = 0; round < 2; round++) {  // rewinding again changes nothing
            doc->Rewind();
            EXPECT_EQ(DocumentBytes(*doc), c.afterRewind);
            EXPECT_EQ(doc->spare, c.spareAfterRewind);
            EXPECT_EQ(Capacity(*doc), BackupCapacity(*doc));
        }
    }
}

TEST(HEDataBuffer, SetDataRestartsCapacityAndKeepsSpacing) {
    // Capacity is 1256 here; SetData must come down to 3 + 256 rather than keep the larger block.
    auto doc = MakeDocument(Bytes(1000, 3));
    doc->spacing = 4;
    const unsigned char bytes[] = {9, 8, 7};
    ASSERT_EQ(doc->SetData(bytes, 3), 0);
    EXPECT_EQ(DocumentBytes(*doc), Bytes({9, 8, 7}));
    EXPECT_EQ(SnapshotBytes(*doc), Bytes({9, 8, 7}));
    EXPECT_EQ(doc->spare, 256);
    EXPECT_EQ(doc->backupSpare, 256);
    EXPECT_EQ(doc->spacing, 4);
    // A null source is accepted when the count is 0, and empties document and snapshot alike.
    ASSERT_EQ(doc->SetData(nullptr, 0), 0);
    EXPECT_EQ(doc->length, 0);
    EXPECT_EQ(doc->backupLength, 0);
}

// Everything a failed operation must leave as it was.
struct State {
    // Compared as an address: a failed operation must not even have moved the document to another
    // block.
    unsigned char* data;
    Bytes bytes, snapshot;
    int32_t length, spare, backupLength, backupSpare;
    explicit State(const HEData& d)
        : data(d.data),
          bytes(DocumentBytes(d)),
          snapshot(SnapshotBytes(d)),
          length(d.length),
          spare(d.spare),
          backupLength(d.backupLength),
          backupSpare(d.backupSpare) {}
    bool operator==(const State&) const = default;
};

TEST(HEDataBuffer, FailedAllocationLeavesTheDocumentAsItWas) {
    // Each operation at a fresh checkpoint, so that it must save the
    // snapshot's bytes it alters and (but Delete) grow the block as well:
    // either allocation may be the one that fails.
    struct Case {
        const char* name;
        int32_t (*operation)(HEData&);
        // How many allocations the operation makes from the state prepared below; the loop fails
        // each of them in turn.
        int allocations;
    } cases[] = {
        {"Insert",
         [](HEData& d) {
             Bytes big(300, 5);
             return d.Insert(2, big.data(), 300);
         },
         2},
        {"Delete", [](HEData& d) { return d.Delete(3, 4); }, 1},
        {"ExpandArray", [](HEData& d) { return d.ExpandArray(); }, 1},
        {"SetData",
         [](HEData& d) {
             Bytes other(3, 5);
             return d.SetData(other.data(), 3);
         },
         1},
        {"InsertHexString",
         [](HEData& d) {
             std::string hex(600, 'A');
             // InsertHexString returns the number of bytes inserted, 300 for 600 digits, so the
             // result is turned into the 0 or -1 the other operations give.
             return d.InsertHexString(1, hex.c_str()) == 300 ? 0 : -1;
         },
         2},
    };
    for (const Case& c : cases) {
        for (int succeeding = 0; succeeding < c.allocations; succeeding++) {
            SCOPED_TRACE(testing::Message() << c.name << ", failing allocation " << succeeding + 1);
            auto doc = MakeDocument(Sequence(20));
            // From here 15 bytes remain and become the snapshot; the second Delete leaves 13 in
            // the document. An edit before position 10 must then save more of the snapshot, and
            // 300 bytes exceed the 263 spare, so Insert needs both allocations.
            doc->Delete(15, 5);  // snapshot and document differ
            doc->MakeBackup();
            doc->Delete(10, 2);  // the snapshot's tail from 10 on is held apart
            const State before(*doc);
            {
                // The inner scope ends the failure before the same operation is tried again below.
                AllocationFailure failure(succeeding);
                EXPECT_EQ(c.operation(*doc), -1);
            }
            EXPECT_TRUE(State(*doc) == before);
            // And it still works once memory is back, with Undo intact.
            EXPECT_EQ(c.operation(*doc), 0);
            EXPECT_EQ(Capacity(*doc), BackupCapacity(*doc));
            // SetData makes its new bytes the snapshot, while the other operations leave the 15
            // bytes of the checkpoint.
            EXPECT_EQ(SnapshotBytes(*doc), c.name == std::string("SetData") ? DocumentBytes(*doc) : Sequence(15));
            doc->Rewind();
            EXPECT_EQ(DocumentBytes(*doc), SnapshotBytes(*doc));
        }
    }
}

// Taking a checkpoint copies nothing, and what a change saves for Undo is
// saved once: later changes to bytes already saved allocate nothing.
TEST(HEDataBuffer, SnapshotCostsOnlyWhatTheChangesTouch) {
    auto doc = MakeDocument(Sequence(200));
    {
        // No allocation may succeed in this scope, so the calls that return 0 here have managed
        // without one. The three appended bytes fit in the 256 spare and need no growth.
        AllocationFailure failure(0);
        doc->MakeBackup();
        EXPECT_EQ(doc->Insert(200, Sequence(3).data(), 3), 0);  // appending alters none of the snapshot
        EXPECT_EQ(doc->Delete(100, 1), -1);                     // this must save bytes 100 and on
    }
    {
        AllocationFailure failure(1);
        // Uses the one allocation to save snapshot bytes 100 to 199. The edits that follow start
        // at 150 and 120, inside that range, and fit in the spare room.
        EXPECT_EQ(doc->Delete(100, 1), 0);
        EXPECT_EQ(doc->Insert(150, Sequence(5).data(), 5), 0);  // already saved
        EXPECT_EQ(doc->Delete(120, 70), 0);
        // Asking to save from 101 is already met by what was saved from 100, so it succeeds
        // without memory.
        EXPECT_EQ(doc->SaveFrom(101), 0);
        // Bytes 50 to 99 are not saved yet, which takes a second allocation.
        EXPECT_EQ(doc->Delete(50, 1), -1);  // one allocation was allowed
    }
    // Brings back the whole checkpoint, joining the untouched first 100 bytes with those saved,
    // and dropping the three appended ones.
    doc->Rewind();
    EXPECT_EQ(DocumentBytes(*doc), Sequence(200));
    EXPECT_EQ(SnapshotBytes(*doc), Sequence(200));
}

TEST(HEDataBuffer, InsertBeyondThe32BitCapacityIsRefused) {
    auto doc = MakeDocument(Sequence(10));
    const State before(*doc);
    // Refused before a byte of the source is read, so a dummy source will do.
    unsigned char dummy = 0;
    // The new length, 2147483557, would still fit in 32 bits, but the capacity would not: growing
    // from 266 in steps of 256 until spare exceeds the insert ends at 2147483658, past the limit
    // of 2147483647.
    EXPECT_EQ(doc->Insert(0, &dummy, std::numeric_limits<int32_t>::max() - 100), -1);
    EXPECT_TRUE(State(*doc) == before);
}

TEST(HEDataBuffer, ConstructorThrowsRatherThanStartEmpty) {
    AllocationFailure failure(0);
    const unsigned char b = 1;
    // A constructor has no status to return, so a lack of memory has to surface as an exception.
    EXPECT_THROW({ HEData doc(&b, 1); }, std::bad_alloc);
}

}  // namespace
