#!/usr/bin/env python3
"""Writes the seed corpora of the storage fuzz targets: damaged chunk records
and tag streams, each of which the loaders must refuse cleanly.

Chunk-loader inputs are one compression byte (1 gzip, 2 zlib, 0xFF: a raw tag
stream that the target packs itself) followed by the payload. Run from the
repository root: python3 tools/storage/make_damaged_corpus.py
"""
import gzip
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "fuzz", "corpus")


def s(text):
    b = text.encode()
    return struct.pack(">H", len(b)) + b


def named(tag_type, name, payload):
    return bytes([tag_type]) + s(name) + payload


def byte_array(name, data):
    return named(7, name, struct.pack(">I", len(data)) + data)


def compound(entries):
    return b"".join(entries) + b"\x00"


def level(x=0, z=0, blocks=32768, tiles=b"", extra=b""):
    entries = [
        named(3, "xPos", struct.pack(">i", x)),
        named(3, "zPos", struct.pack(">i", z)),
        named(4, "LastUpdate", struct.pack(">q", 0)),
        byte_array("Blocks", bytes(blocks)),
        byte_array("Data", bytes(16384)),
        byte_array("SkyLight", bytes(16384)),
        byte_array("BlockLight", bytes(16384)),
        byte_array("HeightMap", bytes(256)),
        named(1, "TerrainPopulated", b"\x01"),
        named(9, "Entities", b"\x0a" + struct.pack(">I", 0)),
        named(9, "TileEntities", tiles or (b"\x0a" + struct.pack(">I", 0))),
        extra,
    ]
    return b"\x0a\x00\x00" + compound([named(10, "Level", compound(entries))])


def chest_list():
    chest = compound([named(8, "id", s("Chest")), named(3, "x", struct.pack(">i", 1)),
                      named(3, "y", struct.pack(">i", 2)), named(3, "z", struct.pack(">i", 3))])
    return b"\x0a" + struct.pack(">I", 1) + chest


def write(folder, name, data):
    os.makedirs(os.path.join(ROOT, folder), exist_ok=True)
    with open(os.path.join(ROOT, folder, name), "wb") as f:
        f.write(data)


def chunk(name, stream, method=2):
    packed = zlib.compress(stream, 6) if method == 2 else gzip.compress(stream, 6, mtime=0)
    write("fuzz_chunk_loader", name, bytes([method]) + packed)


def main():
    good = level(tiles=chest_list())
    write("fuzz_chunk_loader", "good-raw", b"\xff" + good)
    chunk("good-zlib", good)
    chunk("damaged-truncated-stream", good[: len(good) // 2])
    packed = zlib.compress(good, 6)
    write("fuzz_chunk_loader", "damaged-truncated-deflate", b"\x02" + packed[: len(packed) - 9])
    write("fuzz_chunk_loader", "damaged-bad-checksum", b"\x02" + packed[:-1] + bytes([packed[-1] ^ 1]))
    chunk("damaged-short-blocks", level(blocks=32767, tiles=chest_list()))
    chunk("damaged-wrong-coordinates", level(x=1, tiles=chest_list()))
    huge_list = named(9, "Huge", b"\x04" + struct.pack(">I", 0x7FFFFFFF))
    chunk("damaged-huge-list", level(tiles=chest_list(), extra=huge_list))
    huge_array = byte_array("Blocks", b"")[:-4] + struct.pack(">I", 0xFFFFFFF0)
    chunk("damaged-huge-array", b"\x0a\x00\x00" + named(10, "Level", huge_array))
    end_list = named(9, "E", b"\x00" + struct.pack(">I", 0xFFFFFFFF))
    chunk("damaged-huge-end-list", b"\x0a\x00\x00" + compound([end_list]))
    deep = b"\x0a\x00\x00" + b"\x0a\x00\x01a" * 5000 + b"\x00" * 5001
    chunk("damaged-deep-nesting", deep)
    bomb = b"\x0a\x00\x00" + byte_array("Pad", bytes(4 << 20)) + b"\x00"
    chunk("damaged-bomb", bomb)
    write("fuzz_chunk_loader", "damaged-compression-3", b"\x03" + packed)
    gz = gzip.compress(good, 6, mtime=0)
    write("fuzz_chunk_loader", "damaged-gzip-as-zlib", b"\x02" + gz)
    chunk("damaged-root-not-compound", b"\x08\x00\x00" + s("Level"))

    write("fuzz_tag_reader", "good-level", good)
    write("fuzz_tag_reader", "damaged-truncated", good[:100])
    write("fuzz_tag_reader", "damaged-deep-lists", b"\x09\x00\x00" + b"\x09\x00\x00\x00\x01" * 3000)
    write("fuzz_tag_reader", "damaged-huge-end-list", b"\x09\x00\x00\x00\xff\xff\xff\xff")
    write("fuzz_tag_reader", "damaged-huge-string-list", b"\x09\x00\x00\x08\x7f\xff\xff\xff\x00\x00")
    write("fuzz_tag_reader", "damaged-type-11", b"\x0a\x00\x00\x0b\x00\x01a\x00")


if __name__ == "__main__":
    main()
