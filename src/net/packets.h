// The packets of the game protocol, version 14: one id byte, then the fields
// in the order the records below list them. A record owns its texts and
// arrays; one built for sending may move the sender's buffers in. The codes
// a field carries are enums beside their packet; a value that is none of
// them is carried unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/player/dig_status.h"
#include "net/wire.h"

namespace quarrow {

// The wire value of each packet's first byte, so a number here can't change without breaking the
// peer. The ids have gaps (26, 35 to 37, 41 to 49 and more), and the underlying byte can hold
// those values too, which is why a cast from a raw byte proves nothing and packetDirection()
// answers with both flags false for them. A new packet needs an id here, a record with that kId, a
// place in PacketRecord and a higher kPacketKindCount.
enum class PacketId : uint8_t {
    Noop = 0,
    Login = 1,
    Handshake = 2,
    Chat = 3,
    TimeUpdate = 4,
    EntityEquipment = 5,
    SpawnPosition = 6,
    UseEntity = 7,
    HealthUpdate = 8,
    Respawn = 9,
    PlayerOnGround = 10,
    PlayerPosition = 11,
    PlayerLook = 12,
    PlayerPositionLook = 13,
    Digging = 14,
    PlaceBlock = 15,
    HeldSlot = 16,
    UseBed = 17,
    Animation = 18,
    EntityAction = 19,
    SpawnPlayer = 20,
    SpawnItem = 21,
    CollectItem = 22,
    SpawnObject = 23,
    SpawnMob = 24,
    SpawnPainting = 25,
    ReservedInput = 27,
    EntityVelocity = 28,
    DestroyEntity = 29,
    EntityNoop = 30,
    EntityMove = 31,
    EntityLook = 32,
    EntityMoveLook = 33,
    EntityTeleport = 34,
    EntityStatus = 38,
    AttachEntity = 39,
    EntityMetadata = 40,
    PreChunk = 50,
    MapChunk = 51,
    MultiBlockChange = 52,
    BlockChange = 53,
    BlockAction = 54,
    Explosion = 60,
    WorldEffect = 61,
    StateChange = 70,
    Thunderbolt = 71,
    OpenWindow = 100,
    CloseWindow = 101,
    WindowClick = 102,
    SetSlot = 103,
    WindowItems = 104,
    WindowProgress = 105,
    WindowTransaction = 106,
    UpdateSign = 130,
    MapData = 131,
    Statistic = 200,
    Disconnect = 255,
};

// Which program may send a packet.
enum class PacketTravel : uint8_t { Both, ToClient, ToServer };

// Positions marked 1/32 are fixed-point blocks, angles 1/256 turn, velocities
// 1/8000 block per tick.

struct NoopPacket {
    // kId and kTravel are static in each record, so they belong to the type: they take no room in
    // a record and operator== ignores them. With no other fields here, two NoopPackets are always
    // equal.
    static constexpr PacketId kId = PacketId::Noop;
    static constexpr PacketTravel kTravel = PacketTravel::Both;
    friend bool operator==(const NoopPacket&, const NoopPacket&) = default;
};

// From the client: the protocol version, the user's name, seed and dimension 0.
// From the server: the player's entity id, an empty name, the world seed and dimension.
struct LoginPacket {
    static constexpr PacketId kId = PacketId::Login;
    static constexpr PacketTravel kTravel = PacketTravel::Both;
    // The record doesn't keep who sent it, so the reader must know its own side first: 14 from a
    // client is the protocol version, while 14 from a server is the entity id 14.
    int32_t protocolOrEntityId = 0;
    std::string userName;
    int64_t seed = 0;
    int8_t dimension = 0; // the wire code: dimensionCode(), dimensionFromCode()
    friend bool operator==(const LoginPacket&, const LoginPacket&) = default;
};

// The same single text travels both ways and nothing in the record tells the directions apart; the
// receiver has to know which side it is on.
struct HandshakePacket {
    static constexpr PacketId kId = PacketId::Handshake;
    static constexpr PacketTravel kTravel = PacketTravel::Both;
    std::string text;
    friend bool operator==(const HandshakePacket&, const HandshakePacket&) = default;
};

struct ChatPacket {
    static constexpr PacketId kId = PacketId::Chat;
    static constexpr PacketTravel kTravel = PacketTravel::Both;
    std::string message;
    friend bool operator==(const ChatPacket&, const ChatPacket&) = default;
};

struct TimeUpdatePacket {
    static constexpr PacketId kId = PacketId::TimeUpdate;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    // Signed and 64 bits wide; passing it through an int32_t would cut off times above 2147483647.
    int64_t time = 0;
    friend bool operator==(const TimeUpdatePacket&, const TimeUpdatePacket&) = default;
};

// The item id of an empty equipment slot; its damage means nothing.
inline constexpr int16_t kEmptyEquipment = -1;

// Slot 0 is the held item, 1 to 4 the armour pieces.
struct EntityEquipmentPacket {
    static constexpr PacketId kId = PacketId::EntityEquipment;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    int16_t slot = 0;
    // The default of 0 is not the empty marker: a record for an empty slot must be given
    // kEmptyEquipment explicitly.
    int16_t itemId = 0; // kEmptyEquipment: the slot is empty
    int16_t damage = 0;
    friend bool operator==(const EntityEquipmentPacket&, const EntityEquipmentPacket&) = default;
};

struct SpawnPositionPacket {
    static constexpr PacketId kId = PacketId::SpawnPosition;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    // Here y is a full int32_t, unlike the one-byte y of the digging, placing and block change
    // packets, so the position types can't be swapped for one another.
    int32_t x = 0, y = 0, z = 0;
    friend bool operator==(const SpawnPositionPacket&, const SpawnPositionPacket&) = default;
};

// The fixed underlying type lets a received byte outside these two be stored and sent on as it
// came. Code that branches on the action therefore has to allow for a value that equals neither
// enumerator.
enum class UseEntityAction : uint8_t {
    Use = 0,    // a right click
    Attack = 1, // a left click
};

struct UseEntityPacket {
    static constexpr PacketId kId = PacketId::UseEntity;
    static constexpr PacketTravel kTravel = PacketTravel::ToServer;
    int32_t playerId = 0;
    int32_t targetId = 0;
    // Despite its name this is a code to compare with UseEntityAction::Attack. Testing it as "not
    // Use" would count a received 2 as an attack.
    UseEntityAction attack = UseEntityAction::Use; // a plain byte, not a bool: 2 stays 2
    friend bool operator==(const UseEntityPacket&, const UseEntityPacket&) = default;
};

struct HealthUpdatePacket {
    static constexpr PacketId kId = PacketId::HealthUpdate;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    // Signed, so a negative health can be carried; nothing in the record limits the range.
    int16_t health = 0;
    friend bool operator==(const HealthUpdatePacket&, const HealthUpdatePacket&) = default;
};

struct RespawnPacket {
    static constexpr PacketId kId = PacketId::Respawn;
    static constexpr PacketTravel kTravel = PacketTravel::Both;
    // The default 0 is itself a valid wire code, so a forgotten assignment is not noticed as an
    // error but sends the player to dimension 0.
    int8_t dimension = 0; // the wire code, as in LoginPacket
    friend bool operator==(const RespawnPacket&, const RespawnPacket&) = default;
};

struct PlayerOnGroundPacket {
    static constexpr PacketId kId = PacketId::PlayerOnGround;
    static constexpr PacketTravel kTravel = PacketTravel::Both;
    bool onGround = false;
    friend bool operator==(const PlayerOnGroundPacket&, const PlayerOnGroundPacket&) = default;
};

// The server sends stance second and y third.
struct PlayerPositionPacket {
    static constexpr PacketId kId = PacketId::PlayerPosition;
    static constexpr PacketTravel kTravel = PacketTravel::Both;
    // decodePacket() is not told who sent the packet, so the fields stay in wire order. If a
    // server means y 64 and stance 65.5, the second double is 65.5 and lands in y, and stance
    // holds 64. Code that handles or builds the server's form must swap the two names. The doubles
    // also make operator== false for a record that holds a NaN, even against itself.
    double x = 0, y = 0, stance = 0, z = 0;
    bool onGround = false;
    friend bool operator==(const PlayerPositionPacket&, const PlayerPositionPacket&) = default;
};

struct PlayerLookPacket {
    static constexpr PacketId kId = PacketId::PlayerLook;
    static constexpr PacketTravel kTravel = PacketTravel::Both;
    // Floats, not the one-byte angles of the entity packets, so the 1/256 turn scale must not be
    // applied to them.
    float yaw = 0, pitch = 0;
    bool onGround = false;
    friend bool operator==(const PlayerLookPacket&, const PlayerLookPacket&) = default;
};

struct PlayerPositionLookPacket {
    static constexpr PacketId kId = PacketId::PlayerPositionLook;
    static constexpr PacketTravel kTravel = PacketTravel::Both;
    // The same order as in PlayerPositionPacket, so the swap of y and stance in what a server
    // sends concerns this packet too.
    double x = 0, y = 0, stance = 0, z = 0;
    float yaw = 0, pitch = 0;
    bool onGround = false;
    friend bool operator==(const PlayerPositionLookPacket&, const PlayerPositionLookPacket&) = default;
};

struct DiggingPacket {
    static constexpr PacketId kId = PacketId::Digging;
    static constexpr PacketTravel kTravel = PacketTravel::ToServer;
    DigStatus status = DigStatus::Started;
    int32_t x = 0;
    // One unsigned byte between two full integers: heights run from 0 to 255, and a height of 256
    // would wrap to 0 when stored here.
    uint8_t y = 0;
    int32_t z = 0;
    uint8_t face = 0;
    friend bool operator==(const DiggingPacket&, const DiggingPacket&) = default;
};

// x -1, y 255, z -1, face 255: the held item is used without a block.
struct PlaceBlockPacket {
    static constexpr PacketId kId = PacketId::PlaceBlock;
    static constexpr PacketTravel kTravel = PacketTravel::ToServer;
    int32_t x = 0;
    // Since y and face are unsigned, the marker for use without a block is 255 in both, while x
    // and z hold a real -1. Test all four fields together, because y 255 alone can be an ordinary
    // height.
    uint8_t y = 0;
    int32_t z = 0;
    uint8_t face = 0;
    PacketItem heldItem;
    friend bool operator==(const PlaceBlockPacket&, const PlaceBlockPacket&) = default;
};

struct HeldSlotPacket {
    static constexpr PacketId kId = PacketId::HeldSlot;
    static constexpr PacketTravel kTravel = PacketTravel::ToServer;
    // Any int16_t can arrive, negative ones included, so the value needs a range check before it
    // serves as an index.
    int16_t slot = 0;
    friend bool operator==(const HeldSlotPacket&, const HeldSlotPacket&) = default;
};

// A client acts only on this state.
enum class BedState : uint8_t { GoesToBed = 0 };

// Entity and bed block travel together: entityId tells who, and x, y, z tell where, with y limited
// to one byte.
struct UseBedPacket {
    static constexpr PacketId kId = PacketId::UseBed;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    BedState state = BedState::GoesToBed;
    int32_t x = 0;
    uint8_t y = 0;
    int32_t z = 0;
    friend bool operator==(const UseBedPacket&, const UseBedPacket&) = default;
};

// The values are not consecutive: 2 has no name here but is still carried, so a switch over the
// kinds needs a path for values it doesn't know.
enum class AnimationKind : uint8_t {
    Swing = 1,    // what a client sends
    LeaveBed = 3, // a player gets out of bed
};

struct AnimationPacket {
    static constexpr PacketId kId = PacketId::Animation;
    static constexpr PacketTravel kTravel = PacketTravel::Both;
    int32_t entityId = 0;
    AnimationKind kind = AnimationKind::Swing;
    friend bool operator==(const AnimationPacket&, const AnimationPacket&) = default;
};

// No enumerator is 0, so EntityAction{} is neither of the two. That is why the record below names
// its default instead of relying on zero.
enum class EntityAction : uint8_t { StartSneaking = 1, StopSneaking = 2 };

struct EntityActionPacket {
    static constexpr PacketId kId = PacketId::EntityAction;
    static constexpr PacketTravel kTravel = PacketTravel::ToServer;
    int32_t entityId = 0;
    EntityAction action = EntityAction::StartSneaking;
    friend bool operator==(const EntityActionPacket&, const EntityActionPacket&) = default;
};

struct SpawnPlayerPacket {
    static constexpr PacketId kId = PacketId::SpawnPlayer;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    std::string name;
    int32_t x = 0, y = 0, z = 0;
    // Signed bytes in 1/256 turn: 64 is a quarter turn, and three quarters, 192, is stored as -64.
    // Adding 256 to a negative value gives the same direction.
    int8_t yaw = 0, pitch = 0;
    int16_t heldItemId = 0;
    friend bool operator==(const SpawnPlayerPacket&, const SpawnPlayerPacket&) = default;
};

struct SpawnItemPacket {
    static constexpr PacketId kId = PacketId::SpawnItem;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    int16_t itemId = 0;
    uint8_t count = 0;
    int16_t damage = 0;
    int32_t x = 0, y = 0, z = 0;
    // This scale is not the 1/8000 of the int16_t velocities: 0.25 block per tick is 32 here but
    // 2000 there. The largest value, 127, is just under one block per tick, so a faster item has
    // to be clamped before the conversion or its sign may flip.
    int8_t motionX = 0, motionY = 0, motionZ = 0; // 1/128 block per tick
    friend bool operator==(const SpawnItemPacket&, const SpawnItemPacket&) = default;
};

struct CollectItemPacket {
    static constexpr PacketId kId = PacketId::CollectItem;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    // Both ids are plain int32_t, so the compiler won't notice when they are swapped: the item
    // comes first, the collector second.
    int32_t itemEntityId = 0;
    int32_t collectorId = 0;
    friend bool operator==(const CollectItemPacket&, const CollectItemPacket&) = default;
};

// The kinds of object a spawnObject packet makes on the client.
enum class ObjectKind : uint8_t {
    Boat = 1,
    Minecart = 10,
    ChestMinecart = 11,
    FurnaceMinecart = 12,
    PrimedTnt = 50,
    Arrow = 60,
    Snowball = 61,
    Egg = 62,
    Fireball = 63,
    FallingSand = 70,
    FallingGravel = 71,
    FishingHook = 90,
};

// The velocities travel only when ownerId is above 0; otherwise they read as 0.
struct SpawnObjectPacket {
    static constexpr PacketId kId = PacketId::SpawnObject;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    ObjectKind type = ObjectKind::Boat;
    int32_t x = 0, y = 0, z = 0;
    int32_t ownerId = 0;
    // With ownerId 0, a velocityX of 400 (0.05 block per tick) is not written and comes back as 0,
    // so such a record does not equal its decoded copy. To send a velocity, set ownerId above 0;
    // the packet then grows by six bytes, which the reader can tell only from ownerId.
    int16_t velocityX = 0, velocityY = 0, velocityZ = 0;
    friend bool operator==(const SpawnObjectPacket&, const SpawnObjectPacket&) = default;
};

struct SpawnMobPacket {
    static constexpr PacketId kId = PacketId::SpawnMob;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    // A raw byte and not an ObjectKind: the two number spaces are separate, so 50 here is not
    // primed TNT.
    uint8_t type = 0; // the mob kind's network type id
    int32_t x = 0, y = 0, z = 0;
    int8_t yaw = 0, pitch = 0;
    // The record owns its entries, and operator== compares them in order, so the same entries in
    // another order make a different record.
    std::vector<MetadataEntry> metadata;
    friend bool operator==(const SpawnMobPacket&, const SpawnMobPacket&) = default;
};

struct SpawnPaintingPacket {
    static constexpr PacketId kId = PacketId::SpawnPainting;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    std::string title;
    int32_t x = 0, y = 0, z = 0; // block position
    // A full int32_t code, not one of the 1/256 turn angles of the other spawn packets.
    int32_t direction = 0;
    friend bool operator==(const SpawnPaintingPacket&, const SpawnPaintingPacket&) = default;
};

// The field names tell no more than the position on the wire. As neighbours share a type,
// exchanging two of them compiles but changes the order of the bytes.
struct ReservedInputPacket {
    static constexpr PacketId kId = PacketId::ReservedInput;
    static constexpr PacketTravel kTravel = PacketTravel::ToServer;
    int32_t value1 = 0, value2 = 0, value3 = 0, value4 = 0;
    bool flag1 = false, flag2 = false;
    friend bool operator==(const ReservedInputPacket&, const ReservedInputPacket&) = default;
};

struct EntityVelocityPacket {
    static constexpr PacketId kId = PacketId::EntityVelocity;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    // At 1/8000 block per tick, half a block is 4000, and the int16_t ends at 32767, about 4.1
    // blocks per tick. Clamp higher speeds before converting, because a value that wraps would
    // turn the motion round.
    int16_t velocityX = 0, velocityY = 0, velocityZ = 0;
    friend bool operator==(const EntityVelocityPacket&, const EntityVelocityPacket&) = default;
};

struct DestroyEntityPacket {
    static constexpr PacketId kId = PacketId::DestroyEntity;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    friend bool operator==(const DestroyEntityPacket&, const DestroyEntityPacket&) = default;
};

// The same layout as DestroyEntityPacket; only the type, and with it kId, separates them. Inside a
// PacketRecord they never compare equal, since a variant compares the alternative first.
struct EntityNoopPacket {
    static constexpr PacketId kId = PacketId::EntityNoop;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    friend bool operator==(const EntityNoopPacket&, const EntityNoopPacket&) = default;
};

struct EntityMovePacket {
    static constexpr PacketId kId = PacketId::EntityMove;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    // Steps relative to the last position, one signed byte an axis. A step outside -128 to 127
    // doesn't fit, and EntityTeleportPacket with its 32-bit positions has to carry it instead.
    int8_t dx = 0, dy = 0, dz = 0;
    friend bool operator==(const EntityMovePacket&, const EntityMovePacket&) = default;
};

struct EntityLookPacket {
    static constexpr PacketId kId = PacketId::EntityLook;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    int8_t yaw = 0, pitch = 0;
    friend bool operator==(const EntityLookPacket&, const EntityLookPacket&) = default;
};

// Joins the fields of EntityMovePacket and EntityLookPacket under one id, with the same byte
// limits for the step.
struct EntityMoveLookPacket {
    static constexpr PacketId kId = PacketId::EntityMoveLook;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    int8_t dx = 0, dy = 0, dz = 0;
    int8_t yaw = 0, pitch = 0;
    friend bool operator==(const EntityMoveLookPacket&, const EntityMoveLookPacket&) = default;
};

struct EntityTeleportPacket {
    static constexpr PacketId kId = PacketId::EntityTeleport;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    // Absolute, not a step, so it doesn't depend on the moves sent before.
    int32_t x = 0, y = 0, z = 0;
    int8_t yaw = 0, pitch = 0;
    friend bool operator==(const EntityTeleportPacket&, const EntityTeleportPacket&) = default;
};

// Events of a living entity.
enum class EntityStatus : uint8_t { Hurt = 2, Dead = 3 };

struct EntityStatusPacket {
    static constexpr PacketId kId = PacketId::EntityStatus;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    EntityStatus status = EntityStatus::Hurt;
    friend bool operator==(const EntityStatusPacket&, const EntityStatusPacket&) = default;
};

// The vehicle id of an entity that rides nothing.
inline constexpr int32_t kNoVehicle = -1;

struct AttachEntityPacket {
    static constexpr PacketId kId = PacketId::AttachEntity;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    // The default 0 is not kNoVehicle, so a record that should take the entity off its vehicle
    // must set -1 itself.
    int32_t vehicleId = 0; // kNoVehicle: it gets off
    friend bool operator==(const AttachEntityPacket&, const AttachEntityPacket&) = default;
};

struct EntityMetadataPacket {
    static constexpr PacketId kId = PacketId::EntityMetadata;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    std::vector<MetadataEntry> metadata;
    friend bool operator==(const EntityMetadataPacket&, const EntityMetadataPacket&) = default;
};

struct PreChunkPacket {
    static constexpr PacketId kId = PacketId::PreChunk;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    // Counted in chunks, while MapChunkPacket gives its corner in blocks. Chunks are 16 blocks
    // wide, so chunkX 2 starts at block x 32 and chunkX -1 at -16.
    int32_t chunkX = 0, chunkZ = 0;
    bool load = false;
    friend bool operator==(const PreChunkPacket&, const PreChunkPacket&) = default;
};

// A region of blocks from its lowest corner; each size travels minus 1 in
// one byte, so a size of 256 is kept as 0. The data is a zlib stream.
struct MapChunkPacket {
    static constexpr PacketId kId = PacketId::MapChunk;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t x = 0;
    int16_t y = 0;
    int32_t z = 0;
    // A size of 16 travels as 15 and 128 as 127. A size of 256 travels as 255, and adding 1 wraps
    // the byte to 0, so 0 never means an empty region. Turn 0 into 256 before multiplying the
    // sizes, or the volume comes out as 0. The defaults of 0 likewise describe 256 blocks an axis.
    uint8_t sizeX = 0, sizeY = 0, sizeZ = 0;
    // Compressed, so its length says nothing direct about the region; the size of the unpacked
    // data has to come from the three sizes.
    std::vector<uint8_t> data;
    friend bool operator==(const MapChunkPacket&, const MapChunkPacket&) = default;
};

// Position i packs local x in the top four bits, local z in the next four
// and y in the low eight; blockIds[i] and metadata[i] belong to it. The
// three arrays have one length.
struct MultiBlockChangePacket {
    static constexpr PacketId kId = PacketId::MultiBlockChange;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t chunkX = 0, chunkZ = 0;
    // Local x 3, z 5, y 64 pack to 3 * 4096 + 5 * 256 + 64 = 13632. In chunkX -2 that block lies
    // at world x -2 * 16 + 3 = -29. The element is unsigned, so that x from 8 upwards, which sets
    // the top bit, doesn't turn the value negative.
    std::vector<uint16_t> positions;
    // Add to all three arrays together: encodePacket() refuses arrays of different lengths with
    // MalformedPacket, since a single count could not describe them.
    std::vector<uint8_t> blockIds;
    std::vector<uint8_t> metadata;
    friend bool operator==(const MultiBlockChangePacket&, const MultiBlockChangePacket&) = default;
};

struct BlockChangePacket {
    static constexpr PacketId kId = PacketId::BlockChange;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t x = 0;
    uint8_t y = 0;
    int32_t z = 0;
    uint8_t blockId = 0;
    uint8_t metadata = 0;
    friend bool operator==(const BlockChangePacket&, const BlockChangePacket&) = default;
};

struct BlockActionPacket {
    static constexpr PacketId kId = PacketId::BlockAction;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t x = 0;
    // An int16_t here but a uint8_t in BlockChangePacket: using one type for both would shift
    // every field that follows on the wire.
    int16_t y = 0;
    int32_t z = 0;
    uint8_t instrument = 0;
    uint8_t pitch = 0;
    friend bool operator==(const BlockActionPacket&, const BlockActionPacket&) = default;
};

// Offset in whole blocks of one affected block from the truncated centre.
struct ExplosionRecord {
    // Truncation goes towards zero, so a centre at x -10.7 counts as -10, and dx 2 means block -8.
    // Taking the floor, -11, would move the whole crater by one block on negative axes. An offset
    // reaches from -128 to 127 blocks.
    int8_t dx = 0, dy = 0, dz = 0;
    friend constexpr bool operator==(const ExplosionRecord&, const ExplosionRecord&) = default;
};

struct ExplosionPacket {
    static constexpr PacketId kId = PacketId::Explosion;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    double x = 0, y = 0, z = 0;
    float radius = 0;
    // An empty list is a valid explosion that affects no block. The centre stays a double because
    // the records are offsets from its truncated value.
    std::vector<ExplosionRecord> records;
    friend bool operator==(const ExplosionPacket&, const ExplosionPacket&) = default;
};

struct WorldEffectPacket {
    static constexpr PacketId kId = PacketId::WorldEffect;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t effect = 0;
    int32_t x = 0;
    uint8_t y = 0;
    int32_t z = 0;
    int32_t data = 0;
    friend bool operator==(const WorldEffectPacket&, const WorldEffectPacket&) = default;
};

enum class StateChangeReason : uint8_t {
    BedMissing = 0, // the bed was gone or blocked: the client says so
    RainStarts = 1,
    RainStops = 2,
};

// The reason is the whole packet, and its default, BedMissing, is a real message, so set it before
// sending.
struct StateChangePacket {
    static constexpr PacketId kId = PacketId::StateChange;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    StateChangeReason reason = StateChangeReason::BedMissing;
    friend bool operator==(const StateChangePacket&, const StateChangePacket&) = default;
};

// The only kind a client acts on.
enum class ThunderboltKind : uint8_t { Lightning = 1 };

struct ThunderboltPacket {
    static constexpr PacketId kId = PacketId::Thunderbolt;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t entityId = 0;
    ThunderboltKind type = ThunderboltKind::Lightning;
    // Unlike WorldEffectPacket, y is a full int32_t here.
    int32_t x = 0, y = 0, z = 0;
    friend bool operator==(const ThunderboltPacket&, const ThunderboltPacket&) = default;
};

// The screen a client opens for a container window.
enum class WindowType : uint8_t { Chest = 0, CraftingTable = 1, Furnace = 2, Dispenser = 3 };

struct OpenWindowPacket {
    static constexpr PacketId kId = PacketId::OpenWindow;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    uint8_t windowId = 0;
    WindowType type = WindowType::Chest;
    // The other texts use a different string form on the wire. Reading this one in their way would
    // misplace every byte after it, and packets carry no length with which to recover.
    std::string title; // the protocol's one string8
    uint8_t slotCount = 0;
    friend bool operator==(const OpenWindowPacket&, const OpenWindowPacket&) = default;
};

struct CloseWindowPacket {
    static constexpr PacketId kId = PacketId::CloseWindow;
    static constexpr PacketTravel kTravel = PacketTravel::Both;
    uint8_t windowId = 0;
    friend bool operator==(const CloseWindowPacket&, const CloseWindowPacket&) = default;
};

struct WindowClickPacket {
    static constexpr PacketId kId = PacketId::WindowClick;
    static constexpr PacketTravel kTravel = PacketTravel::ToServer;
    uint8_t windowId = 0;
    int16_t slot = 0;
    // Kept as a byte and not a bool, so a value above 1 survives decoding and encoding unchanged.
    uint8_t rightClick = 0;
    // The same width as the action in WindowTransactionPacket, which also pairs it with a
    // windowId; keep the two types alike so that a number fits in both.
    int16_t action = 0;
    bool shift = false;
    PacketItem clickedItem;
    friend bool operator==(const WindowClickPacket&, const WindowClickPacket&) = default;
};

// Window 255 (-1 as a signed byte) with slot -1: the stack on the cursor.
inline constexpr uint8_t kCursorWindowId = 255;
// Compare a windowId with kCursorWindowId and never with -1: the unsigned byte widens to 255, so
// the test against -1 would always be false. The slot is signed and really holds -1.
inline constexpr int16_t kCursorSlot = -1;

struct SetSlotPacket {
    static constexpr PacketId kId = PacketId::SetSlot;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    uint8_t windowId = 0;
    int16_t slot = 0;
    PacketItem item;
    friend bool operator==(const SetSlotPacket&, const SetSlotPacket&) = default;
};

struct WindowItemsPacket {
    static constexpr PacketId kId = PacketId::WindowItems;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    uint8_t windowId = 0;
    // The array's length travels as a count ahead of the items; a length too wide for that field
    // makes encodePacket() refuse the record.
    std::vector<PacketItem> items;
    friend bool operator==(const WindowItemsPacket&, const WindowItemsPacket&) = default;
};

// The bars of the open window: a furnace has three.
enum class ProgressBar : int16_t {
    FurnaceCook = 0,      // the cook time
    FurnaceBurn = 1,      // the burn time left
    FurnaceFuelTotal = 2, // the whole burn time of the current fuel
};

struct WindowProgressPacket {
    static constexpr PacketId kId = PacketId::WindowProgress;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    uint8_t windowId = 0;
    ProgressBar bar = ProgressBar::FurnaceCook;
    // A signed 16-bit value, so the longest time it can carry is 32767.
    int16_t value = 0;
    friend bool operator==(const WindowProgressPacket&, const WindowProgressPacket&) = default;
};

struct WindowTransactionPacket {
    static constexpr PacketId kId = PacketId::WindowTransaction;
    static constexpr PacketTravel kTravel = PacketTravel::Both;
    uint8_t windowId = 0;
    // Read together with windowId, since the number alone doesn't name a window.
    int16_t action = 0;
    bool accepted = false;
    friend bool operator==(const WindowTransactionPacket&, const WindowTransactionPacket&) = default;
};

struct UpdateSignPacket {
    static constexpr PacketId kId = PacketId::UpdateSign;
    static constexpr PacketTravel kTravel = PacketTravel::Both;
    int32_t x = 0;
    int16_t y = 0;
    int32_t z = 0;
    // Four separate texts, not an array: all four travel even when some are empty, since the
    // format has no count of lines.
    std::string line1, line2, line3, line4;
    friend bool operator==(const UpdateSignPacket&, const UpdateSignPacket&) = default;
};

// The first byte of a map's data: what the rest updates.
enum class MapDataKind : uint8_t {
    Column = 0,  // then the column, its first row, and the colours of its rows from there on
    Markers = 1, // then three bytes a marker: its rotation and icon, x, z
};

// The length travels in one byte: at most kMaxMapDataBytes.
struct MapDataPacket {
    static constexpr PacketId kId = PacketId::MapData;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int16_t itemId = 0;
    int16_t mapId = 0;
    // Byte 0 is the MapDataKind, so check for an empty array before reading it. A column with 128
    // rows takes 3 + 128 = 131 bytes. Markers take 1 + 3n bytes, so 84 of them need 253 and an
    // 85th would need 256, which encodePacket() refuses.
    std::vector<uint8_t> data;
    friend bool operator==(const MapDataPacket&, const MapDataPacket&) = default;
};

struct StatisticPacket {
    static constexpr PacketId kId = PacketId::Statistic;
    static constexpr PacketTravel kTravel = PacketTravel::ToClient;
    int32_t statId = 0;
    // One signed byte: an amount above 127 does not fit in a single packet.
    int8_t amount = 0;
    friend bool operator==(const StatisticPacket&, const StatisticPacket&) = default;
};

struct DisconnectPacket {
    static constexpr PacketId kId = PacketId::Disconnect;
    static constexpr PacketTravel kTravel = PacketTravel::Both;
    std::string reason;
    friend bool operator==(const DisconnectPacket&, const DisconnectPacket&) = default;
};

// One alternative per packet, in id order.
using PacketRecord = std::variant<
    NoopPacket, LoginPacket, HandshakePacket, ChatPacket, TimeUpdatePacket, EntityEquipmentPacket, SpawnPositionPacket,
    UseEntityPacket, HealthUpdatePacket, RespawnPacket, PlayerOnGroundPacket, PlayerPositionPacket, PlayerLookPacket,
    PlayerPositionLookPacket, DiggingPacket, PlaceBlockPacket, HeldSlotPacket, UseBedPacket, AnimationPacket,
    EntityActionPacket, SpawnPlayerPacket, SpawnItemPacket, CollectItemPacket, SpawnObjectPacket, SpawnMobPacket,
    SpawnPaintingPacket, ReservedInputPacket, EntityVelocityPacket, DestroyEntityPacket, EntityNoopPacket,
    EntityMovePacket, EntityLookPacket, EntityMoveLookPacket, EntityTeleportPacket, EntityStatusPacket,
    AttachEntityPacket, EntityMetadataPacket, PreChunkPacket, MapChunkPacket, MultiBlockChangePacket, BlockChangePacket,
    BlockActionPacket, ExplosionPacket, WorldEffectPacket, StateChangePacket, ThunderboltPacket, OpenWindowPacket,
    CloseWindowPacket, WindowClickPacket, SetSlotPacket, WindowItemsPacket, WindowProgressPacket,
    WindowTransactionPacket, UpdateSignPacket, MapDataPacket, StatisticPacket, DisconnectPacket>;

// The assertion below only stops the build when the variant and this number disagree. It checks
// neither the order of the alternatives nor that each PacketId has a record, so those need care by
// hand.
inline constexpr size_t kPacketKindCount = 57;
static_assert(std::variant_size_v<PacketRecord> == kPacketKindCount);

// Visits the alternative held and returns its type's kId. The variant's index can't stand in for
// it, because the ids have gaps: ReservedInputPacket has index 26 but id 27, and DisconnectPacket
// index 56 but id 255. An alternative without a kId fails to compile here. A record whose buffers
// were moved out still gives its id, but one left valueless by an exception makes std::visit
// throw.
inline PacketId packetIdOf(const PacketRecord& record) {
    return std::visit([](const auto& packet) { return packet.kId; }, record);
}

} // namespace quarrow
