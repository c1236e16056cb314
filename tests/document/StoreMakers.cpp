#include "StoreMakers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <FileSource.h>
#include <HEData.h>
#include <HEDataStore.h>
#include <PieceStore.h>

namespace {

// The bytes as a file read on demand: written to an unlinked temporary.
std::unique_ptr<Store> OnDemand(const std::vector<unsigned char>& bytes) {
    char path[] = "/tmp/tw-store-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return nullptr;
    unlink(path);
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<PieceStore>(std::make_unique<FileSource>(fd, int64_t(bytes.size())));
}

}  // namespace

std::vector<StoreMaker> AllStores() {
    return {
        {"HEData",
         [](const std::vector<unsigned char>& bytes) -> std::unique_ptr<Store> {
             return std::make_unique<HEDataStore>(std::make_unique<HEData>(bytes.data(), int32_t(bytes.size())));
         }},
        {"PiecesInMemory",
         [](const std::vector<unsigned char>& bytes) -> std::unique_ptr<Store> {
             auto* block = static_cast<unsigned char*>(malloc(bytes.size() + 1));
             if (!bytes.empty()) memcpy(block, bytes.data(), bytes.size());
             return std::make_unique<PieceStore>(block, int64_t(bytes.size()));
         }},
        {"PiecesOnDemand", OnDemand},
        // An HEData document taken over after edits: the checkpoint it had
        // must survive (checked by the suite's Rewind right after).
        {"PiecesFromHEData",
         [](const std::vector<unsigned char>& bytes) -> std::unique_ptr<Store> {
             HEData data(bytes.data(), int32_t(bytes.size()));
             return std::make_unique<PieceStore>(data);
         }},
    };
}
