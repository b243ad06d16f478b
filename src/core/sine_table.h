// The 65536-entry sine table. Cave and ore-vein shapes depend on these exact
// single-precision values and on the index rule.
#pragma once

#include <array>
#include <cstdint>

#include "core/saturate.h"

namespace quarrow {

namespace detail {
// Filled before main; nothing may read it from another static initialiser.
extern const std::array<float, 65536> sineTableData;
} // namespace detail

inline const std::array<float, 65536>& sineTable() { return detail::sineTableData; }

// Entry (int)(angle * 10430.378) & 0xffff, in single precision, the
// conversion saturating (NaN gives entry 0).
inline float tableSin(float angle) {
    float scaled = angle * 10430.378f;
    return detail::sineTableData[static_cast<uint32_t>(saturatingCast<int32_t>(scaled)) & 0xffff];
}

inline float tableCos(float angle) {
    float scaled = angle * 10430.378f + 16384.0f;
    return detail::sineTableData[static_cast<uint32_t>(saturatingCast<int32_t>(scaled)) & 0xffff];
}

} // namespace quarrow
