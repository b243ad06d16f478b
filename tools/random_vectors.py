#!/usr/bin/env python3
"""Reference values for GameRandom, computed with Python's big integers
straight from the generator's formulas, independently of the C++ code.
Prints the C++ initialiser lists used by tests/core/shared/random_test.cpp."""
import math

MUL, ADD, MASK = 0x5DEECE66D, 11, (1 << 48) - 1


def s32(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v >> 31 else v


def s64(v):
    v &= (1 << 64) - 1
    return v - (1 << 64) if v >> 63 else v


class Rand:
    def __init__(self, seed):
        self.s = (seed ^ MUL) & MASK
        self.g = None

    def next(self, bits):
        self.s = (self.s * MUL + ADD) & MASK
        return s32(self.s >> (48 - bits))

    def next_int(self, n):
        if n & -n == n:
            return s32((n * self.next(31)) >> 31)
        while True:
            bits = self.next(31)
            v = bits % n
            if bits - v + (n - 1) < (1 << 31):
                return v

    def next_long(self):
        return s64((self.next(32) << 32) + self.next(32))

    def next_float(self):
        return self.next(24) / float(1 << 24)

    def next_double(self):
        return ((self.next(26) << 27) + self.next(27)) * 2.0 ** -53

    def next_gaussian(self):
        if self.g is not None:
            g, self.g = self.g, None
            return g
        while True:
            v1 = 2 * self.next_double() - 1
            v2 = 2 * self.next_double() - 1
            s = v1 * v1 + v2 * v2
            if 0 < s < 1:
                break
        m = math.sqrt(-2 * math.log(s) / s)
        self.g = v2 * m
        return v1 * m


def main():
    r = Rand(12345)
    print("nextInt(1):", [r.next_int(1) for _ in range(3)], "then next(32):", r.next(32))
    r = Rand(-8000000000)
    print("nextInt(1000000001):", [r.next_int(1000000001) for _ in range(8)])
    r = Rand(42)
    print("nextInt(16):", [r.next_int(16) for _ in range(5)])
    r = Rand(0)
    print("nextLong:", [r.next_long() for _ in range(4)])
    r = Rand(7)
    print("nextFloat:", [repr(r.next_float()) for _ in range(3)])
    r = Rand(7)
    print("nextDouble:", [repr(r.next_double()) for _ in range(3)])
    r = Rand(99)
    print("nextGaussian:", [repr(r.next_gaussian()) for _ in range(4)], "then next(32):", r.next(32))
    # A bound just above 2^30 rejects often: count draws.
    r = Rand(1)
    vals = [r.next_int((1 << 30) + 1) for _ in range(6)]
    print("nextInt(2^30+1):", vals, "state:", r.s)


if __name__ == "__main__":
    main()
