// The size rule for a file's store, on both sides of each bound, with sparse
// files one byte apart: one block, pieces read into memory, pieces read on
// demand.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <FileSource.h>
#include <HEDataStore.h>
#include <PieceStore.h>

#include "DocumentOpen.h"
#include "EditorTestSupport.h"

namespace {

using apptest::ScratchDir;

// The three ways a file's bytes can be held. KindOf derives them from the store itself, so the
// test compares what Open made with the kind each row expects.
enum class Kind { OneBlock, PiecesInMemory, PiecesOnDemand };

const char* Name(Kind k) {
    return k == Kind::OneBlock ? "one block" : k == Kind::PiecesInMemory ? "pieces in memory" : "pieces on demand";
}

// A PieceStore that has a file reads from it on demand; one without a file counts as in memory. A
// store of neither type also falls through to PiecesInMemory, so a new kind of store needs its own
// case here.
Kind KindOf(const Store& store) {
    if (dynamic_cast<const HEDataStore*>(&store) != nullptr) return Kind::OneBlock;
    auto* pieces = dynamic_cast<const PieceStore*>(&store);
    return pieces != nullptr && pieces->File() != nullptr ? Kind::PiecesOnDemand : Kind::PiecesInMemory;
}

TEST(DocumentOpen, SizeRuleOnBothSidesOfEachBound) {
    ScratchDir dir;
    struct Row {
        int64 size;
        Kind kind;
    } rows[] = {
        {0, Kind::OneBlock},
        {DocumentOpen::kLargestInOneBlock, Kind::OneBlock},
        {DocumentOpen::kLargestInOneBlock + 1, Kind::PiecesInMemory},
        {DocumentOpen::kLargestInMemory, Kind::PiecesInMemory},
        {DocumentOpen::kLargestInMemory + 1, Kind::PiecesOnDemand},
        {int64(8) << 30, Kind::PiecesOnDemand},
        {int64(1) << 40, Kind::PiecesOnDemand},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        std::string path = dir.Path("sparse.bin");
        // The rows share one path. O_TRUNC drops what the previous row left, and that row's store
        // is already gone, as it lives inside the loop body.
        int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // Its last byte marks the end, so that the whole length is read.
        if (ftruncate(fd, off_t(row.size)) != 0) {
            // GTEST_SKIP returns from the whole test, so the descriptor is closed first and the
            // later rows do not run.
            close(fd);
            GTEST_SKIP() << "the file system holds no file of " << row.size << " bytes";
        }
        // An empty file has no last byte: row.size - 1 would be offset -1.
        if (row.size > 0) {
            ASSERT_EQ(pwrite(fd, "E", 1, off_t(row.size - 1)), 1);
        }
        close(fd);
        std::unique_ptr<Store> store;
        ASSERT_EQ(DocumentOpen::Open(entry_ref(dir.root, "sparse.bin"), &store), B_OK);
        EXPECT_EQ(KindOf(*store), row.kind) << Name(KindOf(*store)) << ", not " << Name(row.kind);
        EXPECT_EQ(store->Length(), row.size);
        if (row.size > 0) {
            unsigned char last = 0;
            EXPECT_EQ(store->Read(row.size - 1, 1, &last), 0);
            EXPECT_EQ(last, 'E');
        }
    }
}

}  // namespace
