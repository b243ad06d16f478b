// Built with AVX-512 enabled (see CMakeLists.txt); called only when
// wide::supported() says the processor runs it.
//
// The hashes are byte work: a permutation of 0..255 repeated in its upper
// half gives p[i] = p[i mod 256], so every hash can be kept modulo 256 in a
// byte and looked up 64 lanes at a time in a 256-byte table held in four
// registers. The floating-point work runs eight points at a time, each lane
// through the scalar formulas of noise_forms.h.
#include "core/gen/gen_wide.h"

#if defined(__x86_64__) && defined(__AVX512F__) && defined(__AVX512DQ__) && defined(__AVX512BW__) &&                   \
    defined(__AVX512VL__) && defined(__AVX512VBMI__)

#include <immintrin.h>

#include "core/gen/noise.h"
#include "core/gen/noise_forms.h"

namespace quarrow::wide {

extern const bool kBuilt = true;

namespace {

using namespace gen;

using Lanes = double __attribute__((vector_size(64)));
constexpr int kLanes = 8;
constexpr int kBytes = 64;

inline Lanes lanes(__m512d v) { return reinterpret_cast<Lanes>(v); }
inline __m512d raw(Lanes v) { return reinterpret_cast<__m512d>(v); }
inline Lanes splat(double v) { return lanes(_mm512_set1_pd(v)); }

inline __mmask8 firstLanes(uint64_t n) { return static_cast<__mmask8>(n >= kLanes ? 0xFF : (1u << n) - 1u); }

// Eight bytes as the low bits of eight 64-bit lanes.
inline __m512i widenBytes(const uint8_t* bytes) {
    return _mm512_maskz_cvtepu8_epi64(0xFF, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
}

// A 256-entry byte table in four registers, looked up 64 lanes at a time.
struct ByteTable {
    __m512i part[4];

    __m512i at(__m512i index) const {
        const __m512i low = _mm512_permutex2var_epi8(part[0], index, part[1]);
        const __m512i high = _mm512_permutex2var_epi8(part[2], index, part[3]);
        return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
    }
};

// Entries 0..255 of a permutation, each passed through map.
template <typename Map> ByteTable byteTable(const int32_t* p, Map map) {
    alignas(64) uint8_t bytes[256];
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(map(p[i]));
    ByteTable t;
    for (int k = 0; k < 4; ++k) t.part[k] = _mm512_load_si512(bytes + 64 * k);
    return t;
}

// A table of up to 16 doubles looked up by the low four bits of 64-bit lanes.
struct Table16 {
    __m512d low, high;

    Lanes at(__m512i index) const { return lanes(_mm512_permutex2var_pd(low, index, high)); }
};

Table16 table16(const double* values, uint64_t count) {
    alignas(64) double padded[16] = {};
    for (uint64_t i = 0; i < count; ++i) padded[i] = values[i];
    return {_mm512_load_pd(padded), _mm512_load_pd(padded + 8)};
}

// A table of up to 32 doubles looked up by the low five bits of 64-bit lanes.
struct Table32 {
    __m512d part[4];

    Lanes at(__m512i index) const {
        const __m512d low = _mm512_permutex2var_pd(part[0], index, part[1]);
        const __m512d high = _mm512_permutex2var_pd(part[2], index, part[3]);
        return lanes(_mm512_mask_blend_pd(_mm512_test_epi64_mask(index, _mm512_set1_epi64(16)), low, high));
    }
};

Table32 table32(const double* values, uint64_t count) {
    alignas(64) double padded[32] = {};
    for (uint64_t i = 0; i < count; ++i) padded[i] = values[i];
    Table32 t;
    for (int k = 0; k < 4; ++k) t.part[k] = _mm512_load_pd(padded + 8 * k);
    return t;
}

// A table of up to 64 bytes looked up by the low six bits of byte lanes.
__m512i table64(const int32_t* values, uint64_t count) {
    alignas(64) uint8_t bytes[64] = {};
    for (uint64_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(values[i]);
    return _mm512_load_si512(bytes);
}

// The three components of the 16 gradients.
struct GradientTables {
    Table16 x, y, z;
};

const GradientTables& gradientTables() {
    static const GradientTables tables = [] {
        double values[3][16];
        for (int i = 0; i < 16; ++i) {
            values[0][i] = kGradients3d[i].x;
            values[1][i] = kGradients3d[i].y;
            values[2][i] = kGradients3d[i].z;
        }
        return GradientTables{table16(values[0], 16), table16(values[1], 16), table16(values[2], 16)};
    }();
    return tables;
}

// The grid's points in output order, as axis indices, and per point the
// eight corner gradients of the octave being added.
struct GridPoints {
    uint64_t sizeX = 0, sizeY = 0, sizeZ = 0, count = 0;
    alignas(64) uint8_t ix[kMaxPoints], iy[kMaxPoints], iz[kMaxPoints];
    alignas(64) uint8_t gradient[8][kMaxPoints];

    void layOut(uint64_t x, uint64_t y, uint64_t z) {
        if (x == sizeX && y == sizeY && z == sizeZ) return;
        sizeX = x;
        sizeY = y;
        sizeZ = z;
        count = 0;
        for (uint64_t a = 0; a < x; ++a) {
            for (uint64_t c = 0; c < z; ++c) {
                for (uint64_t b = 0; b < y; ++b, ++count) {
                    ix[count] = static_cast<uint8_t>(a);
                    iy[count] = static_cast<uint8_t>(b);
                    iz[count] = static_cast<uint8_t>(c);
                }
            }
        }
        // Lanes past the last point read index 0 of every axis.
        for (uint64_t n = count; n % kBytes != 0; ++n) ix[n] = iy[n] = iz[n] = 0;
    }
};

inline __m512i loadBytes(const uint8_t* bytes) { return _mm512_load_si512(bytes); }
inline void storeBytes(uint8_t* bytes, __m512i v) { _mm512_store_si512(bytes, v); }

// The eight corner gradients of every point: cornerHashes and
// cornerGradients, modulo 256, 64 points at a time.
void hashPoints(GridPoints& grid, const int32_t* permutation, const AxisSamples& x, const AxisSamples& y,
                const AxisSamples& z) {
    const ByteTable p = byteTable(permutation, [](int32_t v) { return v; });
    const ByteTable gradientOf = byteTable(permutation, [](int32_t v) { return v & 15; });
    const __m512i cellsX = table64(x.cell, x.count), cellsY = table64(y.cell, y.count);
    const __m512i cellsZ = table64(z.cell, z.count);
    const __m512i one = _mm512_set1_epi8(1);
    for (uint64_t n = 0; n < grid.count; n += kBytes) {
        const __m512i cx = _mm512_maskz_permutexvar_epi8(~0ull, loadBytes(grid.ix + n), cellsX);
        const __m512i cy = _mm512_maskz_permutexvar_epi8(~0ull, loadBytes(grid.iy + n), cellsY);
        const __m512i cz = _mm512_maskz_permutexvar_epi8(~0ull, loadBytes(grid.iz + n), cellsZ);
        const __m512i a = _mm512_add_epi8(p.at(cx), cy);
        const __m512i b = _mm512_add_epi8(p.at(_mm512_add_epi8(cx, one)), cy);
        const __m512i aa = _mm512_add_epi8(p.at(a), cz), ab = _mm512_add_epi8(p.at(_mm512_add_epi8(a, one)), cz);
        const __m512i ba = _mm512_add_epi8(p.at(b), cz), bb = _mm512_add_epi8(p.at(_mm512_add_epi8(b, one)), cz);
        const __m512i hashes[8] = {aa,
                                   ba,
                                   ab,
                                   bb,
                                   _mm512_add_epi8(aa, one),
                                   _mm512_add_epi8(ba, one),
                                   _mm512_add_epi8(ab, one),
                                   _mm512_add_epi8(bb, one)};
        for (int c = 0; c < 8; ++c) storeBytes(grid.gradient[c] + n, gradientOf.at(hashes[c]));
    }
}

// Adds weight times the blend of every needed point to out.
void blendPoints(const GridPoints& grid, const AxisSamples& x, const AxisSamples& y, const AxisSamples& z,
                 double weight, double* out, const uint8_t* needed) {
    const GradientTables& g = gradientTables();
    const Table16 fracX = table16(x.frac, x.count), fadeX = table16(x.faded, x.count);
    const Table32 fracY = table32(y.frac, y.count), fadeY = table32(y.faded, y.count);
    const Table16 fracZ = table16(z.frac, z.count), fadeZ = table16(z.faded, z.count);
    const Lanes one = splat(1.0), w = splat(weight);
    for (uint64_t n = 0; n < grid.count; n += kLanes) {
        __mmask8 mask = firstLanes(grid.count - n);
        if (needed != nullptr) {
            alignas(16) uint8_t keep[kLanes] = {};
            for (uint64_t l = 0; l < kLanes && n + l < grid.count; ++l) keep[l] = needed[n + l];
            mask &= _mm512_test_epi64_mask(widenBytes(keep), _mm512_set1_epi64(0xFF));
            if (mask == 0) continue;
        }
        Lanes corners[8][3];
        for (int c = 0; c < 8; ++c) {
            const __m512i index = widenBytes(grid.gradient[c] + n);
            corners[c][0] = g.x.at(index);
            corners[c][1] = g.y.at(index);
            corners[c][2] = g.z.at(index);
        }
        const __m512i ix = widenBytes(grid.ix + n), iy = widenBytes(grid.iy + n), iz = widenBytes(grid.iz + n);
        const Lanes v = blendCorners(corners, fracX.at(ix), fracY.at(iy), fracZ.at(iz), fadeX.at(ix), fadeY.at(iy),
                                     fadeZ.at(iz), one) *
                        w;
        const Lanes sum = lanes(_mm512_maskz_loadu_pd(mask, out + n)) + v;
        _mm512_mask_storeu_pd(out + n, mask, raw(sum));
    }
}

} // namespace

void addOctave3d(const int32_t* permutation, const AxisSamples& x, const AxisSamples& y, const AxisSamples& z,
                 double weight, double* out, const uint8_t* needed) {
    static thread_local GridPoints grid;
    grid.layOut(x.count, y.count, z.count);
    hashPoints(grid, permutation, x, y, z);
    blendPoints(grid, x, y, z, weight, out, needed);
}

namespace {

// The x and y components of the 12 simplex gradients, padded to 16 entries.
struct SimplexTables {
    Table16 x, y;
};

const SimplexTables& simplexTables() {
    static const SimplexTables tables = [] {
        double values[2][16] = {};
        for (int i = 0; i < 12; ++i) {
            values[0][i] = static_cast<double>(kSimplexGradients[i][0]);
            values[1][i] = static_cast<double>(kSimplexGradients[i][1]);
        }
        return SimplexTables{table16(values[0], 16), table16(values[1], 16)};
    }();
    return tables;
}

// The simplex floor of each lane: the truncation, one less at or below 0.
// Lanes outside the int range saturate as the scalar floor does.
__m256i simplexFloors(__m512d v) {
    const __mmask8 inRange = _mm512_cmp_pd_mask(v, _mm512_set1_pd(-2147483648.0), _CMP_GT_OQ) &
                             _mm512_cmp_pd_mask(v, _mm512_set1_pd(2147483647.0), _CMP_LT_OQ);
    if (inRange != 0xFF) {
        alignas(64) double values[kLanes];
        alignas(32) int32_t floors[kLanes];
        _mm512_store_pd(values, v);
        for (int l = 0; l < kLanes; ++l) floors[l] = simplexFloor(values[l]);
        return _mm256_load_si256(reinterpret_cast<const __m256i*>(floors));
    }
    const __m256i t = _mm512_maskz_cvttpd_epi32(0xFF, v);
    const __mmask8 atOrBelowZero = _mm512_cmp_pd_mask(v, _mm512_setzero_pd(), _CMP_LE_OQ);
    return _mm256_mask_sub_epi32(t, atOrBelowZero, t, _mm256_set1_epi32(1));
}

inline Lanes fromInts(__m256i v) { return lanes(_mm512_maskz_cvtepi32_pd(0xFF, v)); }

// Eight 32-bit lanes, modulo 256, as the low bytes of a byte vector.
inline __m512i lowBytes(__m256i v) { return _mm512_zextsi128_si512(_mm256_maskz_cvtepi32_epi8(0xFF, v)); }

// The permutation as bytes, and reduced modulo 12 for the corner gradients.
struct SimplexHash {
    ByteTable p, gradient;
};

// simplexNoise2d for eight points.
Lanes simplexLanes(const SimplexHash& hash, Lanes xin, Lanes zin) {
    const Lanes s = (xin + zin) * kSkew;
    const __m256i i = simplexFloors(raw(xin + s)), j = simplexFloors(raw(zin + s));
    const Lanes t = fromInts(_mm256_add_epi32(i, j)) * kUnskew;
    const Lanes x0 = xin - (fromInts(i) - t);
    const Lanes y0 = zin - (fromInts(j) - t);
    const __mmask8 xFirst = _mm512_cmp_pd_mask(raw(x0), raw(y0), _CMP_GT_OQ);
    const __m256i i1 = _mm256_maskz_set1_epi32(xFirst, 1);
    const __m256i j1 = _mm256_maskz_set1_epi32(static_cast<__mmask8>(~xFirst), 1);
    const Lanes x1 = x0 - fromInts(i1) + kUnskew, y1 = y0 - fromInts(j1) + kUnskew;
    const Lanes x2 = x0 - 1.0 + kUnskew2, y2 = y0 - 1.0 + kUnskew2;
    // simplexCornerGradients, modulo 256.
    const __m512i ii = lowBytes(i), jj = lowBytes(j), si = lowBytes(i1), sj = lowBytes(j1);
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i g0 = hash.gradient.at(_mm512_add_epi8(ii, hash.p.at(jj)));
    const __m512i g1 = hash.gradient.at(_mm512_add_epi8(_mm512_add_epi8(ii, si), hash.p.at(_mm512_add_epi8(jj, sj))));
    const __m512i g2 = hash.gradient.at(_mm512_add_epi8(_mm512_add_epi8(ii, one), hash.p.at(_mm512_add_epi8(jj, one))));
    const auto zeroWhereNegative = [](Lanes t, Lanes v) {
        return lanes(_mm512_mask_blend_pd(_mm512_cmp_pd_mask(raw(t), _mm512_setzero_pd(), _CMP_LT_OQ), raw(v),
                                          _mm512_setzero_pd()));
    };
    const SimplexTables& tables = simplexTables();
    const __m512i corners[3] = {g0, g1, g2};
    const Lanes xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    Lanes shares[3];
    for (int c = 0; c < 3; ++c) {
        const __m512i index = _mm512_maskz_cvtepu8_epi64(0xFF, _mm512_maskz_extracti32x4_epi32(0xF, corners[c], 0));
        shares[c] = simplexCorner(tables.x.at(index), tables.y.at(index), xs[c], ys[c], zeroWhereNegative);
    }
    return 70.0 * (shares[0] + shares[1] + shares[2]);
}

} // namespace

void addSimplexOctave(const int32_t* permutation, const double* xin, uint64_t countX, const double* zin,
                      uint64_t countZ, double amplitude, double* out) {
    const SimplexHash hash{byteTable(permutation, [](int32_t v) { return v; }),
                           byteTable(permutation, [](int32_t v) { return v % 12; })};
    const Lanes a = splat(amplitude);
    for (uint64_t i = 0; i < countX; ++i) {
        const Lanes x = splat(xin[i]);
        double* row = out + i * countZ;
        for (uint64_t k = 0; k < countZ; k += kLanes) {
            const __mmask8 mask = firstLanes(countZ - k);
            const Lanes z = lanes(_mm512_maskz_loadu_pd(mask, zin + k));
            const Lanes v = simplexLanes(hash, x, z);
            const Lanes sum = lanes(_mm512_maskz_loadu_pd(mask, row + k)) + a * v;
            _mm512_mask_storeu_pd(row + k, mask, raw(sum));
        }
    }
}

namespace {

// The terms of 16 consecutive coordinates from `from`, as two registers;
// lanes past the box are computed and never used. Spans of 8 or fewer need
// only the first register.
void blobTerms(int32_t from, int64_t span, double centre, double h, __m512d (&out)[2]) {
    const __m256i steps = _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    for (int half = 0; half < 2; ++half) {
        if (half * 8 >= span) {
            out[half] = _mm512_set1_pd(2.0); // past the box: never below 1
            continue;
        }
        const __m256i coordinates = _mm256_add_epi32(_mm256_set1_epi32(from + half * 8), steps);
        const Lanes f = (fromInts(coordinates) + 0.5 - centre) / h;
        out[half] = raw(f * f);
    }
}

// The lanes of two registers below 1, as 16 bits.
inline __mmask16 belowOne(__m512d low, __m512d high) {
    const __m512d one = _mm512_set1_pd(1.0);
    return static_cast<__mmask16>(_mm512_cmp_pd_mask(low, one, _CMP_LT_OQ) |
                                  (_mm512_cmp_pd_mask(high, one, _CMP_LT_OQ) << 8));
}

inline __mmask16 firstBits(int64_t n) { return static_cast<__mmask16>((1u << n) - 1u); }

} // namespace

namespace {

// One blob of a vein, its box from the floors of centre -+ h.
void carveBlob(const Blob& b, const VeinChunks& chunks, const __m128i replacedBytes, const __m128i newBytes) {
    // The six floors at once: x - h, x + h, y - h, y + h, z - h, z + h.
    // (c - h is c + -h, so the lanes add the signed half sizes.)
    const __m512d centres = _mm512_set_pd(0, 0, b.cz, b.cz, b.cy, b.cy, b.cx, b.cx);
    const __m512d halves = _mm512_set_pd(0, 0, b.h, -b.h, b.h, -b.h, b.h, -b.h);
    const __m512d floors =
        _mm512_maskz_roundscale_pd(0xFF, _mm512_add_pd(centres, halves), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    alignas(32) int32_t box[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(box), _mm512_maskz_cvttpd_epi32(0xFF, floors));
    const int32_t x0 = box[0], x1 = box[1], z0 = box[4], z1 = box[5];
    const int32_t y0 = box[2] < 0 ? 0 : box[2], y1 = box[3] > kWorldHeight - 1 ? kWorldHeight - 1 : box[3];
    if (x0 > x1 || y0 > y1 || z0 > z1) return;
    const int64_t spanX = int64_t{x1} - x0 + 1, spanY = int64_t{y1} - y0 + 1, spanZ = int64_t{z1} - z0 + 1;
    __m512d xTerms[2], yTerms[2], zTerms[2];
    blobTerms(x0, spanX, b.cx, b.h, xTerms);
    blobTerms(y0, spanY, b.cy, b.h, yTerms);
    blobTerms(z0, spanZ, b.cz, b.h, zTerms);
    alignas(64) double xs[16], zs[16];
    _mm512_store_pd(xs, xTerms[0]);
    _mm512_store_pd(xs + 8, xTerms[1]);
    _mm512_store_pd(zs, zTerms[0]);
    _mm512_store_pd(zs + 8, zTerms[1]);
    const __mmask16 rows = firstBits(spanY);
    const __mmask16 columns = firstBits(spanZ);
    for (int64_t i = 0; i < spanX; ++i) {
        const double ex = xs[i];
        if (ex >= 1.0) continue;
        const int32_t x = static_cast<int32_t>(x0 + i);
        const int ci = (x >> 4) - chunks.chunkX;
        const __m512d exLanes = _mm512_set1_pd(ex);
        // Columns whose x and z terms reach 1 cannot pass with any y term.
        unsigned open = belowOne(_mm512_add_pd(exLanes, zTerms[0]), _mm512_add_pd(exLanes, zTerms[1])) & columns;
        const __m512d rowLow = _mm512_add_pd(exLanes, yTerms[0]), rowHigh = _mm512_add_pd(exLanes, yTerms[1]);
        while (open != 0) {
            const int k = __builtin_ctz(open);
            open &= open - 1;
            const int32_t z = z0 + k;
            const int ck = (z >> 4) - chunks.chunkZ;
            uint8_t* const blocks = chunks.blocks[ci][ck];
            if (blocks == nullptr) continue; // reads as air, and writes there are skipped
            const __m512d ez = _mm512_set1_pd(zs[k]);
            const __mmask16 inside = belowOne(_mm512_add_pd(rowLow, ez), _mm512_add_pd(rowHigh, ez)) & rows;
            uint8_t* const column = blocks + ((x & 15) << 11 | (z & 15) << 7 | y0);
            const __m128i cells = _mm_maskz_loadu_epi8(inside, column);
            const __mmask16 hit = _mm_mask_cmpeq_epi8_mask(inside, cells, replacedBytes);
            if (hit == 0) continue;
            _mm_mask_storeu_epi8(column, hit, newBytes);
            *chunks.modified[ci][ck] = true;
        }
    }
}

} // namespace

void carveVein(const Blob* blobs, size_t count, const VeinChunks& chunks, uint8_t replaced, uint8_t newId) {
    const __m128i replacedBytes = _mm_set1_epi8(static_cast<char>(replaced));
    const __m128i newBytes = _mm_set1_epi8(static_cast<char>(newId));
    for (size_t i = 0; i < count; ++i) carveBlob(blobs[i], chunks, replacedBytes, newBytes);
}

bool anyStateFrom(uint64_t start, const uint64_t* multipliers, const uint64_t* addends, int n, uint64_t from) {
    const __m512i s = _mm512_set1_epi64(static_cast<long long>(start));
    const __m512i mask = _mm512_set1_epi64((1ll << 48) - 1), limit = _mm512_set1_epi64(static_cast<long long>(from));
    __mmask8 found = 0;
    for (int k = 1; k <= n; k += kLanes) {
        const __mmask8 lanes = firstLanes(static_cast<uint64_t>(n - k + 1));
        const __m512i m = _mm512_maskz_loadu_epi64(lanes, multipliers + k);
        const __m512i a = _mm512_maskz_loadu_epi64(lanes, addends + k);
        const __m512i state = _mm512_and_si512(_mm512_add_epi64(_mm512_mullo_epi64(m, s), a), mask);
        found |= _mm512_mask_cmpge_epu64_mask(lanes, state, limit);
    }
    return found != 0;
}

} // namespace quarrow::wide

#else

// Without AVX-512 at build time the wide form does not exist; supported()
// says so and these are never called.
namespace quarrow::wide {
extern const bool kBuilt = false;
void addOctave3d(const int32_t*, const AxisSamples&, const AxisSamples&, const AxisSamples&, double, double*,
                 const uint8_t*) {}
void addSimplexOctave(const int32_t*, const double*, uint64_t, const double*, uint64_t, double, double*) {}
void carveVein(const Blob*, size_t, const VeinChunks&, uint8_t, uint8_t) {}
bool anyStateFrom(uint64_t, const uint64_t*, const uint64_t*, int, uint64_t) { return false; }
} // namespace quarrow::wide

#endif
