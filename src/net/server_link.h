// What the core's player actions tell the server, as packets: the part of
// the client's connection that turns the ServerLink calls into protocol
// records and appends their bytes to the output waiting for the writer.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/player/player_actions.h"
#include "net/packets.h"

namespace quarrow {

// The held stack as the place-block message carries it; an empty slot is the empty item.
PacketItem packetItemOf(const ItemStack& stack);

class PacketServerLink final : public ServerLink {
public:
    explicit PacketServerLink(int32_t ownEntityId) : ownEntityId_(ownEntityId) {}

    void setPlaying(bool playing) { playing_ = playing; }
    bool playing() const override { return playing_; }
    Result<void> sendSwing() override;
    Result<void> sendAttack(EntityId target) override;
    Result<void> sendDigging(DigStatus status, BlockPos pos, uint8_t face) override;
    Result<void> sendUseEntity(EntityId target) override;
    Result<void> sendPlaceBlock(BlockPos pos, uint8_t face, const ItemStack& held) override;
    void setLastClickedMinecart(EntityId id) override { lastClickedMinecart_ = id; }
    void setLastPlacementTarget(BlockPos pos) override { lastPlacementTarget_ = pos; }

    EntityId lastClickedMinecart() const { return lastClickedMinecart_; }
    std::optional<BlockPos> lastPlacementTarget() const { return lastPlacementTarget_; }
    // The bytes encoded so far; the connection hands them to its writer and clears them.
    std::vector<uint8_t>& pendingOutput() { return pending_; }

private:
    Result<void> send(const PacketRecord& record);

    std::vector<uint8_t> pending_;
    int32_t ownEntityId_ = 0;
    EntityId lastClickedMinecart_ = 0;
    std::optional<BlockPos> lastPlacementTarget_;
    bool playing_ = false;
};

} // namespace quarrow
