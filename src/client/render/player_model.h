// Players drawn as bipeds: the skin, each worn armour piece as a layer of
// its own texture, a block worn on the head, and the sleeping player lying
// along its bed. The same boxes serve the small figure of a GUI screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "client/render/biped_model.h"
#include "client/render/texture_set.h"
#include "core/records/player_entity.h"
#include "core/registry/item_table.h"

namespace quarrow {

struct AppState;
struct FacingEye;
struct World;

inline constexpr size_t kHelmetSlot = kInventorySlots; // the first armour slot

// One textured layer of a player: the boxes, which of them are drawn and
// the texture they are drawn with.
struct BipedLayer {
    const BipedBoxes* boxes = &kBipedBoxes;
    BipedPartMask mask = kAllBipedParts;
    TextureId texture = TextureId::Player;
};

// The layer of an armour class; a material the table does not know is
// drawn as cloth.
BipedLayer armorLayerOf(ArmorClass armor);
// The layer a worn stack draws: only items whose row marks them as armour.
std::optional<BipedLayer> armorLayer(const ItemStack& stack);

// The block worn in the helmet slot (a pumpkin), or 0 for none.
uint8_t headBlockOf(const PlayerInventory& inventory);

// The skin, then the layer of every worn armour piece in slot order.
struct BipedLayers {
    std::array<BipedLayer, 1 + kArmorSlots> layers{};
    size_t count = 0;
    std::span<const BipedLayer> view() const { return {layers.data(), count}; }
};
BipedLayers playerLayers(const PlayerEntity& player);

// Where a player stands and how it is turned, relative to the camera; a
// sleeping player lies along its bed, moved by its sleep offsets.
EntityTransform humanoidTransform(World& world, const PlayerEntity& player, Vec3 camera, float partialTick);

// The player's walk, look, swing, sneak and ride at the partial tick.
BipedPose humanoidPose(const PlayerEntity& player, bool holding, float partialTick);

// The masked boxes of the layer posed as the player and lit by the world
// light at it; players get no hurt tint and no death tilt.
void renderHumanoid(ModelBatch& batch, World& world, const PlayerEntity& player, bool holding, float partialTick,
                    const BipedBoxes& boxes, const BipedPartMask& mask);

// The block on the head, 10 model units across, turning with the head.
void renderHeadBlock(ModelBatch& batch, World& world, const PlayerEntity& player, bool holding, float partialTick,
                     uint8_t block);

// A player figure standing on its own (a GUI preview): the layer's masked
// boxes, the head turned by the head yaw and pitch and every other box by
// the body yaw (radians, as the transform's yaw is), into the builder.
struct FigureAngles {
    float bodyYaw = 0, headYaw = 0, headPitch = 0;
};
void appendPlayerFigure(MeshBuilder& builder, const BipedLayer& layer, const FigureAngles& angles,
                        const EntityTransform& transform, const ModelLighting& lighting);

// The local player is seen in third person, asleep or from the free camera.
bool localPlayerShown(const AppState& app);

// The entity pass's player step: the local player when shown, its skin,
// armour and head block each drawn with its texture at once; then face
// culling, off for the models, is turned on again. With the eye known, a
// box leaves out the faces it hides, as the mobs' do.
void drawPlayers(AppState& app, Vec3 camera, float partialTick, const FacingEye* eye = nullptr);

} // namespace quarrow
