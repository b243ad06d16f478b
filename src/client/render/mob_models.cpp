/*
 * Holds the box tables of the pig, cow, chicken and sheep and turns one mob into geometry in the
 * matching batches. Each render step passes its batch, the mob and a model built from these tables
 * to renderLivingModel. A second layer, the saddle or the wool, is another call with its own model
 * and batch, made after the body's and only when the mob's state asks for it. Values that differ
 * from mob to mob, the wing angle and the fleece tint, travel in a ModelOptions made for that
 * call. Nothing is drawn here: the batches are filled for a later pass.
 */
#include "client/render/mob_models.h"

#include "core/sine_table.h"

namespace quarrow {

namespace {

// A quarter turn in radians. The body boxes in the tables below use it as the first of their three
// angles.
constexpr float kUpright = 1.5707964f;
constexpr auto kHead = BoxAnim::Head;
constexpr auto kSwing = BoxAnim::Swing;
constexpr auto kSwingBack = BoxAnim::SwingOpposite;

// One function makes both the pig and its saddle, so the two layers keep the same boxes and
// animations and differ only in how far they are inflated.
constexpr std::array<ModelBox, 6> pigBoxes(float inflate) {
    // The last four boxes are the legs. Those at opposite corners share a swing, (-3, 7) with (3,
    // -5) in x and z, and the other two take the opposite one.
    return {{
        modelBox({-4, -4, -8}, {8, 8, 8}, 0, 0, inflate, {0, -12, -6}, {}, kHead),
        modelBox({-5, -10, -7}, {10, 16, 8}, 28, 8, inflate, {0, -13, 2}, {kUpright, 0, 0}),
        modelBox({-2, 0, -2}, {4, 6, 4}, 0, 16, inflate, {-3, -6, 7}, {}, kSwing),
        modelBox({-2, 0, -2}, {4, 6, 4}, 0, 16, inflate, {3, -6, 7}, {}, kSwingBack),
        modelBox({-2, 0, -2}, {4, 6, 4}, 0, 16, inflate, {-3, -6, -5}, {}, kSwingBack),
        modelBox({-2, 0, -2}, {4, 6, 4}, 0, 16, inflate, {3, -6, -5}, {}, kSwing),
    }};
}
constexpr std::array<ModelBox, 6> kPigBoxes = pigBoxes(0);
// Half a unit of inflation keeps the saddle's faces from lying in the same planes as the pig's,
// where they would compete for the same depth.
constexpr std::array<ModelBox, 6> kSaddleBoxes = pigBoxes(0.5f);

// The first three boxes share both kHead and the triple {0, -20, -8}; a change to one has to be
// made to all three, or they come apart as the head moves. The count of nine is repeated in the
// step table of mob_pass.cpp, which reserves memory by it.
constexpr std::array<ModelBox, 9> kCowBoxes{{
    modelBox({-4, -4, -6}, {8, 8, 6}, 0, 0, 0, {0, -20, -8}, {}, kHead),
    modelBox({-5, -5, -4}, {1, 3, 1}, 22, 0, 0, {0, -20, -8}, {}, kHead),
    modelBox({4, -5, -4}, {1, 3, 1}, 22, 0, 0, {0, -20, -8}, {}, kHead),
    modelBox({-6, -10, -7}, {12, 18, 10}, 18, 4, 0, {0, -19, 2}, {kUpright, 0, 0}),
    modelBox({-2, 2, -8}, {4, 6, 1}, 52, 0, 0, {0, -19, 2}, {kUpright, 0, 0}),
    modelBox({-2, 0, -2}, {4, 12, 4}, 0, 16, 0, {-4, -12, 7}, {}, kSwing),
    modelBox({-2, 0, -2}, {4, 12, 4}, 0, 16, 0, {4, -12, 7}, {}, kSwingBack),
    modelBox({-2, 0, -2}, {4, 12, 4}, 0, 16, 0, {-4, -12, -6}, {}, kSwingBack),
    modelBox({-2, 0, -2}, {4, 12, 4}, 0, 16, 0, {4, -12, -6}, {}, kSwing),
}};

// The last two boxes are the wings, set at -4 and 4 in x with opposite flaps, so the single angle
// from chickenFlapAngle serves both.
constexpr std::array<ModelBox, 8> kChickenBoxes{{
    modelBox({-2, -6, -2}, {4, 6, 3}, 0, 0, 0, {0, -9, -4}, {}, kHead),
    modelBox({-2, -4, -4}, {4, 2, 2}, 14, 0, 0, {0, -9, -4}, {}, kHead),
    modelBox({-1, -2, -3}, {2, 2, 2}, 14, 4, 0, {0, -9, -4}, {}, kHead),
    modelBox({-3, -4, -3}, {6, 8, 6}, 0, 9, 0, {0, -8, 0}, {kUpright, 0, 0}),
    modelBox({-1, 0, -3}, {3, 5, 3}, 26, 0, 0, {-2, -5, 1}, {}, kSwing),
    modelBox({-1, 0, -3}, {3, 5, 3}, 26, 0, 0, {1, -5, 1}, {}, kSwingBack),
    modelBox({0, 0, -3}, {1, 4, 6}, 24, 13, 0, {-4, -11, 0}, {}, BoxAnim::Flap),
    modelBox({-1, 0, -3}, {1, 4, 6}, 24, 13, 0, {4, -11, 0}, {}, BoxAnim::FlapOpposite),
}};

constexpr std::array<ModelBox, 6> kSheepBoxes{{
    modelBox({-3, -4, -6}, {6, 6, 8}, 0, 0, 0, {0, -18, -8}, {}, kHead),
    modelBox({-4, -10, -7}, {8, 16, 6}, 28, 8, 0, {0, -19, 2}, {kUpright, 0, 0}),
    modelBox({-2, 0, -2}, {4, 12, 4}, 0, 16, 0, {-3, -12, 7}, {}, kSwing),
    modelBox({-2, 0, -2}, {4, 12, 4}, 0, 16, 0, {3, -12, 7}, {}, kSwingBack),
    modelBox({-2, 0, -2}, {4, 12, 4}, 0, 16, 0, {-3, -12, -5}, {}, kSwingBack),
    modelBox({-2, 0, -2}, {4, 12, 4}, 0, 16, 0, {3, -12, -5}, {}, kSwing),
}};

// Not just the sheep's boxes inflated: the head is 6 deep instead of 8, the legs are 6 high
// instead of 12, and each part has its own inflation. The placements and animations do match
// kSheepBoxes, and have to, so that the wool moves with the body.
constexpr std::array<ModelBox, 6> kSheepWoolBoxes{{
    modelBox({-3, -4, -4}, {6, 6, 6}, 0, 0, 0.6f, {0, -18, -8}, {}, kHead),
    modelBox({-4, -10, -7}, {8, 16, 6}, 28, 8, 1.75f, {0, -19, 2}, {kUpright, 0, 0}),
    modelBox({-2, 0, -2}, {4, 6, 4}, 0, 16, 0.5f, {-3, -12, 7}, {}, kSwing),
    modelBox({-2, 0, -2}, {4, 6, 4}, 0, 16, 0.5f, {3, -12, 7}, {}, kSwingBack),
    modelBox({-2, 0, -2}, {4, 6, 4}, 0, 16, 0.5f, {-3, -12, -5}, {}, kSwingBack),
    modelBox({-2, 0, -2}, {4, 6, 4}, 0, 16, 0.5f, {3, -12, -5}, {}, kSwing),
}};

// The position in the table is the fleece colour's number, so rows cannot be reordered without
// changing the colour of existing sheep.
constexpr std::array<Float3, 16> kFleeceColors{{
    {1, 1, 1},
    {0.95f, 0.7f, 0.2f},
    {0.9f, 0.5f, 0.85f},
    {0.6f, 0.7f, 0.95f},
    {0.9f, 0.9f, 0.2f},
    {0.5f, 0.8f, 0.1f},
    {0.95f, 0.7f, 0.8f},
    {0.3f, 0.3f, 0.3f},
    {0.6f, 0.6f, 0.6f},
    {0.3f, 0.6f, 0.7f},
    {0.7f, 0.4f, 0.9f},
    {0.2f, 0.4f, 0.8f},
    {0.5f, 0.4f, 0.3f},
    {0.4f, 0.5f, 0.2f},
    {0.8f, 0.3f, 0.3f},
    {0.1f, 0.1f, 0.1f},
}};

} // namespace

// A const at namespace scope is private to its source file by default; these six are visible
// elsewhere because mob_models.h declares them extern first.
const EntityModel kPigModel{kPigBoxes};
const EntityModel kSaddleModel{kSaddleBoxes};
const EntityModel kCowModel{kCowBoxes};
const EntityModel kChickenModel{kChickenBoxes};
const EntityModel kSheepModel{kSheepBoxes};
const EntityModel kSheepWoolModel{kSheepWoolBoxes};

// The mask keeps the index inside the sixteen rows: colour 17 reads row 1, {0.95, 0.7, 0.2}.
Float3 fleeceColor(uint8_t colour) { return kFleeceColors[colour & 15]; }

// Blends the previous and current tick's values by p, so the wings move smoothly between ticks.
// The sine plus 1 runs from 0 to 2, which makes the angle swing between 0 and twice the spread:
// with a spread of 0.5 and a sine of 0 it is 0.5, and with a spread of 0 the wings stay still.
float chickenFlapAngle(const ChickenMob& c, float p) {
    const float w = c.prevWingRotation + p * (c.wingRotation - c.prevWingRotation);
    const float d = c.prevWingSpread + p * (c.wingSpread - c.prevWingSpread);
    return (tableSin(w) + 1) * d;
}

void renderPigStep(MobBatches& b, World& world, const MobBase& mob, float p) {
    renderLivingModel(b.pig, world, mob, p, kPigModel, kDefaultModelOptions);
    // The cast is unchecked, so this step may be given pigs only; the step table in mob_pass.cpp
    // pairs it with MobKind::Pig. The chicken and sheep steps depend on their rows in the same
    // way.
    if (static_cast<const PigMob&>(mob).saddled)
        renderLivingModel(b.saddle, world, mob, p, kSaddleModel, kDefaultModelOptions);
}

void renderCowStep(MobBatches& b, World& world, const MobBase& mob, float p) {
    renderLivingModel(b.cow, world, mob, p, kCowModel, kDefaultModelOptions);
}

void renderChickenStep(MobBatches& b, World& world, const MobBase& mob, float p) {
    // Made anew for each chicken, because the flap angle belongs to one mob and the shared default
    // options must stay unchanged.
    ModelOptions o;
    o.flapAngle = chickenFlapAngle(static_cast<const ChickenMob&>(mob), p);
    renderLivingModel(b.chicken, world, mob, p, kChickenModel, o);
}

void renderSheepStep(MobBatches& b, World& world, const MobBase& mob, float p) {
    const auto& sheep = static_cast<const SheepMob&>(mob);
    renderLivingModel(b.sheep, world, mob, p, kSheepModel, kDefaultModelOptions);
    // The body is already in its batch by now, so a shorn sheep is complete without the wool.
    if (sheep.sheared) return;
    ModelOptions o;
    o.tint = fleeceColor(sheep.fleeceColor);
    renderLivingModel(b.sheepWool, world, mob, p, kSheepWoolModel, o);
}

} // namespace quarrow
