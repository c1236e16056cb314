// Fuzzes the reading and writing of hex text against slow reference versions:
// HexStringToBin, MakeHexOnly, GetHexString, GetBytesString and
// InsertHexString, and the round trip from bytes to hex text and back.
//
// Input: a spacing selector (1, 2 or 4 by the byte modulo 3), an insertion
// position byte, a range start byte and a range count byte, then the hex
// text up to the first NUL, then the document (any bytes). Positions are
// taken modulo what makes them meaningful for the document's length.
//
// Every output buffer is allocated at exactly the size the interface
// promises to need, so the sanitizer reports a write past it.
#include <HEData.h>

#include <algorithm>
#include <memory>

#include "FuzzSupport.h"

namespace {

std::unique_ptr<unsigned char[]> Buffer(size_t size) {
    // new[0] is a real allocation: any write to it is reported.
    return std::unique_ptr<unsigned char[]>(new unsigned char[size]);
}

// The hex text form of doc[pos, pos + count), cut at the end, groups counted
// from the document's start.
std::string ReferenceHex(const Bytes& doc, int32_t spacing, int64_t pos, int64_t count) {
    std::string text;
    for (int64_t p = pos; p < pos + count && p < int64_t(doc.size()); p++) {
        text.push_back("0123456789ABCDEF"[doc[p] >> 4]);
        text.push_back("0123456789ABCDEF"[doc[p] & 15]);
        if (p % spacing == spacing - 1) text.push_back(' ');
    }
    return text;
}

// The character form: controls as '.', a UTF-8 lead byte 0xC0-0xEF with its
// one or two following bytes as they are, those never taken from past the
// document (a lead byte cut off by the end is written alone).
Bytes ReferenceChars(const Bytes& doc, int64_t pos, int64_t count) {
    Bytes out;
    int64_t end = std::min<int64_t>(pos + count, doc.size());
    for (int64_t i = pos; i < end; i++) {
        unsigned char b = doc[i];
        out.push_back(b < 0x20 ? '.' : b);
        int follow = (b >= 0xC0 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2 : 0;
        if (follow > 0 && i + follow < int64_t(doc.size())) {
            for (int k = 1; k <= follow; k++)
                out.push_back(doc[i + k]);
            i += follow;
        }
    }
    return out;
}

std::string HexString(const HEData& doc, int32_t pos, int32_t count) {
    size_t size = 3 * size_t(std::max(count, 0)) + 1;
    auto out = Buffer(size);
    Check(doc.GetHexString(pos, count, out.get()) == 0, "GetHexString returns 0");
    std::string text(reinterpret_cast<const char*>(out.get()));
    Check(text.size() < size, "GetHexString stays in its buffer");
    return text;
}

Bytes ReadHex(const std::string& text) {
    auto out = Buffer((text.size() + 1) / 2);
    int32_t count = -1;
    HEData::HexStringToBin(out.get(), text.c_str(), &count);
    Check(count >= 0 && size_t(count) <= (text.size() + 1) / 2, "HexStringToBin count in bounds");
    return Bytes(out.get(), out.get() + count);
}

void CheckReading(const std::string& text) {
    Check(ReadHex(text) == DecodeHexText(text), "HexStringToBin reads the reference bytes");

    auto digits = Buffer(text.size() + 1);
    HEData::MakeHexOnly(reinterpret_cast<char*>(digits.get()), text.c_str());
    Check(HexDigitsOf(text) == reinterpret_cast<const char*>(digits.get()), "MakeHexOnly keeps the digits");
}

void CheckWriting(const HEData& doc, const Bytes& bytes, int32_t spacing, int32_t pos, int32_t count) {
    std::string whole = HexString(doc, 0, doc.length);
    Check(whole == ReferenceHex(bytes, spacing, 0, bytes.size()), "GetHexString of the document");
    Check(ReadHex(whole) == bytes, "the document's hex text reads back as its bytes");

    Check(HexString(doc, pos, count) == ReferenceHex(bytes, spacing, pos, count), "GetHexString of a range");
    Check(doc.HexStringSize(pos, count) == int64_t(ReferenceHex(bytes, spacing, pos, count).size()),
          "HexStringSize of a range");

    auto chars = Buffer(size_t(count) + 3);
    Check(doc.GetBytesString(pos, count, chars.get()) == 0, "GetBytesString returns 0");
    Bytes expected = ReferenceChars(bytes, pos, count);
    Check(std::equal(expected.begin(), expected.end(), chars.get()) && chars[expected.size()] == 0,
          "GetBytesString of a range");
}

void CheckInsertion(HEData& doc, const Bytes& bytes, int32_t spacing, int32_t pos, const std::string& text) {
    Bytes inserted = DecodeHexText(text);
    // The reader of text with a length, NULs and all, into a document of its own.
    std::string withNul = text + '\0' + text;
    HEData sized(nullptr, 0);
    Bytes twice = DecodeHexText(text + text);
    Check(sized.InsertHexString(0, withNul.data(), withNul.size()) == int32_t(twice.size()) &&
              Bytes(sized.data, sized.data + sized.length) == twice,
          "InsertHexString of text with a length skips its NUL");

    Check(doc.InsertHexString(pos, text.c_str()) == int32_t(inserted.size()), "InsertHexString count");

    Bytes expected(bytes.begin(), bytes.begin() + pos);
    expected.insert(expected.end(), inserted.begin(), inserted.end());
    expected.insert(expected.end(), bytes.begin() + pos, bytes.end());
    Check(Bytes(doc.data, doc.data + doc.length) == expected, "InsertHexString puts the bytes at pos");
    Bytes snapshot(size_t(doc.backupLength));
    doc.GetSnapshot(snapshot.data());
    Check(snapshot == bytes, "the snapshot is untouched");
    Check(doc.spare >= 1, "at least one spare byte");
    Check(int64_t(doc.length) + doc.spare == int64_t(doc.backupLength) + doc.backupSpare,
          "both blocks keep one capacity");

    // Read back from inside the document, where groups start at other offsets.
    std::string hex = HexString(doc, pos, int32_t(inserted.size()));
    Check(hex == ReferenceHex(expected, spacing, pos, inserted.size()), "GetHexString of the inserted bytes");
    Check(ReadHex(hex) == inserted, "the inserted bytes read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int32_t kSpacings[] = {1, 2, 4};
    InputReader in(data, size);
    int32_t spacing = kSpacings[in.Byte() % 3];
    unsigned char insertAt = in.Byte();
    unsigned char rangeStart = in.Byte();
    int32_t rangeCount = in.Byte();
    std::string text = in.Text();
    Bytes bytes = in.Rest();
    int32_t length = int32_t(bytes.size());

    CheckReading(text);

    HEData doc(bytes.data(), length);
    doc.spacing = spacing;
    // Ranges may start at or past the end and run past it; both are cut.
    CheckWriting(doc, bytes, spacing, rangeStart % (length + 2), rangeCount);
    CheckInsertion(doc, bytes, spacing, insertAt % (length + 1), text);
    return 0;
}
