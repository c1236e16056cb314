/*
 * Helpers for the document tests: they build an HEData from bytes or text, copy out its contents
 * or snapshot for comparison, add up capacities and make allocations fail on demand.
 */
#pragma once

#include <HEData.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline std::unique_ptr<HEData> MakeDocument(const Bytes& bytes) {
    return std::make_unique<HEData>(bytes.data(), static_cast<int32_t>(bytes.size()));
}

inline std::unique_ptr<HEData> MakeDocument(const std::string& text) {
    return MakeDocument(Bytes(text.begin(), text.end()));
}

inline Bytes DocumentBytes(const HEData& doc) { return Bytes(doc.data, doc.data + doc.length); }

inline Bytes SnapshotBytes(const HEData& doc) {
    Bytes bytes(size_t(doc.backupLength));
    doc.GetSnapshot(bytes.data());
    return bytes;
}

// Bytes in use plus spare ones; an empty new document gives 0 + 256.
inline int64_t Capacity(const HEData& doc) { return int64_t(doc.length) + doc.spare; }

inline int64_t BackupCapacity(const HEData& doc) { return int64_t(doc.backupLength) + doc.backupSpare; }

// While alive, lets `succeeding` block allocations through and makes every
// later one fail, as if memory ran out part-way through an operation.
class AllocationFailure {
public:
    explicit AllocationFailure(int succeeding = 0) {
        remaining = succeeding;
        // With succeeding 1, the first call sees 1 and passes, the second sees 0 and fails.
        HEData::failAllocation = [](int64_t) { return remaining-- <= 0; };
    }
    ~AllocationFailure() { HEData::failAllocation = nullptr; }
    AllocationFailure(const AllocationFailure&) = delete;
    AllocationFailure& operator=(const AllocationFailure&) = delete;

private:
    // Static because the captureless lambda must reach it, so two instances must not overlap.
    static inline int remaining = 0;
};
