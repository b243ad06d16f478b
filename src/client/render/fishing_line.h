// The cast line: from the local player's rod hand to each of its live
// hooks, sagging between them, drawn as thin black segments.
#pragma once

#include <span>

#include "client/render/mesh.h"
#include "core/records/entity_records.h"
#include "core/records/player_entity.h"

namespace quarrow {

struct AppState;

inline constexpr int kFishingLineSegments = 16;

// Where the line leaves the hand: beside the body in third person, else the
// first-person hand, raised and turned by the swing.
Vec3 fishingHandPoint(const PlayerEntity& player, bool thirdPerson, float partialTick);

// The line at t from the hook end (t = 0) to the hand (t = 1): straight
// across, sagging by 0.5 D.y t (1 - t) below the straight line.
Vec3 fishingLinePoint(Vec3 hookEnd, Vec3 hand, double t);

// One line for every live hook the player cast into the batch.
void addFishingLines(ModelBatch& batch, std::span<const FishingHookEntity> hooks, const PlayerEntity& player,
                     bool thirdPerson, float partialTick);

// The lines drawn as GL_LINES, two pixels wide; no GL call without a hook.
void drawFishingLines(AppState& app, Vec3 camera, float partialTick);

} // namespace quarrow
