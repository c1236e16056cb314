// The journal as a program would leave it: changes recorded, the file read
// back as a later start finds it, replayed on the document it began from and
// compared with the document itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <HEData.h>

#include "Journal.h"
#include "JournalFormat.h"
#include "JournalReplay.h"
#include "OrphanJournal.h"
#include "RecoveryFolder.h"

namespace {

using JournalFormat::ReadStatus;

// Each test gets its own temporary directory, removed when the test's scope ends, so a claim of
// every orphan in the folder finds only journals that this test made.
class Scratch {
public:
    Scratch() {
        // mkdtemp writes the chosen name over the X's in place, so it needs a buffer it may
        // change. It creates this top directory only.
        std::string pattern = std::filesystem::temp_directory_path().string() + "/tw-journal-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) root = pattern;
    }
    ~Scratch() {
        // The error_code overload keeps remove_all from throwing, since an exception leaving a
        // destructor would end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // Only names the folder. Nothing in Scratch creates these nested levels, so the tests also
    // rely on the journal making them.
    std::string Folder() const { return root + "/state/tarnwicket/recovery"; }
    std::string Write(const std::string& leaf, const std::string& content) const {
        std::string path = root + "/" + leaf;
        // The stream is a temporary, so it is flushed and closed at the end of this statement, and
        // the content is on disk before a stamp is taken from the path. An existing file is
        // truncated, which lets a test rewrite it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        return path;
    }
    std::string root;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Copies by length, not up to a terminator, so zero bytes inside the document are kept and later
// edits do not touch the result.
std::string Bytes(const HEData& d) { return std::string(reinterpret_cast<const char*>(d.data), size_t(d.length)); }

// The document and its journal changed together, as the data pane does.
struct Edited {
    HEData document;
    Journal journal;
    // The stamp must describe the same content the document starts with. Sizes are narrowed to 32
    // bits for HEData, so content has to stay below 2 GiB. The null last argument leaves out the
    // callback for write failures.
    Edited(const std::string& content, const FileStamp& stamp, const std::string& folder)
        : document(reinterpret_cast<const unsigned char*>(content.data()), int32_t(content.size())),
          journal(folder, stamp, nullptr) {}

    // The document goes first. A failed ASSERT returns from this method at once, so the journal
    // never records a change the document refused. It returns from this method only: the caller's
    // steps go on, with the test marked as failed.
    void Insert(int32_t at, const std::string& bytes) {
        auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        ASSERT_EQ(document.Insert(at, p, int32_t(bytes.size())), 0);
        journal.Insert(at, p, int64_t(bytes.size()));
    }
    void Delete(int32_t at, int32_t n) {
        ASSERT_EQ(document.Delete(at, n), 0);
        journal.Delete(at, n);
    }
    void Overwrite(int32_t at, unsigned char b) {
        // The byte is stored straight into the document's buffer, past HEData's own methods, so
        // SaveFrom has to run first, while the old byte is still there.
        ASSERT_EQ(document.SaveFrom(at), 0);
        document.data[at] = b;
        journal.Overwrite(at, b);
    }
    void Checkpoint() {
        document.MakeBackup();
        journal.Checkpoint();
    }
    // Both sides go back on their own and only the results are compared, so the journal has to
    // agree with the document in odd cases too, such as a second Rewind with no new Checkpoint in
    // between.
    void Rewind() {
        document.Rewind();
        journal.Rewind();
    }
    // What a Replace All does: the store replaces all occurrences but the
    // last (keeping nothing for Undo), then the pane takes a checkpoint and
    // replaces the last one.
    void ReplaceAll(const std::string& find, const std::string& replace) {
        std::string now = Bytes(document);
        std::vector<size_t> at;
        // The search resumes behind each match, so matches never overlap: "aa" in "aaa" counts
        // once. An empty pattern finds nothing and the method returns without touching either
        // side.
        for (size_t p = now.find(find); !find.empty() && p != std::string::npos; p = now.find(find, p + find.size()))
            at.push_back(p);
        if (at.empty()) return;
        std::string result;
        size_t read = 0;
        // Stops one short of the end. The last occurrence is copied unchanged by the substr after
        // the loop and replaced later by Delete and Insert.
        for (size_t k = 0; k + 1 < at.size(); k++) {
            result += now.substr(read, at[k] - read) + replace;
            read = at[k] + find.size();
        }
        result += now.substr(read);
        document.SetData(reinterpret_cast<const unsigned char*>(result.data()), int32_t(result.size()));
        // The journal is given the pattern, the replacement and the count instead of the new
        // bytes. The count includes the last occurrence, although this step leaves that one as it
        // was.
        journal.ReplaceAll(reinterpret_cast<const unsigned char*>(find.data()), int64_t(find.size()),
                           reinterpret_cast<const unsigned char*>(replace.data()), int64_t(replace.size()),
                           int64_t(at.size()));
        // Moves the last match by what the earlier replacements added or removed. With "la"
        // replaced by nothing in "lalala", matches are at 0, 2 and 4, so last is 4 + 2 * (0 - 2) =
        // 0. The unsigned difference wraps when the text shrinks, but the sum wraps back to the
        // right value.
        int32_t last = int32_t(at.back() + (at.size() - 1) * (replace.size() - find.size()));
        Checkpoint();
        Delete(last, int32_t(find.size()));
        // With an empty replacement, the Delete alone finishes the job.
        if (!replace.empty()) Insert(last, replace);
    }
};

// The replay's result made from `base` by its edits, as a document that
// holds the base is brought to it; "(refused)" when they do not fit it.
std::string ByEdits(const JournalReplay& replay, std::string base) {
    std::vector<JournalReplay::Edit> edits;
    if (!replay.EditsFrom(int64_t(base.size()), &edits)) return "(refused)";
    // The edits are applied in the order given, and each position counts in the string as the
    // edits before it have left it.
    for (const JournalReplay::Edit& e : edits) {
        base.erase(size_t(e.at), size_t(e.removed));
        base.insert(size_t(e.at), reinterpret_cast<const char*>(e.bytes), size_t(e.inserted));
    }
    return base;
}

// Replays the only orphan of the folder on `base`.
struct Replayed {
    // Both results start as Damaged, so a replay that stops early fails the caller's comparisons
    // instead of passing by default.
    ReadStatus status = ReadStatus::Damaged;
    JournalReplay::Result result = JournalReplay::Result::Damaged;
    std::string bytes;
    std::string byEdits;
};

// The journal's writer must be gone before this is called, since a live journal cannot be claimed.
// The result is built twice, by copying the replay out and by making its edits on the base, so the
// caller can check both ways.
Replayed ReplayFolder(const std::string& folder, const std::string& base) {
    auto orphans = OrphanJournal::ClaimAll(folder);
    EXPECT_EQ(orphans.size(), 1u);
    Replayed r;
    // With no orphan or several, the status is Damaged and the function returns below, so
    // orphans[0] is never read from an empty list.
    r.status = orphans.size() == 1 ? orphans[0]->Contents().status : ReadStatus::Damaged;
    if (r.status != ReadStatus::Ok) return r;
    JournalReplay replay(reinterpret_cast<const unsigned char*>(base.data()), int64_t(base.size()));
    r.result = replay.ApplyAll(orphans[0]->Contents().records);
    // CopyTo is given no size, so the buffer must already have the replay's final length, which is
    // known only after ApplyAll.
    r.bytes.resize(size_t(replay.Length()));
    replay.CopyTo(reinterpret_cast<unsigned char*>(r.bytes.data()));
    r.byEdits = ByEdits(replay, base);
    return r;
}

// Each row edits the document and its journal together, then the journal alone is replayed on the
// original content. To cover another kind of change, add a row. No row calls Flush, so the test
// also relies on the journal writing out pending changes when it is destroyed.
TEST(Journal, EveryKindOfChangeReplaysToTheDocument) {
    struct Row {
        const char* name;
        std::function<void(Edited&)> edit;
    } rows[] = {
        {"typed pairs at start and end",
         [](Edited& e) {
             // A typed hex pair is two changes: the first digit inserts a byte with that digit in
             // its high half (0x40), the second overwrites it with the full value (0x41).
             e.Insert(0, "\x40");
             e.Overwrite(0, 0x41);
             e.Insert(int32_t(e.document.length), "\x70");
             e.Overwrite(e.document.length - 1, 0x7F);
         }},
        {"delete ranges",
         [](Edited& e) {
             e.Delete(2, 3);
             e.Delete(0, 1);
             e.Delete(e.document.length - 1, 1);
         }},
        {"overwrite bytes of the file",
         [](Edited& e) {
             e.Overwrite(3, 0xEE);
             e.Checkpoint();
             // Changes the same byte again, now behind a checkpoint, and then its neighbour, so
             // the journal meets a byte that was already replaced as well as one still from the
             // file.
             e.Overwrite(3, 0xDD);
             e.Overwrite(4, 0xCC);
         }},
        {"paste over a selection then undo",
         [](Edited& e) {
             e.Checkpoint();
             e.Delete(1, 4);
             e.Insert(1, std::string(1000, '\x5A'));
             // Lands inside the 1000 pasted bytes, which splits the paste before the Rewind has to
             // take it all back.
             e.Insert(500, "typed");
             e.Rewind();
         }},
        {"undo after undo, and after typing on",
         [](Edited& e) {
             e.Insert(2, "ab");
             e.Checkpoint();
             e.Delete(0, 3);
             e.Rewind();
             e.Overwrite(2, 'x');
             e.Insert(3, "y");
             e.Rewind();
         }},
        {"replace",
         [](Edited& e) {
             e.Checkpoint();
             e.Delete(4, 2);
             e.Insert(4, "REPLACED");
         }},
        {"replace all, growing, then undo",
         [](Edited& e) {
             // The content has six "l", at 2, 3, 10, 15, 16 and 18. Five are replaced first, so
             // the last is then found at 18 + 5 = 23. The Checkpoint comes after those five, so it
             // is the one the later Rewind meets.
             e.ReplaceAll("l", "LL");
             e.Insert(0, "x");
             e.Rewind();
         }},
        {"replace all, shrinking, on typed bytes",
         [](Edited& e) {
             e.Insert(0, "lalala");
             e.ReplaceAll("la", "");
         }},
        {"everything deleted, then typed",
         [](Edited& e) {
             e.Checkpoint();
             e.Delete(0, e.document.length);
             e.Insert(0, "\x12");
             e.Overwrite(0, 0x34);
         }},
    };
    for (const Row& row : rows) {
        // A new folder for each row keeps the journals of earlier rows from being claimed with
        // this one.
        Scratch scratch;
        std::string content = "hello, world: all lines";
        std::string path = scratch.Write("doc", content);
        std::string expected;
        {
            // The inner scope destroys the journal before the replay, which gives up its lock and
            // lets ReplayFolder claim the file. The expected bytes are copied out before the
            // document goes with it.
            Edited e(
                content,
                FileStamp::Of(path, reinterpret_cast<const unsigned char*>(content.data()), int64_t(content.size())),
                scratch.Folder());
            row.edit(e);
            expected = Bytes(e.document);
        }
        Replayed r = ReplayFolder(scratch.Folder(), content);
        EXPECT_EQ(r.status, ReadStatus::Ok) << row.name;
        EXPECT_EQ(r.result, JournalReplay::Result::Applied) << row.name;
        EXPECT_EQ(r.bytes, expected) << row.name;
        EXPECT_EQ(r.byEdits, expected) << row.name << ": made on the base";
    }
}

// A random mix over a document of many pieces, against the document itself,
// with the journal cut everywhere: each cut replays to exactly the state
// after the last whole frame.
TEST(Journal, CutAnywhereReplaysToTheLastWholeRecord) {
    Scratch scratch;
    std::string content(3000, '\0');
    // As 7 is odd, the values run through all 256 bytes before they repeat, so a byte moved by
    // fewer than 256 places shows up as a difference.
    for (size_t i = 0; i < content.size(); i++)
        content[i] = char(i * 7);
    std::string path = scratch.Write("doc", content);
    std::vector<std::string> states;  // after each step
    // A fixed seed makes the generator give the same numbers on every run, so a failure can be
    // repeated.
    std::mt19937 random(20270102);
    {
        Edited e(content,
                 FileStamp::Of(path, reinterpret_cast<const unsigned char*>(content.data()), int64_t(content.size())),
                 scratch.Folder());
        for (int step = 0; step < 300; step++) {
            // Read anew at each step, because the ranges below depend on the length the previous
            // step left.
            int32_t n = e.document.length;
            switch (random() % 7) {
            case 0:
                // The n + 1 allows an insert at the very end and keeps the modulus above zero when
                // the document is empty.
                e.Insert(int32_t(random() % uint32_t(n + 1)), std::string(1 + random() % 20, char(random())));
                break;
            case 1:
                if (n > 0) {
                    int32_t at = int32_t(random() % uint32_t(n));
                    // Deletes 1 to 40 bytes, but never past the end: with n = 10 and at = 8 the
                    // modulus is 2, so one or two bytes go.
                    e.Delete(at, int32_t(1 + random() % uint32_t(std::min(40, n - at))));
                }
                break;
            case 2:
                if (n > 0) e.Overwrite(int32_t(random() % uint32_t(n)), uint8_t(random()));
                break;
            case 3:
                e.Checkpoint();
                break;
            case 4:
                if (random() % 4 == 0) e.Rewind();
                break;
            case 5:
                // Runs in about one of 56 steps. The pattern is a multiple of 7 from 0 to 105, and
                // each of those values occurs several times in the starting content.
                if (random() % 8 == 0) e.ReplaceAll(std::string(1, char(random() % 16 * 7)), "R!");
                break;
            case 6: {
                // Pairs typed at human speed, a frame a digit: the short
                // records that go on from the last one.
                int32_t at = int32_t(random() % uint32_t(n + 1));
                // Each round inserts one byte, so the advanced position is still inside the
                // document or at its end.
                for (int k = 0; k < 3; k++, at++) {
                    unsigned char b = uint8_t(random());
                    e.Insert(at, std::string(1, char(b & 0xF0)));
                    e.journal.Flush();
                    e.Overwrite(at, b);
                    e.journal.Flush();
                }
                break;
            }
            }
            if (step % 3 == 0) e.journal.Flush();  // a frame every few changes
            states.push_back(Bytes(e.document));
        }
    }
    auto orphans = OrphanJournal::ClaimAll(scratch.Folder());
    ASSERT_EQ(orphans.size(), 1u);
    std::string file = ReadFile(orphans[0]->Path());
    // The claim is dropped here; everything below works on the copy in `file`.
    orphans.clear();
    auto whole = JournalFormat::Read(reinterpret_cast<const unsigned char*>(file.data()), file.size());
    ASSERT_EQ(whole.status, ReadStatus::Ok);
    // A journal closed in the normal way has to end on a whole frame.
    ASSERT_FALSE(whole.tornTail);

    int checked = 0;
    // The step varies from 1 to 37, so cuts fall at many different places within frames: after a
    // cut at 100 comes 100 + 1 + 26 = 127. Shorter files than the preamble are left to the damage
    // test.
    for (size_t cut = JournalFormat::kPreambleSize; cut <= file.size(); cut += 1 + cut % 37) {
        auto c = JournalFormat::Read(reinterpret_cast<const unsigned char*>(file.data()), cut);
        // A cut that leaves nothing to replay yet is a valid outcome, so it is skipped and not
        // counted in `checked`.
        if (c.status == ReadStatus::Empty) continue;
        ASSERT_EQ(c.status, ReadStatus::Ok) << "cut at " << cut;
        // goodSize is where the last whole frame ends, so the tail is torn exactly when the cut
        // leaves bytes behind that point.
        EXPECT_EQ(c.tornTail, c.goodSize != cut) << "cut at " << cut;
        JournalReplay replay(reinterpret_cast<const unsigned char*>(content.data()), int64_t(content.size()));
        ASSERT_EQ(replay.ApplyAll(c.records), JournalReplay::Result::Applied) << "cut at " << cut;
        // The same records fully replayed give the same bytes as replaying
        // the whole journal's first records.
        JournalReplay again(reinterpret_cast<const unsigned char*>(content.data()), int64_t(content.size()));
        std::vector<JournalFormat::Record> first(whole.records.begin(),
                                                 whole.records.begin() + ptrdiff_t(c.records.size()));
        ASSERT_EQ(again.ApplyAll(first), JournalReplay::Result::Applied);
        std::string a(size_t(replay.Length()), '\0'), b(size_t(again.Length()), '\0');
        replay.CopyTo(reinterpret_cast<unsigned char*>(a.data()));
        again.CopyTo(reinterpret_cast<unsigned char*>(b.data()));
        ASSERT_EQ(a, b) << "cut at " << cut;
        ASSERT_EQ(ByEdits(replay, content), a) << "made on the base, cut at " << cut;
        checked++;
    }
    // Without this, a reader that called every cut Empty would skip all the checks above and still
    // pass.
    EXPECT_GT(checked, 100);
    // And the whole journal gives the document's last state.
    JournalReplay replay(reinterpret_cast<const unsigned char*>(content.data()), int64_t(content.size()));
    ASSERT_EQ(replay.ApplyAll(whole.records), JournalReplay::Result::Applied);
    std::string last(size_t(replay.Length()), '\0');
    replay.CopyTo(reinterpret_cast<unsigned char*>(last.data()));
    EXPECT_EQ(last, states.back());
}

// Tells a damaged journal from one whose writing was merely interrupted: a bad frame with good
// ones behind it refuses the whole file, while a bad or partial last frame costs only itself. Each
// row damages a fresh copy of one good file.
TEST(Journal, DamageIsRefusedWhole) {
    Scratch scratch;
    std::string content = "0123456789";
    std::string path = scratch.Write("doc", content);
    {
        Edited e(content,
                 FileStamp::Of(path, reinterpret_cast<const unsigned char*>(content.data()), int64_t(content.size())),
                 scratch.Folder());
        // One frame each.
        for (const char* text : {"first", "second", "third"}) {
            e.Insert(0, text);
            e.journal.Flush();
        }
    }
    auto orphans = OrphanJournal::ClaimAll(scratch.Folder());
    ASSERT_EQ(orphans.size(), 1u);
    std::string file = ReadFile(orphans[0]->Path());
    orphans.clear();
    auto read = [&](const std::string& bytes) {
        return JournalFormat::Read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    };
    ASSERT_EQ(read(file).records.size(), 3u);
    // Inserted text stands in the file as it is, so searching for it finds a byte inside that
    // record's frame. Flipping a bit there leaves the framing alone and breaks only the checksum.
    size_t second = file.find("second");
    size_t third = file.find("third");
    struct Row {
        const char* name;
        std::function<void(std::string&)> damage;
        ReadStatus status;
        size_t records;
    } rows[] = {
        {"a wrong checksum in the middle", [&](std::string& f) { f[second] ^= 1; }, ReadStatus::Damaged, 0},
        {"a wrong checksum in the last frame", [&](std::string& f) { f[third] ^= 1; }, ReadStatus::Ok, 2},
        {"the last frame cut short", [&](std::string& f) { f.resize(third + 2); }, ReadStatus::Ok, 2},
        {"zeros after the last frame", [&](std::string& f) { f += std::string(4096, '\0'); }, ReadStatus::Ok, 3},
        {"the previous version", [&](std::string& f) { f[4] = 1; }, ReadStatus::OtherVersion, 0},
        {"not a journal", [&](std::string& f) { f[0] = 'X'; }, ReadStatus::NotAJournal, 0},
        {"only the start of the magic", [&](std::string& f) { f.resize(3); }, ReadStatus::Empty, 0},
    };
    for (const Row& row : rows) {
        std::string damaged = file;
        row.damage(damaged);
        auto c = read(damaged);
        EXPECT_EQ(c.status, row.status) << row.name;
        // The number of records is compared only where the status is Ok; the 0 in the other rows
        // is not checked.
        if (row.status == ReadStatus::Ok) {
            EXPECT_EQ(c.records.size(), row.records) << row.name;
        }
    }
    // A record that does not fit the document is refused by the replay.
    auto c = read(file);
    JournalReplay shortBase(reinterpret_cast<const unsigned char*>("x"), 1);
    JournalFormat::Record beyond = c.records[0];
    // The base has one byte, so an insert fits at 0 or 1 only. At 2 the record is refused although
    // its bytes were read from a good journal.
    beyond.position = 2;
    EXPECT_EQ(shortBase.Apply(beyond), JournalReplay::Result::Damaged);
}

TEST(Journal, ChangedFileIsToldAndOnlyWholeContentRecovers) {
    Scratch scratch;
    std::string content = "the file as it was read";
    std::string path = scratch.Write("doc", content);
    FileStamp stamp =
        FileStamp::Of(path, reinterpret_cast<const unsigned char*>(content.data()), int64_t(content.size()));
    FileStamp now;
    ASSERT_TRUE(FileStamp::OfFile(path, &now));
    EXPECT_EQ(now, stamp);
    // Same size, same times put back: only the samples tell.
    struct stat before;
    stat(path.c_str(), &before);
    // The new text has the same 23 bytes in capitals, so the size cannot give the change away.
    scratch.Write("doc", "THE FILE AS IT WAS READ");
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    utimensat(AT_FDCWD, path.c_str(), times, 0);
    ASSERT_TRUE(FileStamp::OfFile(path, &now));
    EXPECT_NE(now, stamp);
    // Shows that the modification time really was put back, so the inequality above comes from the
    // content.
    EXPECT_EQ(now.modifiedNanoseconds, stamp.modifiedNanoseconds);

    // Without the base, a journal whose result holds a byte of it cannot
    // be replayed; one that replaced everything can.
    struct Row {
        const char* name;
        std::vector<std::pair<int64_t, std::string>> inserts;
        bool deleteAllFirst;
        bool needsBase;
    } rows[] = {
        {"typed into the file", {{3, "ab"}}, false, true},
        {"all replaced by a paste", {{0, "pasted"}}, true, false},
    };
    for (const Row& row : rows) {
        // The length is given without the bytes, which is enough to place edits and to see whether
        // any base byte is left in the result.
        JournalReplay replay(nullptr, int64_t(content.size()));
        if (row.deleteAllFirst) {
            JournalFormat::Record del;
            del.kind = JournalFormat::Kind::Delete;
            // The position keeps its default, as a delete of the full length can fit only at 0.
            del.count = int64_t(content.size());
            ASSERT_EQ(replay.Apply(del), JournalReplay::Result::Applied);
        }
        for (auto& [at, bytes] : row.inserts) {
            JournalFormat::Record ins;
            ins.kind = JournalFormat::Kind::Insert;
            ins.position = at;
            ins.bytes = reinterpret_cast<const unsigned char*>(bytes.data());
            ins.size = int64_t(bytes.size());
            ASSERT_EQ(replay.Apply(ins), JournalReplay::Result::Applied);
        }
        EXPECT_EQ(replay.NeedsBase(), row.needsBase) << row.name;
        // A Replace All has to search the document, so it serves as the probe: it must ask for the
        // base while a base byte remains, and must not once "pasted" is all there is.
        JournalFormat::Record all;
        all.kind = JournalFormat::Kind::ReplaceAll;
        all.pattern = reinterpret_cast<const unsigned char*>("a");
        all.patternSize = 1;
        all.count = 1;
        EXPECT_EQ(replay.Apply(all) == JournalReplay::Result::NeedsBase, row.needsBase) << row.name;
    }
}

// Replace All over a document far larger than memory (1 TiB here): the
// replay reads it only up to the last occurrence, copies none of it, and
// finds occurrences across pieces and across the blocks it reads in.
TEST(Journal, ReplaceAllOnAHugeDocumentReadsOnlyUpToItsLastOccurrence) {
    constexpr int64_t kSize = int64_t(1) << 40, kMiB = int64_t(1) << 20;
    // "ab" at every 4 KiB of the first MiB and across the MiB's end; zeros after.
    auto byteAt = [](int64_t at) -> char {
        if (at < kMiB && at % 4096 < 2) return at % 4096 == 0 ? 'a' : 'b';
        return at == kMiB ? 'a' : at == kMiB + 1 ? 'b' : '\0';
    };
    int64_t read = 0;
    JournalReplay replay(
        [&](int64_t at, int64_t count, unsigned char* out) {
            // Adds up every byte the replay asks for, which is checked against a limit at the end.
            read += count;
            for (int64_t i = 0; i < count; i++)
                out[i] = uint8_t(byteAt(at + i));
            return true;
        },
        kSize);
    // Holds only the first 2 MiB, which takes in every occurrence, as an ordinary string to
    // compare the replay with.
    std::string model(size_t(2 * kMiB), '\0');
    for (size_t i = 0; i < model.size(); i++)
        model[i] = byteAt(int64_t(i));
    // A "b" typed into the first "ab": an occurrence across two pieces.
    JournalFormat::Record typed;
    typed.kind = JournalFormat::Kind::Insert;
    typed.position = 1;
    typed.bytes = reinterpret_cast<const unsigned char*>("b");
    typed.size = 1;
    ASSERT_EQ(replay.Apply(typed), JournalReplay::Result::Applied);
    model.insert(1, "b");
    int64_t count = 0;
    // The count is worked out on the model because the record must state it exactly: 1 MiB / 4096
    // = 256 pairs and one more at the MiB's end. The typed "b" turns the first "ab" into "abb",
    // which is still one occurrence.
    for (size_t at = model.find("ab"); at != std::string::npos; at = model.find("ab", at + 2))
        count++;
    ASSERT_EQ(count, 257);
    JournalFormat::Record all;
    all.kind = JournalFormat::Kind::ReplaceAll;
    all.pattern = reinterpret_cast<const unsigned char*>("ab");
    all.patternSize = 2;
    all.bytes = reinterpret_cast<const unsigned char*>("XYZ");
    all.size = 3;
    all.count = count;
    ASSERT_EQ(replay.Apply(all), JournalReplay::Result::Applied);
    // Stops before the last occurrence, as the record itself does, and resumes 3 bytes on, behind
    // the "XYZ" just written.
    for (size_t at = model.find("ab"), k = 0; k + 1 < size_t(count); at = model.find("ab", at + 3), k++)
        model.replace(at, 2, "XYZ");

    // The typed byte adds 1, and each of the 256 replacements turns two bytes into three.
    EXPECT_EQ(replay.Length(), kSize + 1 + (count - 1));
    EXPECT_LE(read, 3 * kMiB) << "read past the last occurrence";
    // The first MiBs of the result, read through its runs.
    std::string result;
    replay.ForEachRun([&](const JournalReplay::Run& run) {
        // Runs are cut to what the model still needs, since the last one may reach to the end of
        // the 1 TiB. A run without bytes of its own comes from the base at baseOffset. Returning
        // false ends the walk once the model's length is reached.
        int64_t k = std::min(run.length, int64_t(model.size()) - int64_t(result.size()));
        size_t from = result.size();
        result.resize(from + size_t(k));
        for (int64_t i = 0; i < k; i++)
            result[from + size_t(i)] = run.bytes != nullptr ? char(run.bytes[i]) : byteAt(run.baseOffset + i);
        return result.size() < model.size();
    });
    EXPECT_TRUE(result == model);
    std::vector<JournalReplay::Edit> edits;
    ASSERT_TRUE(replay.EditsFrom(kSize, &edits));
    EXPECT_LE(edits.size(), size_t(2 * count + 2)) << "an edit for each occurrence, not for the bytes";
}

// A journal a running program holds is never claimed by another; once it
// stops (here: its writer is gone), it is.
TEST(Journal, ARunningProgramsJournalIsNotTaken) {
    Scratch scratch;
    auto live = std::make_unique<Journal>(scratch.Folder(), FileStamp::Untitled(), nullptr);
    live->Insert(0, reinterpret_cast<const unsigned char*>("abc"), 3);
    live->Flush();
    ASSERT_FALSE(live->Path().empty());

    // Another process, as a second instance would be.
    pid_t child = fork();
    // The child reports through its exit code and leaves by _exit, which runs no destructors;
    // otherwise its copy of `scratch` would delete the folder the parent is still using.
    if (child == 0) _exit(OrphanJournal::ClaimAll(scratch.Folder()).empty() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a live journal was claimed";
    // The process that holds the journal cannot claim it either.
    EXPECT_TRUE(OrphanJournal::ClaimAll(scratch.Folder()).empty());

    live.reset();  // the file stays, its lock goes
    auto orphans = OrphanJournal::ClaimAll(scratch.Folder());
    ASSERT_EQ(orphans.size(), 1u);
    // Claimed by one, not by the next.
    child = fork();
    // The parent still holds `orphans` here, so the second process must find nothing to claim.
    if (child == 0) _exit(OrphanJournal::ClaimAll(scratch.Folder()).empty() ? 0 : 1);
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a claimed journal was claimed again";
    int64_t net = 0;
    EXPECT_TRUE(orphans[0]->NetBytes(&net));
    EXPECT_EQ(net, 3);
}

// The file is made at the first change but named only once a change in it
// is flushed (a file under the building name is one whose maker stopped
// before that, and is not offered); a journal dropped before that leaves
// nothing at all.
TEST(Journal, NoChangeFlushedNothingOffered) {
    Scratch scratch;
    // With the error_code overload, a folder that does not exist yet gives an empty list instead
    // of an exception.
    auto names = [&] {
        std::vector<std::string> found;
        std::error_code error;
        for (auto& entry : std::filesystem::directory_iterator(scratch.Folder(), error))
            found.push_back(entry.path().filename().string());
        return found;
    };
    auto building = [](const std::vector<std::string>& made) {
        // rfind from position 0 matches only at the start of the name, so this asks whether the
        // single file still bears the building prefix.
        return made.size() == 1 && made[0].rfind(RecoveryFolder::kNewPrefix, 0) == 0;
    };
    {
        Journal journal(scratch.Folder(), FileStamp::Untitled(), nullptr);
        journal.Insert(0, reinterpret_cast<const unsigned char*>("abc"), 3);
        // Until the writer has made the file with its header (at once), and a
        // while more, still well before the group is due.
        auto headed = [&] {
            std::vector<std::string> made = names();
            std::error_code error;
            return made.size() == 1 && std::filesystem::file_size(scratch.Folder() + "/" + made[0], error) > 0;
        };
        // Polls for about two seconds at most, since the file is made by the journal's writer and
        // not by the Insert call itself.
        for (int i = 0; i < 2000 && !headed(); i++)
            usleep(1000);
        usleep(50000);
        EXPECT_TRUE(building(names())) << "no file, or one named before a change was in it";
        journal.Flush();
        std::vector<std::string> made = names();
        // Still one file after the flush: the building file took its final name and was not joined
        // by a second one.
        ASSERT_EQ(made.size(), 1u);
        EXPECT_FALSE(building(made));
        EXPECT_EQ(scratch.Folder() + "/" + made[0], journal.Path());
        journal.Remove();
    }
    EXPECT_TRUE(names().empty());

    for (int round = 0; round < 20; round++) {
        Journal journal(scratch.Folder(), FileStamp::Untitled(), nullptr);
        journal.Insert(0, reinterpret_cast<const unsigned char*>("a"), 1);
        // Odd rounds wait from 0.2 ms up to 3.8 ms and even rounds do not wait, so Remove meets
        // the writer before, during and after the making of the file.
        if (round % 2 == 1) usleep(200 * round);  // the writer at different points of making the file
        journal.Remove();
    }
    EXPECT_TRUE(names().empty()) << names().size() << " left";
}

TEST(Journal, SavedOrDroppedJournalsGoAndTheFolderIsPrivate) {
    Scratch scratch;
    Journal journal(scratch.Folder(), FileStamp::Untitled(), nullptr);
    journal.Insert(0, reinterpret_cast<const unsigned char*>("a"), 1);
    journal.Flush();
    std::string first = journal.Path();
    ASSERT_FALSE(first.empty());
    struct stat st;
    ASSERT_EQ(stat(first.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner
    // only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(scratch.Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Restart deletes the old file, and the next flushed change goes to a new one under another
    // name.
    journal.Restart(FileStamp::Untitled());
    EXPECT_NE(access(first.c_str(), F_OK), 0) << "a saved document's journal stays";
    journal.Insert(0, reinterpret_cast<const unsigned char*>("b"), 1);
    journal.Flush();
    std::string second = journal.Path();
    EXPECT_NE(second, first);
    journal.Remove();
    EXPECT_NE(access(second.c_str(), F_OK), 0);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Folder()));

    // A folder others may enter is closed; one of another user refused.
    chmod(scratch.Folder().c_str(), 0777);
    std::string reason;
    EXPECT_TRUE(RecoveryFolder::Make(scratch.Folder(), &reason)) << reason;
    ASSERT_EQ(stat(scratch.Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Only root can give a folder to another user, so this part is left out in an ordinary run.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(scratch.Folder().c_str(), 65534, 65534), 0);
        EXPECT_FALSE(RecoveryFolder::Make(scratch.Folder(), &reason));
    }
}

// The disk fills as the journal grows (a file size limit stands in for it):
// the failure is told once, the file goes, and recording stops quietly.
TEST(Journal, AJournalThatCannotBeWrittenIsToldOnceAndGoes) {
    Scratch scratch;
    // Runs in a child because the size limit and the ignored signal would otherwise stay in force
    // for every later test. The child uses exit codes: 2 if the journal never reports failure, 1
    // if a later check fails, 0 if all is well.
    pid_t child = fork();
    if (child == 0) {
        // By default this signal kills the process when a write passes the limit. Ignored, it lets
        // the write fail with an error the journal can handle.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {64 << 10, 64 << 10};
        setrlimit(RLIMIT_FSIZE, &limit);
        int told = 0;
        std::string reason;
        {
            // The counter and the reason are declared outside the journal's scope, so they outlive
            // any call the journal makes to this callback.
            Journal journal(scratch.Folder(), FileStamp::Untitled(), [&](const std::string& why) {
                told++;
                reason = why;
            });
            std::string big(40 << 10, 'x');
            // The limit is 64 KiB and each insert brings 40 KiB, so the second one cannot fit. The
            // two after it show that the failure is not told again.
            for (int i = 0; i < 4; i++) {
                journal.Insert(0, reinterpret_cast<const unsigned char*>(big.data()), int64_t(big.size()));
                journal.Flush();
            }
            if (!journal.Failed()) _exit(2);
        }
        bool empty = std::filesystem::is_empty(scratch.Folder());
        _exit(told == 1 && !reason.empty() && empty ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
