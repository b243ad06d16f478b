/*
 * Steps a whole-number factor up while the window still holds the minimum scaled screen, then
 * divides the window size by it.
 */
#include "core/gui_scale.h"

#include <algorithm>
#include <cmath>

namespace quarrow {

namespace {

inline constexpr int kMinScaledWidth = 320;
inline constexpr int kMinScaledHeight = 240;

} // namespace

GuiScale computeGuiScale(std::optional<WindowSize> window, uint32_t guiScaleOption) {
    WindowSize w = window.value_or(kUnknownWindowSize);
    // A minimised window reports 0 by 0; as 1 by 1 no GUI size is ever 0.
    w.width = std::max(w.width, 1);
    w.height = std::max(w.height, 1);
    uint32_t n = 1;
    // For 854 by 480, n reaches 2 (427 by 240) and stops, as 854 / 3 is 284. An option of 0 never
    // equals n, so the size alone decides.
    while (n != guiScaleOption && w.width / static_cast<int32_t>(n + 1) >= kMinScaledWidth &&
           w.height / static_cast<int32_t>(n + 1) >= kMinScaledHeight) {
        ++n;
    }
    GuiScale s;
    s.scale = static_cast<float>(n);
    s.width = static_cast<float>(w.width) / s.scale;
    s.height = static_cast<float>(w.height) / s.scale;
    s.widthCeil = std::ceil(s.width);
    s.heightCeil = std::ceil(s.height);
    return s;
}

} // namespace quarrow
