#!/usr/bin/env python3
"""Reference slime chunks, computed with Python's big integers straight from
the chunk-seed formula and the generator's first bounded draw, independently
of the C++ code. Prints the C++ table used by
tests/core/entity/spawn_conditions_test.cpp: for each world seed, the chunks
of a square around the origin (negative ones included) that are slime chunks."""

MUL, ADD, MASK = 0x5DEECE66D, 11, (1 << 48) - 1
SALT = 987234911


def s32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >> 31 else v


def wrap64(v):
    return v & ((1 << 64) - 1)


def next_int_10(seed):
    s = (seed ^ MUL) & MASK
    while True:
        s = (s * MUL + ADD) & MASK
        bits = s32(s >> 17)
        v = bits % 10
        if bits - v + 9 < (1 << 31):
            return v


def is_slime_chunk(world_seed, cx, cz):
    seed = wrap64(world_seed + s32(s32(cx * cx) * 4987142) + s32(cx * 5947611) +
                  s32(cz * cz) * 4392871 + s32(cz * 389711))
    return next_int_10(seed ^ SALT) == 0


def main():
    for world_seed in (0, -7645323):
        chunks = [(x, z) for x in range(-6, 7) for z in range(-6, 7) if is_slime_chunk(world_seed, x, z)]
        print("    {%dll, {%s}}," % (world_seed, ", ".join("{%d, %d}" % c for c in chunks)))
    # Far chunks, where the 32-bit products wrap before widening.
    for x, z in ((46341, 46341), (-46341, 7), (-2000000, -3000000), (100000, -3000000), (-2000000, 46341)):
        print("    {1ll, %d, %d, %s}," % (x, z, "true" if is_slime_chunk(1, x, z) else "false"))


if __name__ == "__main__":
    main()
