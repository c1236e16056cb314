#pragma once

#include <memory>

#include "HEData.h"
#include "Store.h"

// The document in one block of memory, as HEData keeps it: the reference
// store, used for documents that fit its 32-bit counts.
class HEDataStore : public Store {
public:
    explicit HEDataStore(std::unique_ptr<HEData> data);
    ~HEDataStore() override;

    int64_t Length() const override { return data->length; }
    int64_t MaxLength() const override { return HEData::kMaxLength; }
    int Read(int64_t pos, int64_t count, unsigned char* out) const override;
    const unsigned char* Run(int64_t pos, int64_t* count) const override;
    int Insert(int64_t pos, const unsigned char* bytes, int64_t count) override;
    int Delete(int64_t pos, int64_t count) override;
    int Overwrite(int64_t pos, unsigned char byte) override;
    int Reserve(int64_t count) override;
    int64_t InsertHex(int64_t pos, const char* text) override;
    int64_t InsertHex(int64_t pos, const char* text, size_t size) override;
    void Checkpoint() override { data->MakeBackup(); }
    void Rewind() override { data->Rewind(); }
    std::unique_ptr<Store> MoveToPieces() override;
    int PrepareReplaceAll(const Replacement& r, int64_t limit, int64_t* count) override;
    int ScanReplaceAll(const Replacement& r, int64_t limit, int64_t* count,
                       const std::function<bool(int64_t)>& progress) override;
    int MakeRoomForReplaceAll(const Replacement& r, int64_t limit, int64_t* count) override;
    void ReplaceAllButLast(const Replacement& r, int64_t count, const std::function<void(int64_t)>& each) override;

    // The block itself, for a store that takes it over.
    HEData& Data() { return *data; }
    const HEData& Data() const { return *data; }

private:
    // Whether [pos, pos + count) lies within 0..limit.
    static bool Within(int64_t pos, int64_t count, int64_t limit) {
        return pos >= 0 && count >= 0 && pos <= limit && count <= limit - pos;
    }

    // How often a scan reports its progress, in bytes of the document.
    static constexpr int32_t kScanReportStep = 1 << 20;

    std::unique_ptr<HEData> data;
    // The start positions of the occurrences for a growing Replace All, one
    // bit each: an eighth of a byte per document byte, whatever the count.
    struct Occurrences;
    std::unique_ptr<Occurrences> occurrences;
};
