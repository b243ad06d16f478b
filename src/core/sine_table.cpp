#include "core/sine_table.h"

#include <cmath>
#include <numbers>

#include "core/saturate.h"

namespace quarrow {

namespace {

std::array<float, 65536> buildTable() {
    std::array<float, 65536> table{};
    for (int i = 0; i < 65536; ++i) {
        table[i] = static_cast<float>(std::sin(static_cast<double>(i) * 2.0 * std::numbers::pi / 65536.0));
    }
    return table;
}

} // namespace

const std::array<float, 65536>& sineTable() {
    static const std::array<float, 65536> table = buildTable();
    return table;
}

float tableSin(float angle) {
    float scaled = angle * 10430.378f;
    return sineTable()[static_cast<uint32_t>(saturatingCast<int32_t>(scaled)) & 0xffff];
}

float tableCos(float angle) {
    float scaled = angle * 10430.378f + 16384.0f;
    return sineTable()[static_cast<uint32_t>(saturatingCast<int32_t>(scaled)) & 0xffff];
}

} // namespace quarrow
