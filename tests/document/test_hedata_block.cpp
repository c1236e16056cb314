// A document built on a block the caller filled must be the document the
// copying constructor builds from the same bytes, and must grow like it.
#include "DocumentFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

Bytes Sequence(int32_t n) {
    Bytes b(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++)
        b[size_t(i)] = static_cast<unsigned char>(i * 7 + 3);
    return b;
}

std::unique_ptr<HEData> Adopting(const Bytes& bytes) {
    HEData::Block block = HEData::NewBlock(int32_t(bytes.size()));
    if (!bytes.empty()) memcpy(block.get(), bytes.data(), bytes.size());
    return std::make_unique<HEData>(std::move(block), int32_t(bytes.size()));
}

TEST(HEDataBlock, AdoptedBlockGivesTheDocumentACopyWouldGive) {
    for (int32_t n : {0, 1, 255, 256, 1000}) {
        SCOPED_TRACE(testing::Message() << n << " bytes");
        Bytes bytes = Sequence(n);
        auto adopted = Adopting(bytes);
        auto copied = MakeDocument(bytes);
        EXPECT_EQ(DocumentBytes(*adopted), bytes);
        EXPECT_EQ(SnapshotBytes(*adopted), bytes);
        EXPECT_EQ(adopted->spare, copied->spare);
        EXPECT_EQ(adopted->backupSpare, copied->backupSpare);
        EXPECT_EQ(adopted->spacing, copied->spacing);

        // Both grow alike, and Undo's snapshot survives the growth.
        Bytes big(600, 0xAB);
        ASSERT_EQ(adopted->Insert(0, big.data(), 600), 0);
        ASSERT_EQ(copied->Insert(0, big.data(), 600), 0);
        EXPECT_EQ(DocumentBytes(*adopted), DocumentBytes(*copied));
        EXPECT_EQ(Capacity(*adopted), Capacity(*copied));
        EXPECT_EQ(BackupCapacity(*adopted), Capacity(*adopted));
        adopted->Rewind();
        EXPECT_EQ(DocumentBytes(*adopted), bytes);
    }
}

TEST(HEDataBlock, AdoptingABlockAllocatesNothing) {
    Bytes bytes = Sequence(10);
    HEData::Block block = HEData::NewBlock(10);
    memcpy(block.get(), bytes.data(), 10);
    AllocationFailure failure(0);
    HEData doc(std::move(block), 10);
    EXPECT_EQ(DocumentBytes(doc), bytes);
    EXPECT_EQ(SnapshotBytes(doc), bytes);
    // A block that could not be had is refused, unless nothing is to go in it.
    EXPECT_EQ(HEData::NewBlock(10), nullptr);
    EXPECT_THROW({ HEData none(HEData::Block(), 10); }, std::bad_alloc);
}

}  // namespace
