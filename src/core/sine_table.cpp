/*
 * Computes the shared table once during static initialisation, each entry in double precision
 * before rounding to float; entry 16384 is sin(pi/2), stored as 1.
 */
#include "core/sine_table.h"

#include <cmath>
#include <numbers>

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

namespace detail {
const std::array<float, 65536> sineTableData = buildTable();
} // namespace detail

} // namespace quarrow
