#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus from the cases of the document tests.

Run once after changing a table; the corpus is committed in fuzz/corpus/.
Each seed is encoded in its target's input layout (see the comment at the
top of each *_fuzzer.cpp).
"""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SPACING_SELECTOR = {1: 0, 2: 1, 4: 2}

SIXTEEN = bytes(range(16))
CUT_LEAD = b"a" * 15 + b"\xc3\xa9" + b"aaa"

# (name, spacing, insert position, range start, range count, hex text, document)
HEX_CODEC = [
    ("groups-spacing-2", 2, 0, 0, 4, "", b"\x01\x02\x03\x04"),
    ("partial-first-group", 2, 1, 1, 4, "", b"\x00\x11\x22\x33\x44"),
    ("spacing-1", 1, 0, 0, 4, "", b"\x01\x02\x03\x04"),
    ("spacing-4-line", 4, 0, 0, 16, "", SIXTEEN),
    ("spacing-4-mid-group", 4, 2, 2, 7, "", SIXTEEN),
    ("range-cut-at-end", 2, 0, 1, 10, "", b"\x0a\x1b\x2c"),
    ("range-from-end", 2, 3, 3, 4, "", b"\x0a\x1b\x2c"),
    ("upper-case-only", 4, 0, 0, 4, "", b"\xab\xcd\xef\xfa"),
    ("read-lower-case", 2, 0, 0, 0, "ab cd", b""),
    ("read-odd-count", 2, 0, 0, 0, "a b c", b""),
    ("read-single-digit", 2, 0, 0, 0, "F", b""),
    ("read-no-digits", 2, 0, 0, 0, "xyz", b""),
    ("read-0x-prefix", 2, 0, 0, 0, "0x1F", b""),
    ("read-mixed-case", 2, 0, 0, 0, "DEADbeef", b""),
    ("read-skips-controls-and-high-bytes", 2, 0, 0, 0, "4\t1\n\x80\xff-g", b""),
    ("read-own-output", 2, 0, 0, 0, "0102 0304 ", b""),
    ("insert-middle", 2, 1, 0, 2, "1 2 3", b"\xaa\xbb"),
    ("insert-end", 2, 2, 0, 2, "ff", b"\xaa\xbb"),
    ("insert-nothing", 2, 0, 0, 2, "zz", b"\xaa\xbb"),
    ("insert-grows", 2, 0, 0, 255, "7" * 1000, b""),
    ("chars-controls", 2, 0, 0, 5, "", b"\x41\x0a\xc3\xa9\x42"),
    ("chars-three-byte", 2, 0, 0, 3, "", b"\xe3\x81\x82"),
    ("chars-written-unchanged", 2, 0, 0, 5, "", b"\x7f\x80\xff\xf0\xbf"),
    ("chars-following-copied", 2, 0, 0, 3, "", b"\xc3\x0a\x0a"),
    ("chars-past-range", 2, 0, 0, 16, "", CUT_LEAD),
    ("chars-lead-at-end", 2, 0, 0, 2, "", b"\x41\xc3"),
    ("chars-lead-cut-by-end", 2, 0, 0, 3, "", b"\x41\xe3\x81"),
    ("chars-start-on-following", 2, 0, 2, 2, "", b"\x41\xc3\xa9\x42"),
]

STRADDLE = b"xxABCxx"

# (name, start, pattern text, document); each is searched as a string and as
# hex text, with and without wrap.
SEARCH = [
    ("match-at-start", 3, "abc", b"abcabc"),
    ("match-ending-at-last-byte", 0, "abc", b"xxabc"),
    ("lowest-at-or-after-start", 1, "ab", b"ab_ab_ab"),
    ("straddling-start", 3, "ABC", STRADDLE),
    ("wrap-takes-lowest", 4, "ab", b"abxab"),
    ("pattern-longer-than-document", 0, "abcd", b"abc"),
    ("cannot-fit-after-start", 3, "abc", b"abcxx"),
    ("start-at-end", 4, "abc", b"xabc"),
    ("start-past-end", 6, "abc", b"xabc"),
    ("wrap-stops-at-length-minus-n", 2, "abc", b"xxab"),
    ("first-byte-above-7f", 0, "\xc3\xa9", "caf\xc3\xa9!".encode("latin-1")),
    ("case-sensitive", 0, "abc", b"ABC"),
    ("first-byte-everywhere", 0, "ab", b"aaaaaa"),
    ("one-byte", 0, "\x03", b"\x01\x02\x03"),
    ("empty-pattern", 0, "", b"a\x00b"),
    ("hex-digits", 0, "4142", b"xAB"),
    ("hex-spaces", 0, "4 1 4 2", b"xAB"),
    ("hex-odd-count", 0, "414", b"\x41\x04\x14"),
    ("hex-lower-case", 0, "4a", b"iJk"),
    ("hex-straddling", 3, "414243", STRADDLE),
    ("hex-no-digits", 0, "xyz", b"abc"),
    ("hex-zero-bytes", 0, "0002", b"\x00\x01\x00\x02"),
    ("negative-start", -1, "ab", b"abab"),
]


def text_bytes(text):
    data = text.encode("latin-1")
    assert b"\x00" not in data, "a pattern or text ends at the first NUL"
    return data


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in seeds:
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


def main():
    write("hex_codec", [
        (name, bytes([SPACING_SELECTOR[spacing], insert, start, count]) + text_bytes(text) + b"\x00" + doc)
        for name, spacing, insert, start, count, text, doc in HEX_CODEC
    ])
    # The target reads the start as (value % (length + 4)) - 1.
    write("search", [
        (name, struct.pack("<H", start + 1) + text_bytes(pattern) + b"\x00" + doc)
        for name, start, pattern, doc in SEARCH
    ])


if __name__ == "__main__":
    main()
