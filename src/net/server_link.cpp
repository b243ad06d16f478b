/*
 * Turns each player action into a protocol record and encodes it onto the end of pending_, so a
 * successful send means the bytes are queued, not that they have left; the order of calls is the
 * order on the wire.
 */
#include "net/server_link.h"

#include "net/packet_codec.h"

namespace quarrow {

namespace {

// Entity ids travel as signed 32-bit values; ours never pass 2^31 in practice
// and keep their bits when they do.
int32_t wireId(EntityId id) { return static_cast<int32_t>(id); }

} // namespace

PacketItem packetItemOf(const ItemStack& s) {
    // Without this an empty slot would go out with whatever id and damage it still holds.
    if (!s.present) return {};
    // A block id keeps only its low eight bits, so 0x105 goes out as 5; an item id goes whole.
    const uint16_t id = s.isItem ? s.id : static_cast<uint16_t>(s.id & 0xFF);
    return {static_cast<int16_t>(id), static_cast<int16_t>(s.damage), s.count, true};
}

Result<void> PacketServerLink::send(const PacketRecord& record) {
    ByteWriter out(pending_);
    return encodePacket(out, record);
}

Result<void> PacketServerLink::sendSwing() { return send(AnimationPacket{ownEntityId_, AnimationKind::Swing}); }

Result<void> PacketServerLink::sendAttack(EntityId target) {
    return send(UseEntityPacket{ownEntityId_, wireId(target), UseEntityAction::Attack});
}

Result<void> PacketServerLink::sendUseEntity(EntityId target) {
    return send(UseEntityPacket{ownEntityId_, wireId(target), UseEntityAction::Use});
}

Result<void> PacketServerLink::sendDigging(DigStatus status, BlockPos pos, uint8_t face) {
    // y has one byte on the wire: 70 fits, while -1 would arrive as 255.
    return send(DiggingPacket{status, pos.x, static_cast<uint8_t>(pos.y), pos.z, face});
}

Result<void> PacketServerLink::sendPlaceBlock(BlockPos pos, uint8_t face, const ItemStack& held) {
    return send(PlaceBlockPacket{pos.x, static_cast<uint8_t>(pos.y), pos.z, face, packetItemOf(held)});
}

} // namespace quarrow
