#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_zip_reader: small texture packs, stored and
deflated, with comments and extra fields, and damaged ones. Run from the
repository root: python3 tools/make_zip_corpus.py tests/fuzz/corpus/fuzz_zip_reader"""
import io
import os
import struct
import sys
import zipfile
import zlib


def png(width, height, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + rgba * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def archive(entries, comment=b""):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, data, method in entries:
            info = zipfile.ZipInfo(name, date_time=(2000, 1, 1, 0, 0, 0))
            info.compress_type = method
            z.writestr(info, data)
        z.comment = comment
    return out.getvalue()


def main(out):
    os.makedirs(out, exist_ok=True)
    stored, deflated = zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED
    terrain = png(16, 16, bytes([200, 0, 200, 255]))
    files = {
        "good-stored-terrain": archive([("terrain.png", terrain, stored)]),
        "good-deflated-pack": archive([("pack.txt", b"A pack\r\nOf our own\r\n", deflated),
                                       ("pack.png", png(4, 4, bytes([1, 2, 3, 255])), deflated),
                                       ("gui/items.png", png(2, 2, bytes([9, 9, 9, 128])), deflated)]),
        "good-comment": archive([("terrain.png", terrain, deflated)], comment=b"packed by hand"),
        "good-empty-entry": archive([("pack.txt", b"", stored)]),
        "good-no-entries": archive([]),
        "good-text-as-image": archive([("gui/items.png", b"not an image\n", stored)]),
    }
    good = files["good-stored-terrain"]
    files["damaged-truncated"] = good[: len(good) - 30]
    files["damaged-under-22"] = good[-21:]
    files["damaged-comment-length"] = good[:-2] + struct.pack("<H", 1)
    directory = good.rfind(b"PK\x01\x02")
    files["damaged-method-12"] = good[:directory + 10] + struct.pack("<H", 12) + good[directory + 12:]
    files["damaged-size-over-limit"] = good[:directory + 24] + struct.pack("<I", 16777217) + good[directory + 28:]
    files["damaged-local-offset"] = good[:directory + 42] + struct.pack("<I", 0xFFFFFFF0) + good[directory + 46:]
    files["damaged-name-length"] = good[:directory + 28] + struct.pack("<H", 0xFFFF) + good[directory + 30:]
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
