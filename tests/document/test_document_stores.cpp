// One suite of behaviour for every store a document can sit on: what the
// panes see of the bytes, their text forms, the edits with the checkpoint
// and its rewind, search, and Replace All's pass, as tables of cases and as
// random use checked against a plain vector.
#include "StoreMakers.h"

#include <fcntl.h>
#include <unistd.h>

#include <FileSource.h>
#include <PieceStore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

class Stores : public testing::TestWithParam<StoreMaker> {
protected:
    std::unique_ptr<Document> Make(const Bytes& bytes) { return MakeDocumentOn(GetParam(), bytes); }
};

std::string Hex(const Document& doc, int64_t pos, int64_t count) {
    std::string out(size_t(doc.HexStringSize(pos, count)) + 1, '?');
    doc.GetHexString(pos, count, reinterpret_cast<unsigned char*>(out.data()));
    out.resize(strlen(out.c_str()));
    return out;
}

TEST_P(Stores, TextForms) {
    struct Row {
        Bytes bytes;
        int32_t spacing;
        int64_t pos, count;
        std::string hex;
    } rows[] = {
        {{0x0A, 0x1B, 0x2C}, 2, 0, 3, "0A1B 2C"},
        {{0x0A, 0x1B, 0x2C}, 1, 0, 3, "0A 1B 2C "},
        {{0x00, 0x11, 0x22, 0x33, 0x44}, 2, 1, 4, "11 2233 44"},
        {{0x01, 0x02, 0x03, 0x04}, 4, 0, 4, "01020304 "},
        {{0xAB, 0xCD}, 2, 0, 99, "ABCD "},  // cut at the end
        {{0xAB, 0xCD}, 2, 2, 5, ""},        // from the end: nothing
        {{}, 2, 0, 16, ""},
    };
    for (const Row& r : rows) {
        auto doc = Make(r.bytes);
        doc->SetSpacing(r.spacing);
        EXPECT_EQ(Hex(*doc, r.pos, r.count), r.hex) << r.hex;
        EXPECT_EQ(doc->HexStringSize(r.pos, r.count), int64_t(r.hex.size())) << r.hex;
    }

    struct CharRow {
        Bytes bytes;
        int64_t pos, count;
        Bytes shown;
    } charRows[] = {
        {{0x41, 0x0A, 0xC3, 0xA9, 0x42}, 0, 5, {0x41, '.', 0xC3, 0xA9, 0x42}},
        {{0xE3, 0x81, 0x82}, 0, 3, {0xE3, 0x81, 0x82}},
        {{0x7F, 0x80, 0xFF}, 0, 3, {0x7F, 0x80, 0xFF}},
        {{'a', 0xC3, 0x01, 'b'}, 0, 2, {'a', 0xC3, 0x01}},  // the sequence runs past the range
        {{'a', 0xE3}, 0, 2, {'a', 0xE3}},                   // never past the document
    };
    for (const CharRow& r : charRows) {
        auto doc = Make(r.bytes);
        unsigned char out[64];
        doc->GetBytesString(r.pos, r.count, out);
        EXPECT_EQ(Bytes(out, out + strlen(reinterpret_cast<char*>(out))), r.shown);
    }
}

TEST_P(Stores, EditsCheckpointAndRewind) {
    // Each row: the edits after a checkpoint on "abcdefgh", the result, and
    // "abcdefgh" again after Rewind; then a checkpoint on the result.
    enum Op { Ins, Del, Over, Check };
    struct Step {
        Op op;
        int64_t pos, count;
        const char* bytes;
        int result;
    };
    struct Row {
        std::vector<Step> steps;
        std::string after, rewound;
    } rows[] = {
        {{{Ins, 0, 2, "XY", 0}}, "XYabcdefgh", "abcdefgh"},
        {{{Ins, 8, 1, "Z", 0}, {Del, 0, 1, nullptr, 0}}, "bcdefghZ", "abcdefgh"},
        {{{Over, 3, 0, "!", 0}, {Over, 7, 0, "?", 0}}, "abc!efg?", "abcdefgh"},
        {{{Del, 2, 6, nullptr, 0}, {Ins, 1, 3, "123", 0}}, "a123b", "abcdefgh"},
        {{{Ins, 4, 1, "-", 0}, {Check, 0, 0, nullptr, 0}, {Del, 0, 2, nullptr, 0}}, "cd-efgh", "abcd-efgh"},
        // Refusals change nothing.
        {{{Del, 5, 4, nullptr, -1}, {Ins, 9, 1, "x", -1}, {Over, 8, 0, "x", -1}, {Del, -1, 1, nullptr, -1}},
         "abcdefgh",
         "abcdefgh"},
    };
    for (const Row& r : rows) {
        auto doc = Make(B("abcdefgh"));
        for (const Step& s : r.steps) {
            int result = 0;
            switch (s.op) {
            case Ins:
                result = doc->Insert(s.pos, reinterpret_cast<const unsigned char*>(s.bytes), s.count);
                break;
            case Del:
                result = doc->Delete(s.pos, s.count);
                break;
            case Over:
                result = doc->Overwrite(s.pos, static_cast<unsigned char>(s.bytes[0]));
                break;
            case Check:
                doc->MakeBackup();
                break;
            }
            EXPECT_EQ(result, s.result) << r.after;
        }
        EXPECT_EQ(AllBytes(*doc), B(r.after));
        doc->Rewind();
        EXPECT_EQ(AllBytes(*doc), B(r.rewound));
        doc->Rewind();  // twice is once
        EXPECT_EQ(AllBytes(*doc), B(r.rewound));
    }
}

TEST_P(Stores, HexInsertion) {
    struct Row {
        const char* text;
        int64_t inserted;
        std::string result;
    } rows[] = {
        {"41 42", 2, "xAB"}, {"a b c", 2, "x\x0A\xBC"}, {"F", 1, "x\x0F"}, {"xyz", 0, "x"}, {"", 0, "x"},
    };
    for (const Row& r : rows) {
        for (bool sized : {false, true}) {
            auto doc = Make(B("x"));
            int64_t n = sized ? doc->InsertHexString(1, r.text, strlen(r.text)) : doc->InsertHexString(1, r.text);
            EXPECT_EQ(n, r.inserted) << r.text;
            EXPECT_EQ(AllBytes(*doc), B(r.result)) << r.text;
        }
    }
    auto doc = Make(B("x"));
    EXPECT_EQ(doc->InsertHexString(1,
                                   "4\0"
                                   "1",
                                   3),
              1)
        << "a NUL is skipped like any other non-digit";
    EXPECT_EQ(AllBytes(*doc), B("xA"));
}

TEST_P(Stores, Search) {
    Bytes doc7 = {0x78, 0x78, 0x41, 0x42, 0x43, 0x78, 0x78};
    struct Row {
        Bytes bytes;
        const char* hex;
        int64_t start;
        bool wrap;
        int64_t found;  // -1: not found
    } rows[] = {
        {doc7, "414243", 3, false, -1},
        {doc7, "414243", 3, true, 2},                    // straddles the start
        {doc7, "414243", 2, false, 2},                   // at the start
        {doc7, "7878", 5, false, 5},                     // ends at the last byte
        {doc7, "7878", 6, false, -1},                    // cannot fit after the start
        {doc7, "7878", 7, true, 0},                      // from the end, wrapped
        {doc7, "78 78 41 42 43 78 78 00", 0, true, -1},  // longer than the document
        {doc7, "", 0, true, -1},                         // empty: never found
        {doc7, "4 1 4 2", 0, false, 2},
        {{0x04, 0x14}, "414", 0, false, 0},
        {{0xC3, 0xA9}, "c3a9", 0, false, 0},
    };
    for (const Row& r : rows) {
        auto doc = Make(r.bytes);
        int64_t s = -7, e = -7;
        int result = doc->FindHexString(r.start, r.hex, r.wrap, &s, &e);
        EXPECT_EQ(result == 0 ? s : -1, r.found) << r.hex << " from " << r.start;
        if (result != 0) {
            EXPECT_EQ(s, -7) << "a miss writes nothing";
        }
    }
    auto doc = Make(B("abcABC"));
    int64_t s, e;
    EXPECT_EQ(doc->FindString(0, "ABC", false, &s, &e), 0);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(e, 6);
    EXPECT_EQ(doc->CountBytes(reinterpret_cast<const unsigned char*>("b"), 1, 10), 1);
    EXPECT_EQ(doc->CountBytes(reinterpret_cast<const unsigned char*>("aa"), 2, 10), 0);
}

// A search a piece at a time finds what one call finds, matches across the
// pieces' edges and wrapped ones included, and stops when told to.
TEST_P(Stores, PiecewiseSearchEqualsOneCall) {
    // "abc" at 3 and 9, "ca" straddling 5|6, "xyz" only before 8.
    auto doc = Make(B("..xabcab.xyzabc.."));
    const char* patterns[] = {"abc", "ca", "xyz", "b", "..", "zz", "abcab.xyzabc"};
    for (const char* p : patterns) {
        auto pattern = reinterpret_cast<const unsigned char*>(p);
        auto n = int32_t(strlen(p));
        for (int64_t start = 0; start <= doc->Length() + 1; start++) {
            for (bool wrap : {false, true}) {
                int64_t s = -1, e = -1;
                int whole = doc->FindBytes(start, pattern, n, wrap, &s, &e);
                for (int64_t step : {1, 2, 3, 4, 5, 7, 100}) {
                    SCOPED_TRACE(testing::Message() << p << " from " << start << " wrap " << wrap << " step " << step);
                    int64_t s2 = -1, e2 = -1, last = 0;
                    int piecewise = doc->FindBytes(
                        start, pattern, n, wrap, &s2, &e2,
                        [&](int64_t searched) {
                            EXPECT_GT(searched, last);
                            last = searched;
                            return true;
                        },
                        step);
                    ASSERT_EQ(piecewise, whole);
                    if (whole == 0) {
                        ASSERT_EQ(s2, s);
                        ASSERT_EQ(e2, e);
                    }
                }
            }
        }
    }
    // Told to stop after the first piece: not found, nothing written, even
    // though a later piece (or the wrapped part) holds a match.
    int calls = 0;
    int64_t s = -7, e = -7;
    EXPECT_EQ(
        doc->FindBytes(
            4, reinterpret_cast<const unsigned char*>("abc"), 3, true, &s, &e, [&](int64_t) { return ++calls < 1; }, 2),
        -1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s, -7);
}

// The bytes and the checkpoint as the rules describe them.
struct Model {
    Bytes doc, snapshot;
};

Bytes RandomBytes(std::mt19937& rng, size_t n, int alphabet) {
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<unsigned char>('a' + rng() % unsigned(alphabet));
    return b;
}

TEST_P(Stores, RandomUseFollowsAVector) {
    std::mt19937 rng(0x5eed21);
    auto below = [&](int64_t n) { return n <= 0 ? int64_t(0) : int64_t(rng() % uint64_t(n)); };
    for (int sequence = 0; sequence < 300; sequence++) {
        Model m;
        m.doc = m.snapshot = RandomBytes(rng, size_t(below(200)), 3);
        auto doc = Make(m.doc);
        for (int step = 0; step < 60; step++) {
            int64_t length = int64_t(m.doc.size());
            int op = int(below(100));
            SCOPED_TRACE(testing::Message() << "sequence " << sequence << " step " << step << " op " << op);
            if (op < 30) {
                int64_t pos = below(length + 1);
                Bytes bytes = RandomBytes(rng, size_t(below(10) == 0 ? below(3000) : below(20)), 3);
                ASSERT_EQ(doc->Insert(pos, bytes.data(), int64_t(bytes.size())), 0);
                m.doc.insert(m.doc.begin() + pos, bytes.begin(), bytes.end());
            } else if (op < 55) {
                int64_t pos = below(length + 1);
                int64_t count = below(length - pos + 1);
                ASSERT_EQ(doc->Delete(pos, count), 0);
                m.doc.erase(m.doc.begin() + pos, m.doc.begin() + pos + count);
            } else if (op < 70 && length > 0) {
                int64_t pos = below(length);
                unsigned char b = static_cast<unsigned char>(rng());
                ASSERT_EQ(doc->Overwrite(pos, b), 0);
                m.doc[size_t(pos)] = b;
            } else if (op < 78) {
                doc->MakeBackup();
                m.snapshot = m.doc;
            } else if (op < 84) {
                doc->Rewind();
                m.doc = m.snapshot;
            } else if (op < 94) {
                Bytes pattern = RandomBytes(rng, size_t(1 + below(3)), 3);
                int64_t start = below(length + 2);
                bool wrap = below(2) == 1;
                int64_t s = -1, e = -1;
                int found = doc->FindBytes(start, pattern.data(), int32_t(pattern.size()), wrap, &s, &e);
                auto hit = m.doc.end();
                if (start <= length)
                    hit = std::search(m.doc.begin() + start, m.doc.end(), pattern.begin(), pattern.end());
                if (hit == m.doc.end() && wrap) {
                    hit = std::search(m.doc.begin(), m.doc.end(), pattern.begin(), pattern.end());
                    if (hit != m.doc.end() && hit - m.doc.begin() >= start) hit = m.doc.end();
                }
                ASSERT_EQ(found == 0 ? s : -1, hit == m.doc.end() ? -1 : hit - m.doc.begin());
            } else if (op == 99) {
                // As an edit past its reach does: nothing lost, the checkpoint kept.
                doc->MoveToPieces();
            } else {
                int64_t pos = below(length + 1);
                int64_t count = below(length - pos + 1);
                Bytes out(static_cast<size_t>(count));
                ASSERT_EQ(doc->Read(pos, count, out.data()), 0);
                ASSERT_EQ(out, Bytes(m.doc.begin() + pos, m.doc.begin() + pos + count));
            }
            ASSERT_EQ(doc->Length(), int64_t(m.doc.size()));
        }
        ASSERT_EQ(AllBytes(*doc), m.doc);
        doc->Rewind();
        ASSERT_EQ(AllBytes(*doc), m.snapshot);
    }
}

// Replace All done by hand: search, copy what lies before, the
// replacement, search on after the occurrence. Their positions into
// *positions.
Bytes NaiveReplaceAll(const Bytes& bytes, const Bytes& find, const Bytes& with, std::vector<int64_t>* positions) {
    Bytes naive;
    auto from = bytes.begin();
    for (auto at = std::search(bytes.begin(), bytes.end(), find.begin(), find.end()); at != bytes.end();
         at = std::search(at + int64_t(find.size()), bytes.end(), find.begin(), find.end())) {
        positions->push_back(at - bytes.begin());
        naive.insert(naive.end(), from, at);
        naive.insert(naive.end(), with.begin(), with.end());
        from = at + int64_t(find.size());
    }
    naive.insert(naive.end(), from, bytes.end());
    return naive;
}

// The pass, then the last occurrence replaced as the caller does it.
void ReplaceAllAsThePaneDoes(Document& doc, const Bytes& find, const Bytes& with, std::vector<int64_t>* positions) {
    Store::Replacement r{find.data(), int32_t(find.size()), with.data(), int32_t(with.size())};
    int64_t count = -1;
    ASSERT_EQ(doc.PrepareReplaceAll(r, INT64_MAX, &count), 0);
    if (count == 0) return;
    doc.ReplaceAllButLast(r, count, [&](int64_t p) { positions->push_back(p); });
    ASSERT_EQ(int64_t(positions->size()), count);
    int64_t last = positions->back() + (count - 1) * (int64_t(with.size()) - int64_t(find.size()));
    doc.MakeBackup();
    ASSERT_EQ(doc.Delete(last, int64_t(find.size())), 0);
    ASSERT_EQ(doc.Insert(last, with.data(), int64_t(with.size())), 0);
}

// Replace All's pass against doing it by hand: the occurrences it reports,
// and the bytes once the caller has replaced the last one too.
TEST_P(Stores, ReplaceAllPassMatchesTheNaiveLoop) {
    std::mt19937 rng(0xa11);
    for (int round = 0; round < 1200; round++) {
        Bytes bytes = RandomBytes(rng, rng() % 120, 2);
        Bytes find = RandomBytes(rng, 1 + rng() % 3, 2);
        Bytes with = RandomBytes(rng, rng() % 5, 3);
        if (round % 4 == 3) {
            // Few matches in many bytes: a result of pieces rather than a
            // block of its own.
            bytes = RandomBytes(rng, 20000, 200);
            find = {1, 2, 3};
            for (int k = 0; k < 6; k++) {
                size_t at = rng() % (bytes.size() - 3);
                std::copy(find.begin(), find.end(), bytes.begin() + int64_t(at));
            }
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        // The naive loop: search, replace, search on after the replacement.
        Bytes naive = bytes;
        std::vector<int64_t> naivePositions;
        int64_t delta = 0;
        for (auto at = std::search(bytes.begin(), bytes.end(), find.begin(), find.end()); at != bytes.end();
             at = std::search(at + int64_t(find.size()), bytes.end(), find.begin(), find.end())) {
            int64_t p = at - bytes.begin();
            naivePositions.push_back(p);
            naive.erase(naive.begin() + p + delta, naive.begin() + p + delta + int64_t(find.size()));
            naive.insert(naive.begin() + p + delta, with.begin(), with.end());
            delta += int64_t(with.size()) - int64_t(find.size());
        }
        auto doc = Make(bytes);
        if (bytes.size() > 7) {
            // Edits before the pass must not disturb it.
            doc->Overwrite(3, bytes[3]);
            doc->MakeBackup();
        }
        Store::Replacement r{find.data(), int32_t(find.size()), with.data(), int32_t(with.size())};
        int64_t count = -1;
        ASSERT_EQ(doc->PrepareReplaceAll(r, INT64_MAX, &count), 0);
        ASSERT_EQ(count, int64_t(naivePositions.size()));
        if (count == 0) continue;
        std::vector<int64_t> positions;
        doc->ReplaceAllButLast(r, count, [&](int64_t p) { positions.push_back(p); });
        ASSERT_EQ(positions, naivePositions);
        int64_t last = naivePositions.back() + (count - 1) * (int64_t(with.size()) - int64_t(find.size()));
        doc->MakeBackup();
        ASSERT_EQ(doc->Delete(last, int64_t(find.size())), 0);
        ASSERT_EQ(doc->Insert(last, with.data(), int64_t(with.size())), 0);
        ASSERT_EQ(AllBytes(*doc), naive);
    }
}

// Tens of thousands of matches in megabytes, across pieces that edits made
// (one match spanning two of them): a result of pieces in many chunks of
// nodes, mapped ahead while the pass fills them, then edited, rewound and
// let go.
TEST_P(Stores, ReplaceAllOfManyMatchesAcrossPieces) {
    std::mt19937 rng(0x5eed);
    Bytes bytes = RandomBytes(rng, 12 << 20, 200);
    const Bytes find = {1, 2, 3};
    for (size_t at = 100; at + 3 < bytes.size(); at += 128 + rng() % 200)
        std::copy(find.begin(), find.end(), bytes.begin() + int64_t(at));
    for (const Bytes& with : {Bytes{}, Bytes{9, 8, 7}, Bytes{9, 8, 7, 6, 5}}) {
        SCOPED_TRACE(testing::Message() << "replacement of " << with.size());
        auto doc = Make(bytes);
        // Pieces cut by edits: a match made of bytes on both sides of an
        // insertion, and one gone with a deletion.
        Bytes edited = bytes;
        const unsigned char one = 1;
        edited.insert(edited.begin() + (3 << 20), one);
        edited[(3 << 20) + 1] = 2;
        edited[(3 << 20) + 2] = 3;
        edited.erase(edited.begin() + (1 << 20), edited.begin() + (1 << 20) + 700);
        doc->MakeBackup();
        ASSERT_EQ(doc->Insert(3 << 20, &one, 1), 0);
        ASSERT_EQ(doc->Overwrite((3 << 20) + 1, 2), 0);
        ASSERT_EQ(doc->Overwrite((3 << 20) + 2, 3), 0);
        ASSERT_EQ(doc->Delete(1 << 20, 700), 0);
        ASSERT_EQ(AllBytes(*doc), edited);
        doc->MakeBackup();

        std::vector<int64_t> naivePositions, positions;
        Bytes naive = NaiveReplaceAll(edited, find, with, &naivePositions);
        ASSERT_GT(naivePositions.size(), 20000u);
        ReplaceAllAsThePaneDoes(*doc, find, with, &positions);
        ASSERT_EQ(positions, naivePositions);
        ASSERT_EQ(AllBytes(*doc), naive);
        // Edits on the result, and Rewind back to it.
        doc->MakeBackup();
        ASSERT_EQ(doc->Delete(5000, 3 << 20), 0);
        ASSERT_EQ(doc->Insert(10, find.data(), 3), 0);
        doc->Rewind();
        ASSERT_EQ(AllBytes(*doc), naive);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryStore, Stores, testing::ValuesIn(AllStores()),
                         [](const testing::TestParamInfo<StoreMaker>& store) { return store.param.name; });

}  // namespace

namespace {

// A file read on demand with holes between its data: searches skip the
// holes but still find what begins or ends in one, as a search reading
// every byte does.
TEST(SparseSearch, HolesSkippedMatchesAtTheirEdgesFound) {
    char path[] = "/tmp/tw-sparse-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    unlink(path);
    constexpr int64_t kSize = int64_t(8) << 20;
    ASSERT_EQ(ftruncate(fd, kSize), 0);
    const unsigned char head[] = {1, 2, 3, 4};
    const unsigned char middle[] = {5, 6, 7};
    const unsigned char tail[] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    ASSERT_EQ(pwrite(fd, head, sizeof head, 0), ssize_t(sizeof head));
    ASSERT_EQ(pwrite(fd, middle, sizeof middle, 3 << 20), ssize_t(sizeof middle));
    ASSERT_EQ(pwrite(fd, tail, sizeof tail, kSize - 16), ssize_t(sizeof tail));
    Document doc(std::make_unique<PieceStore>(std::make_unique<FileSource>(fd, kSize)));
    Bytes all = AllBytes(doc);
    struct Row {
        Bytes pattern;
        int64_t start;
    } rows[] = {
        {{9, 8, 7}, 0},              // 16 bytes before the end
        {{3, 4, 0, 0}, 0},           // from data into a hole
        {{0, 0, 5, 6}, 0},           // from a hole into data
        {{7, 0, 0, 0, 0}, 0},        // the middle's end
        {{0, 0, 0}, 5},              // zeros: found in the hole
        {{5, 6, 7}, (3 << 20) + 1},  // only before the start: not found without wrap
        {{0xEE}, 0},                 // nowhere
    };
    for (const Row& r : rows) {
        for (bool wrap : {false, true}) {
            int64_t s = -1, e = -1;
            int found = doc.FindBytes(r.start, r.pattern.data(), int32_t(r.pattern.size()), wrap, &s, &e);
            auto hit = std::search(all.begin() + r.start, all.end(), r.pattern.begin(), r.pattern.end());
            if (hit == all.end() && wrap) {
                hit = std::search(all.begin(), all.end(), r.pattern.begin(), r.pattern.end());
                if (hit - all.begin() >= r.start) hit = all.end();
            }
            EXPECT_EQ(found == 0 ? s : -1, hit == all.end() ? -1 : hit - all.begin())
                << "pattern of " << r.pattern.size() << " from " << r.start << (wrap ? " wrapped" : "");
        }
    }
}

}  // namespace
