#!/usr/bin/env python3
"""Reference values for the octave noise and the climate, computed in Python
(IEEE doubles, each operation in the written order) straight from the
formulas, independently of the C++ code. Prints the figures used by
tests/core/gen/noise_vectors_test.cpp."""
import math
import struct

from random_vectors import Rand, s32


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


def make_octaves(r, count):
    octaves = []
    for _ in range(count):
        xo = r.next_double() * 256.0
        yo = r.next_double() * 256.0
        zo = r.next_double() * 256.0
        p = list(range(256))
        for j in range(256):
            k = j + r.next_int(256 - j)
            p[j], p[k] = p[k], p[j]
        octaves.append((xo, yo, zo, p + p))
    return octaves


def sat_trunc(v):
    if v != v:
        return 0
    if v >= 2147483647.0:
        return 2147483647
    if v <= -2147483648.0:
        return -2147483648
    return int(v)


def nfloor(v):
    t = sat_trunc(v)
    return s32(t - 1) if t > v else t


def fade(t):
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0)


def lerp(t, a, b):
    return a + t * (b - a)


def grad(h, x, y, z):
    h4 = h & 15
    u = x if h4 < 8 else y
    v = y if h4 < 4 else (x if h4 in (12, 14) else z)
    return (-u if h & 1 else u) + (-v if h & 2 else v)


def improved(p, x, y, z):
    fx, fy, fz = nfloor(x), nfloor(y), nfloor(z)
    X, Y, Z = fx & 255, fy & 255, fz & 255
    x, y, z = x - fx, y - fy, z - fz
    u, v, w = fade(x), fade(y), fade(z)
    A = p[X] + Y
    AA = p[A] + Z
    AB = p[A + 1] + Z
    B = p[X + 1] + Y
    BA = p[B] + Z
    BB = p[B + 1] + Z
    return lerp(w, lerp(v, lerp(u, grad(p[AA], x, y, z), grad(p[BA], x - 1, y, z)),
                        lerp(u, grad(p[AB], x, y - 1, z), grad(p[BB], x - 1, y - 1, z))),
                lerp(v, lerp(u, grad(p[AA + 1], x, y, z - 1), grad(p[BA + 1], x - 1, y, z - 1)),
                     lerp(u, grad(p[AB + 1], x, y - 1, z - 1), grad(p[BB + 1], x - 1, y - 1, z - 1))))


def improved2d(p, x, z):
    fx, fz = nfloor(x), nfloor(z)
    X, Z = fx & 255, fz & 255
    x, z = x - fx, z - fz
    u, w = fade(x), fade(z)
    A = p[X]
    AA = p[A] + Z
    B = p[X + 1]
    BA = p[B] + Z
    return lerp(w, lerp(u, grad(p[AA], x, 0, z), grad(p[BA], x - 1, 0, z)),
                lerp(u, grad(p[AA + 1], x, 0, z - 1), grad(p[BA + 1], x - 1, 0, z - 1)))


def perlin(octaves, start, size, scale):
    sx, sy, sz = size
    out = [0.0] * (sx * sy * sz)
    f = 1.0
    for (xo, yo, zo, p) in octaves:
        for ix in range(sx):
            x = (ix + start[0]) * (scale[0] * f) + xo
            for iz in range(sz):
                z = (iz + start[2]) * (scale[2] * f) + zo
                if sy == 1:
                    out[ix * sz + iz] += improved2d(p, x, z) * (1.0 / f)
                    continue
                for iy in range(sy):
                    y = (iy + start[1]) * (scale[1] * f) + yo
                    out[(ix * sz + iz) * sy + iy] += improved(p, x, y, z) * (1.0 / f)
        f *= 0.5
    return out


GRAD2 = [(1, 1), (-1, 1), (1, -1), (-1, -1), (1, 0), (-1, 0), (1, 0), (-1, 0), (0, 1), (0, -1), (0, 1), (0, -1)]
SKEW = 0.36602540378443865
UNSKEW = 0.2113248654051871


def sfloor(v):
    t = sat_trunc(v)
    return s32(t - 1) if v <= 0 else t


def simplex(p, xin, zin):
    s = (xin + zin) * SKEW
    i = sfloor(xin + s)
    j = sfloor(zin + s)
    t = s32(i + j) * UNSKEW
    x0 = xin - (i - t)
    y0 = zin - (j - t)
    i1, j1 = (1, 0) if x0 > y0 else (0, 1)
    x1 = x0 - i1 + UNSKEW
    y1 = y0 - j1 + UNSKEW
    x2 = x0 - 1.0 + 0.4226497308103742
    y2 = y0 - 1.0 + 0.4226497308103742
    ii, jj = i & 255, j & 255
    gs = [p[ii + p[jj]] % 12, p[ii + i1 + p[jj + j1]] % 12, p[ii + 1 + p[jj + 1]] % 12]
    total = 0.0
    for g, x, y in zip(gs, (x0, x1, x2), (y0, y1, y2)):
        c = 0.5 - x * x - y * y
        if c < 0:
            n = 0.0
        else:
            c *= c
            n = c * c * (GRAD2[g][0] * x + GRAD2[g][1] * y)
        total = total + n
    return 70.0 * total


def simplex_octaves(octaves, sx0, sz0, cx, cz, scx, scz, factor):
    out = [0.0] * (cx * cz)
    sx, sz = scx / 1.5, scz / 1.5
    f, g = 1.0, 1.0
    for (xo, yo, zo, p) in octaves:
        for i in range(cx):
            for k in range(cz):
                xin = (i + sx0) * (f * sx) + xo
                zin = yo + (f * sz) * (k + sz0)
                out[i * cz + k] += (0.55 / g) * simplex(p, xin, zin)
        f *= factor
        g *= 0.5
    return out


def climate(seed, x, z):
    m = (1 << 64) - 1
    t = make_octaves(Rand((seed * 9871) & m), 4)
    h = make_octaves(Rand((seed * 39811) & m), 4)
    v = make_octaves(Rand((seed * 543321) & m), 2)
    T = simplex_octaves(t, x, z, 2, 2, 0.02500000037252903, 0.02500000037252903, 0.25)
    H = simplex_octaves(h, x, z, 2, 2, 0.05000000074505806, 0.05000000074505806, 1.0 / 3.0)
    V = simplex_octaves(v, x, z, 2, 2, 0.25, 0.25, 1.0 / 1.7)
    temps, hums = [], []
    for i in range(4):
        w = 1.1 * V[i] + 0.5
        a = w * 0.01 + (0.15 * T[i] + 0.7) * 0.99
        temp = 1.0 - (1.0 - a) * (1.0 - a)
        temps.append(max(min(temp, 1.0), 0.0))
        hum = w * 0.002 + (0.15 * H[i] + 0.5) * 0.998
        hums.append(max(min(hum, 1.0), 0.0))
    return temps, hums


def hexes(vals):
    return ", ".join(v.hex() for v in vals)


def main():
    octs = make_octaves(Rand(2024), 3)
    print("// perlin 3D, seed 2024, 3 octaves, start (-1.5, 3.25, 7), size (2, 3, 2), scale (0.7, 13.1, 0.05)")
    print(hexes(perlin(octs, (-1.5, 3.25, 7.0), (2, 3, 2), (0.7, 13.1, 0.05))))
    print("// perlin 2D, same octaves, start (100, 0, -40.5), size (3, 1, 2), scale (1.121, 1, 200)")
    print(hexes(perlin(octs, (100.0, 0.0, -40.5), (3, 1, 2), (1.121, 1.0, 200.0))))
    print("// simplex, same octaves, start (-20, 33), count (2, 2), scale (0.25, 0.25), factor 1/1.7")
    print(hexes(simplex_octaves(octs, -20.0, 33.0, 2, 2, 0.25, 0.25, 1.0 / 1.7)))
    for seed, x, z in ((1, 0, 0), ((-30000) & ((1 << 64) - 1), -512, 1024)):
        t, h = climate(seed, x, z)
        print("// climate seed", seed, "at", x, z, "(2 x 2 grid): temperatures then humidities")
        print(hexes(t + h))


if __name__ == "__main__":
    main()
