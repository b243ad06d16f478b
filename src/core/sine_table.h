// The 65536-entry sine table. Cave and ore-vein shapes depend on these exact
// single-precision values and on the index rule.
#pragma once

#include <array>
#include <cstdint>

namespace quarrow {

const std::array<float, 65536>& sineTable();

float tableSin(float angle);
float tableCos(float angle);

} // namespace quarrow
