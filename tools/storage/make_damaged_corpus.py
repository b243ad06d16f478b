#!/usr/bin/env python3
"""Writes the seed corpora of the storage fuzz targets: damaged chunk records,
tag streams, stored entity compounds and level files, each of which the
loaders must refuse cleanly, good ones for the fuzzer to start from, and
damaged region files, into which stores must never lose another record.

Chunk-loader inputs are one compression byte (1 gzip, 2 zlib, 0xFF: a raw tag
stream that the target packs itself) followed by the payload. Level-file inputs
(the world list's entry and the player's place) are the gzip file itself.
Region-file inputs are a count of stores, two bytes per store (top bit: 1 or 2 sectors;
low two bits and the second byte: the entry), then the file. Run from the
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


def level(x=0, z=0, blocks=32768, tiles=b"", extra=b"", entities=()):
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
        named(9, "Entities", b"\x0a" + struct.pack(">I", len(entities)) + b"".join(entities)),
        named(9, "TileEntities", tiles or (b"\x0a" + struct.pack(">I", 0))),
        extra,
    ]
    return b"\x0a\x00\x00" + compound([named(10, "Level", compound(entries))])


def chest_list():
    chest = compound([named(8, "id", s("Chest")), named(3, "x", struct.pack(">i", 1)),
                      named(3, "y", struct.pack(">i", 2)), named(3, "z", struct.pack(">i", 3))])
    return b"\x0a" + struct.pack(">I", 1) + chest


def tag_list(name, element_type, payloads):
    return named(9, name, bytes([element_type]) + struct.pack(">I", len(payloads)) + b"".join(payloads))


def doubles(name, *values):
    return tag_list(name, 6, [struct.pack(">d", v) for v in values])


def floats(name, *values):
    return tag_list(name, 5, [struct.pack(">f", v) for v in values])


def byte(name, v):
    return named(1, name, struct.pack(">b", v))


def short(name, v):
    return named(2, name, struct.pack(">h", v))


def int_(name, v):
    return named(3, name, struct.pack(">i", v))


def string(name, text):
    return named(8, name, s(text))


def entity(kind, pos=(4.5, 64.0, 4.5), motion=(0.0, 0.0, 0.0), extra=()):
    """The common keys of a stored entity, then its own."""
    return [string("id", kind), doubles("Pos", *pos), doubles("Motion", *motion), floats("Rotation", 90.0, 10.0),
            named(5, "FallDistance", struct.pack(">f", 0.0)), short("Fire", 0), short("Air", 300),
            byte("OnGround", 1)] + list(extra)


def mob(kind, *extra):
    return entity(kind, extra=[short("Health", 10), short("HurtTime", 0), short("DeathTime", 0),
                               short("AttackTime", 0)] + list(extra))


def stack(item_id, count, damage=0, slot=None):
    keys = [] if slot is None else [byte("Slot", slot)]
    return compound(keys + [short("id", item_id), byte("Count", count), short("Damage", damage)])


def root(entries):
    return b"\x0a\x00\x00" + compound(entries)


def entity_seeds():
    good = {
        "good-pig": mob("Pig", byte("Saddle", 1)),
        "good-slime": mob("Slime", int_("Size", 1)),
        "good-wolf": mob("Wolf", byte("Angry", 0), byte("Sitting", 1), string("Owner", "someone")),
        "good-item": entity("Item", extra=[short("Health", 5), short("Age", 20),
                                           named(10, "Item", stack(265, 3))]),
        "good-item-key": entity("Item", extra=[named(10, "Item", compound([short("id", 5), byte("Count", 1),
                                                                           short("Damage", 0),
                                                                           string("Key", "log")]))]),
        "good-arrow": entity("Arrow", extra=[short("xTile", 1), short("yTile", 2), short("zTile", 3),
                                             byte("inTile", 1), byte("inData", 0), byte("shake", 7),
                                             byte("inGround", 1), byte("player", 1)]),
        "good-painting": [string("id", "Painting"), byte("Dir", 1), string("Motive", "Pointer"),
                          int_("TileX", 3), int_("TileY", 70), int_("TileZ", -5)],
        "good-boat": entity("Boat"),
        "good-chest-minecart": entity("Minecart", extra=[int_("Type", 1),
                                                         tag_list("Items", 10, [stack(4, 64, slot=0),
                                                                                stack(280, 2, slot=26)])]),
        "good-furnace-minecart": entity("Minecart", extra=[int_("Type", 2), int_("Fuel", 300),
                                                           named(6, "PushX", struct.pack(">d", 0.5)),
                                                           named(6, "PushZ", struct.pack(">d", -0.5))]),
    }
    nan = float("nan")
    damaged = {
        "damaged-nan-motion": entity("Zombie", motion=(nan, 0.0, 0.0)),
        "damaged-far-position": entity("Boat", pos=(1e300, 64.0, 0.0)),
        "damaged-item-count": entity("Item", extra=[named(10, "Item", stack(1, -1))]),
        "damaged-item-id": entity("Item", extra=[named(10, "Item", stack(5000, 1))]),
        "damaged-unknown-kind": entity("Dragon"),
        "damaged-painting-height": [string("id", "Painting"), string("Motive", "Kebab"), int_("TileY", 500)],
    }
    for name, entries in list(good.items()) + list(damaged.items()):
        write("fuzz_entity_loader", name, root(entries))
    return [compound(e) for e in good.values()]


def level_file(name="World", last_played=1104538020000, player=None, extra=(), raw=False):
    """A level file as the game writes it: gzip of a root with "Data"; raw:
    0xFF and the bare tag stream, which the target packs itself."""
    entries = [named(4, "RandomSeed", struct.pack(">q", 96354)), int_("SpawnX", 0), int_("SpawnY", 64),
               int_("SpawnZ", 0), named(4, "Time", struct.pack(">q", 6000)),
               named(4, "LastPlayed", struct.pack(">q", last_played)), named(4, "SizeOnDisk", struct.pack(">q", 0)),
               string("LevelName", name), int_("version", 19132), byte("raining", 0), int_("rainTime", 0),
               byte("thundering", 0), int_("thunderTime", 0)] + list(extra)
    if player is not None:
        entries.append(named(10, "Player", compound(player)))
    stream = root([named(10, "Data", compound(entries))])
    return b"\xff" + stream if raw else gzip.compress(stream, 6, mtime=0)


def level_player(pos=(8.5, 70.0, 8.5), motion=(0.0, 0.0, 0.0), slots=(), dimension=0):
    return [doubles("Pos", *pos), doubles("Motion", *motion), floats("Rotation", 90.0, 10.0),
            named(5, "FallDistance", struct.pack(">f", 0.0)), short("Fire", 0), short("Air", 300),
            byte("OnGround", 1), short("Health", 20), short("HurtTime", 0), short("DeathTime", 0),
            short("AttackTime", 0), int_("Dimension", dimension), byte("Sleeping", 0), short("SleepTimer", 0),
            tag_list("Inventory", 10, list(slots))]


def level_seeds():
    nan, inf = float("nan"), float("inf")
    cases = {
        "good-level-no-player": level_file(),
        "good-level": level_file(player=level_player(slots=[stack(4, 64, slot=0), stack(276, 1, 3, slot=103)])),
        "good-level-nether": level_file(player=level_player(pos=(-30.5, 40.0, 12.5), dimension=-1)),
        "good-level-never-played": level_file(last_played=0),
        "damaged-level-nan-position": level_file(player=level_player(pos=(nan, 70.0, 0.0))),
        "damaged-level-inf-motion": level_file(player=level_player(motion=(0.0, -inf, 0.0))),
        "damaged-level-far-position": level_file(player=level_player(pos=(1e300, 70.0, -1e300))),
        "damaged-level-unknown-ids": level_file(player=level_player(slots=[stack(250, 1, slot=1),
                                                                           stack(3000, 1, slot=2),
                                                                           stack(1, 5, slot=36)])),
        "damaged-level-long-name": level_file(name="n" * 300),
        "damaged-level-year-10000": level_file(last_played=253402300800000),
        "damaged-level-before-1970": level_file(last_played=-86400000),
        "damaged-level-no-data": gzip.compress(root([]), 6, mtime=0),
        "damaged-level-not-gzip": root([]),
    }
    good = level_file(player=level_player())
    cases["damaged-level-truncated"] = good[: len(good) // 2]
    cases["raw-level"] = level_file(player=level_player(slots=[stack(4, 64, slot=0), stack(250, 1, slot=36)]), raw=True)
    cases["raw-level-nan-motion"] = level_file(player=level_player(motion=(nan, 0.0, 0.0)), raw=True)
    cases["raw-level-no-player"] = level_file(raw=True)
    for name, data in cases.items():
        write("fuzz_world_entry", name, data)


def write(folder, name, data):
    os.makedirs(os.path.join(ROOT, folder), exist_ok=True)
    with open(os.path.join(ROOT, folder, name), "wb") as f:
        f.write(data)


def chunk(name, stream, method=2):
    packed = zlib.compress(stream, 6) if method == 2 else gzip.compress(stream, 6, mtime=0)
    write("fuzz_chunk_loader", name, bytes([method]) + packed)


SECTOR = 4096


def region_file(runs, sector_count):
    """A region file whose entry i holds the run (first, count) of runs[i],
    each run holding a record of count sectors' worth of bytes i + 1."""
    data = bytearray(sector_count * SECTOR)
    for i, (first, count) in runs.items():
        struct.pack_into(">I", data, 4 * i, first << 8 | count)
        payload = bytes([i + 1]) * (count * SECTOR - 10)
        struct.pack_into(">IB", data, first * SECTOR, len(payload) + 1, 2)
        data[first * SECTOR + 5:first * SECTOR + 5 + len(payload)] = payload
    return data


def entry(data, i, value):
    struct.pack_into(">I", data, 4 * i, value)


def store_program(stores):
    out = bytes([len(stores)])
    for i, sectors in stores:
        out += bytes([(sectors - 1) << 7 | i >> 8, i & 255])
    return out


def regions():
    # Chunks (0..3, 0) in sectors 2, 3-4, 5 and 6 of a 7-sector file.
    good = region_file({0: (2, 1), 1: (3, 2), 2: (5, 1), 3: (6, 1)}, 7)
    # Grow the file past every damaged run, store the even chunks of row 0
    # again, then fill whatever the stores freed.
    stores = [(32 + k, 2) for k in range(10)] + [(i, 1) for i in (0, 2, 4, 6)] + [(64 + k, 1) for k in range(10)]
    program = store_program(stores)
    cases = {"good-region": good}
    cases["damaged-region-cut-in-locations"] = good[:2000]
    cases["damaged-region-cut-in-timestamps"] = good[:6000]
    cases["damaged-region-cut-in-record"] = good[:3 * SECTOR + 100]
    past_end = bytearray(good)
    entry(past_end, 4, 12 << 8 | 2)
    cases["damaged-region-entry-past-end"] = past_end
    in_header = bytearray(good)
    entry(in_header, 5, 1 << 8 | 2)
    cases["damaged-region-entry-in-header"] = in_header
    shared = bytearray(good)
    entry(shared, 6, 3 << 8 | 2)
    cases["damaged-region-shared-run"] = shared
    long_record = bytearray(good)
    struct.pack_into(">I", long_record, 3 * SECTOR, 2 * SECTOR)  # runs into sector 5, which chunk 2 frees
    struct.pack_into(">I", long_record, 5 * SECTOR, 100)  # whose record a later store does not write alike
    cases["damaged-region-record-past-its-run"] = long_record
    for name, data in cases.items():
        write("fuzz_region_file", name, program + bytes(data))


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
    flood = named(9, "Flood", b"\x0a" + struct.pack(">I", 900000) + bytes(900000))  # within the unpacking cap
    chunk("damaged-empty-compound-flood", level(tiles=chest_list(), extra=flood))

    stored = entity_seeds()
    chunk("good-entities", level(entities=stored))

    write("fuzz_tag_reader", "good-level", good)
    write("fuzz_tag_reader", "damaged-truncated", good[:100])
    write("fuzz_tag_reader", "damaged-deep-lists", b"\x09\x00\x00" + b"\x09\x00\x00\x00\x01" * 3000)
    write("fuzz_tag_reader", "damaged-huge-end-list", b"\x09\x00\x00\x00\xff\xff\xff\xff")
    write("fuzz_tag_reader", "damaged-huge-string-list", b"\x09\x00\x00\x08\x7f\xff\xff\xff\x00\x00")
    write("fuzz_tag_reader", "damaged-type-11", b"\x0a\x00\x00\x0b\x00\x01a\x00")
    small_flood = b"\x09\x00\x00\x0a" + struct.pack(">I", 20000) + bytes(20000)
    write("fuzz_tag_reader", "damaged-empty-compound-flood", small_flood)
    # Parses within the budget its trailing bytes give; written back, it is far shorter.
    write("fuzz_tag_reader", "flood-then-trailing-bytes", b"\x09\x00\x00\x0a" + struct.pack(">I", 3000) + bytes(33000))

    regions()
    level_seeds()


if __name__ == "__main__":
    main()
