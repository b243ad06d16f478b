/*
 * Scans the alpha of the glyph cells to fill the table of advances.
 */
#include "client/gui/font_widths.h"

#include "core/error.h"

namespace quarrow {

GlyphWidths measureGlyphWidths(std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
    QUARROW_CHECK(width >= kFontSheetSize && height >= kFontSheetSize, "the font sheet is 128 by 128");
    QUARROW_CHECK(rgba.size() >= size_t(width) * height * 4, "the pixels cover the sheet");
    GlyphWidths widths{};
    for (int b = 0; b < 256; ++b) {
        const int x0 = (b % 16) * 8, y0 = (b / 16) * 8;
        // -1 marks an empty cell; columns run left to right, so the last hit is the rightmost.
        int rightmost = -1;
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
                if (rgba[(size_t(y0 + y) * width + size_t(x0 + x)) * 4 + 3] != 0) rightmost = x;
        // Rightmost column 4 gives 6: five columns and one of spacing.
        widths[b] = rightmost < 0 ? 1 : uint8_t(rightmost + 2);
    }
    // Set after the loop, which would overwrite it.
    widths[' '] = kSpaceAdvance;
    return widths;
}

} // namespace quarrow
