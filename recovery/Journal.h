// The recovery journal of one window: every change the user makes is
// appended as a record, and a thread of the journal's own writes and flushes
// them (fdatasync) in groups, at most kGroupDelay after a change, so the
// window never waits on the disk. The file is made with the first change
// after the journal starts or restarts (under a building name until its
// first changes are flushed, so a flush soon after, as a save makes, waits
// only for those), and held locked (flock) while this program runs, which
// tells a running program's journals from those left by one that stopped.
//
// A journal that cannot be written (no folder, disk full, read-only) stops:
// its file is removed, onFailure is called once, and later changes are not
// recorded; the window goes on without it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Document.h"
#include "FileStamp.h"
#include "JournalFormat.h"

class Journal : public Document::Observer {
public:
    static constexpr std::chrono::milliseconds kGroupDelay{200};
    static constexpr std::chrono::seconds kLookFor{10};
    using FailureHandler = std::function<void(const std::string& reason)>;

    // Journals go into `folder` (made when the first is). `base`: the
    // document the changes start from. onFailure runs on the journal's
    // thread.
    Journal(std::string folder, const FileStamp& base, FailureHandler onFailure);
    // Writes and flushes what is queued; the file stays, for a journal not
    // removed is one whose changes were not saved.
    ~Journal() override;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // The changes, as the document makes them.
    void Insert(int64_t position, const unsigned char* bytes, int64_t count);
    void Delete(int64_t position, int64_t count);
    void Overwrite(int64_t position, unsigned char byte);
    void Checkpoint();
    void Rewind();
    void ReplaceAll(const unsigned char* pattern, int64_t n, const unsigned char* replacement, int64_t m,
                    int64_t occurrences);
    void Revert(const FileStamp& stamp);

    // As the document's observer.
    void Inserted(int64_t pos, const unsigned char* bytes, int64_t count) override { Insert(pos, bytes, count); }
    void Deleted(int64_t pos, int64_t count) override { Delete(pos, count); }
    void Overwritten(int64_t pos, unsigned char byte) override { Overwrite(pos, byte); }
    void CheckpointTaken() override { Checkpoint(); }
    void Rewound() override { Rewind(); }
    void ReplacedAllButLast(const Store::Replacement& r, int64_t count) override {
        ReplaceAll(r.find, r.n, r.with, r.m, count);
    }

    // Returns once everything recorded so far is on disk (or the journal failed).
    void Flush();
    // Has the writer start on that now, without waiting: a Flush soon after
    // then waits less.
    void StartFlush();
    // The document is now `base` (saved or reverted): the file goes, and the
    // next change starts a new one.
    void Restart(const FileStamp& base);
    // The changes are dropped: the file goes.
    void Remove();
    // Goes on with a journal left by a stopped program: `fd`, open and
    // locked, is taken over; what follows its first `goodSize` bytes (a
    // torn record) is cut off. Only before anything is recorded.
    bool Continue(int fd, const std::string& path, int64_t goodSize, const FileStamp& base);

    bool Failed() const;
    // The file now written; empty before the first change.
    std::string Path() const;

private:
    template <typename Encode>
    void Record(Encode encode);
    // Typing coalesced: a small insertion is held until the next change,
    // which may extend it (the next byte typed) or complete a byte of it
    // (the second digit), so that a typed byte costs one record.
    bool MergeIntoTail(int64_t position, const unsigned char* bytes, int64_t count, bool overwrite);
    void EncodeTail();
    void Run();
    // Makes the file with its header, flushed, under a name that says no
    // change is in it yet; -1 and a reason on failure.
    int Create(const FileStamp& header, std::string* made, std::string* reason);
    // Gives the file made by Create its journal's name once its first
    // changes are flushed, and flushes the folder; false and a reason on
    // failure.
    bool Name(const std::string& building, std::string* final, std::string* reason);
    void Fail(const std::string& reason);

    const std::string folder;
    const FailureHandler onFailure;

    mutable std::mutex mutex;
    std::condition_variable wake;      // the writer: something to do
    std::condition_variable done;      // Flush: a group is on disk
    std::vector<std::string> pending;  // frame bodies not yet written, the last one open
    bool tailHeld = false;             // an insertion not yet encoded
    int64_t tailPosition = 0;
    std::string tailBytes;
    JournalFormat::Mark mark;  // where the records encoded so far leave the format's mark
    std::chrono::steady_clock::time_point firstPending;
    uint64_t queued = 0, synced = 0;  // records appended and flushed, counted
    uint64_t generation = 0;          // a new file for each; Restart and Remove move it on
    FileStamp base;
    std::string path;    // the current file, empty when none
    bool named = false;  // it has its journal's name (else it holds no change yet)
    bool flushWanted = false;
    // The writer wakes by itself each kGroupDelay for kLookFor after it last
    // wrote, and a change then need not wake it.
    bool writerLooking = false;
    bool stopping = false;
    bool failed = false;

    // The writer's alone.
    int fd = -1;
    uint64_t fdGeneration = 0;

    std::thread writer;
};
