// What the frame hands every screen, HUD and overlay draw: built once a
// frame after the scene, read only. The records are copies, so a draw
// cannot change the application through it; its meshes come from the
// frame's arena and nothing of it outlives the draw.
#pragma once

#include <memory_resource>

#include "client/gui/font.h"
#include "client/render/shader_program.h"
#include "client/render/texture_set.h"
#include "core/gui_scale.h"

namespace quarrow {

struct ScreenContext {
    std::pmr::memory_resource* memory = nullptr; // the frame arena
    TextureSet textures;
    ShaderProgram shader;
    Font font;
    float mouseX = 0, mouseY = 0; // window pixels, as the last motion event gave them
    GuiScale scale;

    const Texture& texture(TextureId id) const { return textures[id]; }
};

} // namespace quarrow
