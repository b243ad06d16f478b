// Screen arithmetic the GUI and the container clicks share: the whole-number
// factor screens are drawn at for a window size. A plain function of sizes,
// so the core's container code can hit-test slots without knowing the client.
#pragma once

#include <cstdint>
#include <optional>

namespace quarrow {

struct WindowSize {
    int32_t width = 0;
    int32_t height = 0;
};

// What a window whose size cannot be had counts as.
inline constexpr WindowSize kUnknownWindowSize{854, 480};

// The whole-number factor by which screens are drawn, and the window size
// in scaled units.
struct GuiScale {
    float scale = 1;
    float width = 0;
    float height = 0;
    float widthCeil = 0;
    float heightCeil = 0;
};

// The largest factor that keeps at least 320 by 240 scaled units, capped by
// the guiScale option unless that is 0 (automatic). An unknown window size
// counts as 854 by 480, a side below 1 as 1.
GuiScale computeGuiScale(std::optional<WindowSize> window, uint32_t guiScaleOption);

} // namespace quarrow
