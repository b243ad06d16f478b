// A stand-in for the client's connection: each message the player's
// actions would send becomes a line of text.
#pragma once

#include <string>
#include <vector>

#include "core/player/player_actions.h"

namespace quarrow::testing {

// Each send function adds a line to `sent` and reports success, so a test can compare the whole
// conversation in order. Tests set `play` to choose the answer of `playing`.
struct RecordingLink : ServerLink {
    std::vector<std::string> sent;
    bool play = true;
    EntityId lastMinecart = 0;
    // Empty until a target is noted, which keeps "none yet" apart from the block at 0,0,0.
    std::optional<BlockPos> lastTarget;

    static std::string at(BlockPos p) {
        return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
    }
    bool playing() const override { return play; }
    Result<void> sendSwing() override {
        sent.push_back("swing");
        return kOk;
    }
    Result<void> sendAttack(EntityId id) override {
        sent.push_back("attack " + std::to_string(id));
        return kOk;
    }
    Result<void> sendDigging(DigStatus status, BlockPos p, uint8_t face) override {
        sent.push_back("dig " + std::to_string(static_cast<int>(status)) + " " + at(p) + " face " +
                       std::to_string(face));
        return kOk;
    }
    Result<void> sendUseEntity(EntityId id) override {
        sent.push_back("use " + std::to_string(id));
        return kOk;
    }
    Result<void> sendPlaceBlock(BlockPos p, uint8_t face, const ItemStack& held) override {
        // Gives, for example, `place 0,63,2 face 1 item 3x4`, with `none` for an empty hand.
        // `std::to_string` prints the face as a number, so 255 does not turn into a character.
        sent.push_back("place " + at(p) + " face " + std::to_string(face) + " item " +
                       (held.present ? std::to_string(held.id) + "x" + std::to_string(held.count) : "none"));
        return kOk;
    }
    // The last cart and target are the client's own notes, not messages, so they stay out of
    // `sent`.
    void setLastClickedMinecart(EntityId id) override { lastMinecart = id; }
    void setLastPlacementTarget(BlockPos p) override { lastTarget = p; }
};

} // namespace quarrow::testing
