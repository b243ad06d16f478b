#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_png_decode: small images of every colour
type the decoder converts, and damaged ones. Run from the repository root:
python3 tools/assets/art/make_png_corpus.py tests/fuzz/corpus/fuzz_png_decode"""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, depth, colour, rows, extra=b"", interlace=0):
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    raw = b"".join(b"\0" + row for row in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def main(out):
    os.makedirs(out, exist_ok=True)
    files = {
        "good-rgba-2x2": png(2, 2, 8, 6, [bytes([255, 0, 0, 255, 0, 255, 0, 128]), bytes([0, 0, 255, 0, 9, 9, 9, 9])]),
        "good-grey-3x1": png(3, 1, 8, 0, [bytes([0, 128, 255])]),
        "good-palette-2x2": png(2, 2, 8, 3, [bytes([0, 1]), bytes([1, 0])],
                                chunk(b"PLTE", bytes([200, 30, 30, 30, 200, 30])) + chunk(b"tRNS", bytes([255, 60]))),
        "good-grey-alpha-16bit-1x1": png(1, 1, 16, 4, [bytes([0x12, 0x34, 0xFF, 0xFF])]),
        "good-rgb-interlaced-1x1": png(1, 1, 8, 2, [bytes([10, 20, 30])], interlace=1),
    }
    good = files["good-rgba-2x2"]
    files["damaged-truncated"] = good[: len(good) // 2]
    files["damaged-bad-crc"] = good[:29] + bytes([good[29] ^ 0xFF]) + good[30:]
    files["damaged-huge-header"] = png(65535, 65535, 8, 6, [b""])
    files["damaged-zero-width"] = png(0, 1, 8, 0, [b""])
    files["damaged-not-png"] = b"this is a text file called terrain.png\n"
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
