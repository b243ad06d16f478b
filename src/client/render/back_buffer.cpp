/*
 * Sizes a buffer for the whole window and fills it with one blocking read from the framebuffer
 * currently bound for reading.
 */
#include "client/render/back_buffer.h"

#include "client/render/gl_procs.h"

namespace quarrow {

std::vector<uint8_t> readBackBufferRgb(WindowSize size) {
    std::vector<uint8_t> rgb(size_t(size.width) * size_t(size.height) * 3);
    const GlProcs& g = gl();
    g.PixelStorei(GL_PACK_ALIGNMENT, 1); // no padding at the row ends
    g.ReadPixels(0, 0, size.width, size.height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

} // namespace quarrow
