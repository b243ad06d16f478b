// 4 x 4 matrices of 32-bit floats, column-major as the shader takes them,
// for column vectors: a product A * B applies B first. Rotations turn
// counter-clockwise about their axis when it points at the viewer, angles in
// degrees.
#pragma once

#include <array>
#include <cmath>
#include <numbers>

namespace quarrow {

// A default Mat4 is all zeros, not the identity, so a matrix meant as a transform has to start
// from identity(), as the functions below do.
struct Mat4 {
    std::array<float, 16> m{}; // m[column * 4 + row]

    // Takes the row first although storage runs by column, so at(0, 3) is m[12]. Neither index is
    // checked; both must be 0 to 3.
    float& at(int row, int column) { return m[static_cast<size_t>(column * 4 + row)]; }
    float at(int row, int column) const { return m[static_cast<size_t>(column * 4 + row)]; }

    static Mat4 identity() {
        Mat4 r;
        r.m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        return r;
    }
    // Compares floats exactly, so two matrices that reach the same transform by different products
    // can differ by rounding and compare unequal.
    friend bool operator==(const Mat4&, const Mat4&) = default;
};

// Sums into a fresh matrix, so a = a * b works. With translation(1, 0, 0) * scaling(2, 2, 2), a
// point at x = 3 is scaled to 6 and then moved to 7.
inline Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.at(row, k) * b.at(k, column);
            r.at(row, column) = sum;
        }
    }
    return r;
}

struct Vec4f {
    float x = 0, y = 0, z = 0, w = 0;
};
// Leaves w as it comes out, with no divide by it. A point needs w = 1 for a translation to move
// it; with w = 0 the fourth column drops out.
inline Vec4f operator*(const Mat4& a, Vec4f v) {
    return {a.at(0, 0) * v.x + a.at(0, 1) * v.y + a.at(0, 2) * v.z + a.at(0, 3) * v.w,
            a.at(1, 0) * v.x + a.at(1, 1) * v.y + a.at(1, 2) * v.z + a.at(1, 3) * v.w,
            a.at(2, 0) * v.x + a.at(2, 1) * v.y + a.at(2, 2) * v.z + a.at(2, 3) * v.w,
            a.at(3, 0) * v.x + a.at(3, 1) * v.y + a.at(3, 2) * v.z + a.at(3, 3) * v.w};
}

inline Mat4 translation(float x, float y, float z) {
    Mat4 r = Mat4::identity();
    r.at(0, 3) = x;
    r.at(1, 3) = y;
    r.at(2, 3) = z;
    return r;
}

inline Mat4 scaling(float x, float y, float z) {
    Mat4 r = Mat4::identity();
    r.at(0, 0) = x;
    r.at(1, 1) = y;
    r.at(2, 2) = z;
    return r;
}

// About the unit axis (x, y, z).
inline Mat4 rotation(float degrees, float x, float y, float z) {
    const float a = degrees * (std::numbers::pi_v<float> / 180.0f);
    // The nine terms below combine a symmetric part weighted by t and a part weighted by s that
    // changes sign across the diagonal. For rotationZ(90), c is about 0 and s is 1, so (1, 0, 0)
    // goes to (0, 1, 0). The axis is not normalised here: a length other than 1 would also stretch
    // the result.
    const float c = std::cos(a), s = std::sin(a), t = 1.0f - c;
    Mat4 r = Mat4::identity();
    r.at(0, 0) = t * x * x + c;
    r.at(0, 1) = t * x * y - s * z;
    r.at(0, 2) = t * x * z + s * y;
    r.at(1, 0) = t * x * y + s * z;
    r.at(1, 1) = t * y * y + c;
    r.at(1, 2) = t * y * z - s * x;
    r.at(2, 0) = t * x * z - s * y;
    r.at(2, 1) = t * y * z + s * x;
    r.at(2, 2) = t * z * z + c;
    return r;
}
inline Mat4 rotationX(float degrees) { return rotation(degrees, 1, 0, 0); }
inline Mat4 rotationY(float degrees) { return rotation(degrees, 0, 1, 0); }
inline Mat4 rotationZ(float degrees) { return rotation(degrees, 0, 0, 1); }

} // namespace quarrow
