/*
 * Turns received bytes into packet records and records back into bytes, with both directions
 * driven by one list of fields per packet. decodeReceivedPacket reads the id byte, checks that the
 * receiver may get that packet, and lets decodePacket pick the decoder by table; encodePacket
 * visits the record and writes its id byte, then its fields. In between, a walk() overload hands
 * the fields in wire order to a FieldReader or a FieldWriter. Both visitors keep the first error
 * they meet, so the walks need no checks and the callers look at the error once, at the end. A
 * failed decode yields no record, and a failed encode cuts the output back to the length it had
 * before.
 */
#include "net/packet_codec.h"

#include <array>
#include <concepts>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

#include "net/protocol_limits.h"

namespace quarrow {

namespace {

// ---------------------------------------------------------------------------
// Ids and directions, derived from the record types so that the list of
// packets exists once.

constexpr PacketDirection directionOf(PacketTravel travel) {
    switch (travel) {
    case PacketTravel::Both: return {true, true};
    case PacketTravel::ToClient: return {true, false};
    case PacketTravel::ToServer: return {false, true};
    }
    // Reached only by a value that none of the cases names; it gets the default direction.
    return {};
}

// What an id byte leads to. An id without a packet keeps the defaults, and its alternative 0 is
// also the index of a real packet, so `known` must be tested before `alternative` is used.
struct IdInfo {
    bool known = false;
    uint8_t alternative = 0; // index into PacketRecord
    PacketDirection direction;
};

// Built at compile time by a fold over the alternatives of PacketRecord, each writing the entry at
// its own id. With 256 entries any byte is a valid index, so lookups need no range check.
constexpr std::array<IdInfo, 256> kIdTable = [] {
    std::array<IdInfo, 256> table{};
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((table[static_cast<uint8_t>(std::variant_alternative_t<I, PacketRecord>::kId)] =
              IdInfo{true, static_cast<uint8_t>(I), directionOf(std::variant_alternative_t<I, PacketRecord>::kTravel)}),
         ...);
    }
    (std::make_index_sequence<kPacketKindCount>{});
    return table;
}();

// One comparison of neighbours covers both rules: an equal id fails it just as a smaller one does.
// Without it, two packets sharing an id would compile and the later one would silently replace the
// earlier in kIdTable.
constexpr bool idsAscendAndAreDistinct() {
    return []<size_t... I>(std::index_sequence<I...>) {
        constexpr std::array<uint8_t, kPacketKindCount> ids{
            static_cast<uint8_t>(std::variant_alternative_t<I, PacketRecord>::kId)...};
        for (size_t i = 1; i < ids.size(); ++i)
            if (ids[i] <= ids[i - 1]) return false;
        return true;
    }
    (std::make_index_sequence<kPacketKindCount>{});
}
static_assert(idsAscendAndAreDistinct(), "PacketRecord lists the packets in id order, each once");

// Adds 1 for each alternative with the given travel, all at compile time.
constexpr size_t countTravel(PacketTravel travel) {
    return []<size_t... I>(PacketTravel t, std::index_sequence<I...>) {
        return ((std::variant_alternative_t<I, PacketRecord>::kTravel == t ? 1u : 0u) + ...);
    }
    (travel, std::make_index_sequence<kPacketKindCount>{});
}
// The three tallies come to 57 packets. Adding a packet, or changing the way one travels, stops
// the build here until the numbers are brought into line, which catches a wrong kTravel in a new
// record.
static_assert(countTravel(PacketTravel::Both) == 14 && countTravel(PacketTravel::ToClient) == 36 &&
              countTravel(PacketTravel::ToServer) == 7);

// ---------------------------------------------------------------------------
// Field visitors. Each packet's fields are listed once, in wire order, by a
// walk() below; the reader fills a record from it and the writer emits one.

class FieldReader {
public:
    // Keeps a reference to the source, so every field read moves the caller's own position
    // forward.
    explicit FieldReader(ByteReader& source) : in(source) {}

    // The first failure. Once it is set no method takes more from the source, so a walk runs to
    // its end harmlessly.
    std::optional<Error> error;

    // On failure the value stays as it was, which in a fresh record is its default.
    template <WireFixed T> void operator()(T& value) {
        if (error) return;
        if (auto r = readFixed<T>(in)) value = *r;
        else error = r.error();
    }
    // Reads the underlying integer and casts it as it came, so code that switches on the field
    // must expect numbers that no enumerator names. After an error raw is still 0, and so is the
    // result.
    template <WireCode T> void operator()(T& value) {
        std::underlying_type_t<T> raw{};
        (*this)(raw);
        value = static_cast<T>(raw);
    }
    void string16(std::string& text, uint16_t maxUnits) {
        if (!error) assign(text, readString16(in, maxUnits));
    }
    void string8(std::string& text) {
        if (!error) assign(text, readString8(in));
    }
    void item(PacketItem& item) {
        if (!error) assign(item, readItemStack(in));
    }
    void metadata(std::vector<MetadataEntry>& entries) {
        if (!error) assign(entries, readEntityMetadata(in));
    }

    // The wire carries one less than the size: 15 means 16 and 127 means 128. A wire 255 wraps to
    // 0, a size that mapChunkTarget refuses.
    void sizeMinusOne(uint8_t& size) {
        uint8_t wire = 0;
        (*this)(wire);
        size = static_cast<uint8_t>(wire + 1);
    }

    void chunkData(std::vector<uint8_t>& data) {
        int32_t length = 0;
        (*this)(length);
        if (error) return;
        // The sign is tested before the cast to size_t, which would turn -1 into a huge length.
        if (length < 0) return fail(Error::NegativeLength);
        if (static_cast<size_t>(length) > kMaxChunkDataBytes) return fail(Error::StringTooLong);
        bytes(data, static_cast<size_t>(length));
    }

    void blockChanges(std::vector<uint16_t>& positions, std::vector<uint8_t>& blockIds,
                      std::vector<uint8_t>& metadata) {
        uint16_t count = 0; // unsigned: 0xFFFF is 65535 entries
        (*this)(count);
        if (error) return;
        // The three arrays lie one after another: two bytes a position, then one byte an id and
        // one a metadata value, four a change. For count 3 that is 12 bytes, with positions at 0
        // to 5, ids at 6 to 8 and metadata at 9 to 11. All of them must be present before any
        // vector grows.
        auto view = take(size_t{4} * count);
        if (!view) return;
        const uint8_t* p = view->data();
        positions.resize(count);
        for (size_t i = 0; i < count; ++i) positions[i] = loadBigEndian<uint16_t>(p + 2 * i);
        blockIds.assign(p + 2 * count, p + 3 * count);
        metadata.assign(p + 3 * count, p + 4 * count);
    }

    void explosionRecords(std::vector<ExplosionRecord>& records) {
        int32_t count = 0;
        (*this)(count);
        if (error) return;
        // Both bounds are tested before the multiplication by three, and the bytes are taken
        // before the resize, so a large count with no data behind it allocates nothing.
        if (count < 0) return fail(Error::NegativeLength);
        if (count > kMaxExplosionRecords) return fail(Error::StringTooLong);
        auto view = take(size_t{3} * static_cast<size_t>(count));
        if (!view) return;
        const uint8_t* p = view->data();
        records.resize(static_cast<size_t>(count));
        for (ExplosionRecord& r : records) {
            r = {static_cast<int8_t>(p[0]), static_cast<int8_t>(p[1]), static_cast<int8_t>(p[2])};
            p += 3;
        }
    }

    void itemList(std::vector<PacketItem>& items) {
        int16_t count = 0;
        (*this)(count);
        if (error) return;
        if (count < 0) return fail(Error::NegativeLength);
        if (count > kMaxWindowItems) return fail(Error::StringTooLong);
        // Every stack takes at least its two id bytes.
        if (!in.has(size_t{2} * static_cast<size_t>(count))) return fail(Error::EndOfStream);
        // Bounded by what has arrived: 45 stacks get here only if at least 90 more bytes are
        // waiting.
        items.reserve(static_cast<size_t>(count));
        // Stops at the first bad stack. The default stack pushed on that last pass is never seen,
        // because decodeAs drops the whole record.
        for (int16_t i = 0; i < count && !error; ++i) {
            PacketItem stack;
            item(stack);
            items.push_back(stack);
        }
    }

    // The length is a single byte, so 255 is the most it can announce and no further bound is
    // needed.
    void mapBytes(std::vector<uint8_t>& data) {
        uint8_t length = 0;
        (*this)(length);
        if (error) return;
        bytes(data, length);
    }

private:
    ByteReader& in;

    void fail(Error e) { error = e; }

    // Moves the value in on success; on failure the target is left alone and only the error is
    // kept.
    template <typename T> void assign(T& target, Result<T>&& r) {
        if (r) target = std::move(*r);
        else error = r.error();
    }

    // Stores the failure as well as returning it, so a caller that gets no view can simply return.
    Result<std::span<const uint8_t>> take(size_t n) {
        auto view = in.take(n);
        if (!view) error = view.error();
        return view;
    }

    // The length was read and bounded; nothing is allocated before all its bytes are here.
    void bytes(std::vector<uint8_t>& data, size_t length) {
        if (auto view = take(length)) data.assign(view->begin(), view->end());
    }
};

class FieldWriter {
public:
    // Offers the same method names as FieldReader, with const arguments, so that one walk()
    // compiles against either. A new kind of field needs a method in both classes, with the same
    // layout on the wire.
    explicit FieldWriter(ByteWriter& sink) : out(sink) {}

    std::optional<Error> error;

    template <WireFixed T> void operator()(const T& value) {
        if (!error) writeFixed(out, value);
    }
    template <WireCode T> void operator()(const T& value) { (*this)(std::to_underlying(value)); }
    // The write happens while the argument is evaluated, so text may still be appended after an
    // earlier error. check() then keeps the older error, and encodePacket removes everything the
    // packet added.
    void string16(const std::string& text, uint16_t maxUnits) { check(writeString16(out, text, maxUnits)); }
    void string8(const std::string& text) { check(writeString8(out, text)); }
    void item(const PacketItem& item) {
        if (!error) writeItemStack(out, item);
    }
    void metadata(const std::vector<MetadataEntry>& entries) { check(writeEntityMetadata(out, entries)); }

    // The reverse of the reader's: 16 goes out as 15 and 128 as 127, while 0 wraps to 255 and is
    // read back as 0.
    void sizeMinusOne(const uint8_t& size) { (*this)(static_cast<uint8_t>(size - 1)); }

    void chunkData(const std::vector<uint8_t>& data) {
        // Tested before the cast, which beyond INT32_MAX would give a negative length that the
        // reader refuses.
        if (data.size() > static_cast<size_t>(INT32_MAX)) return fail(Error::MalformedPacket);
        (*this)(static_cast<int32_t>(data.size()));
        bytes(data);
    }

    void blockChanges(const std::vector<uint16_t>& positions, const std::vector<uint8_t>& blockIds,
                      const std::vector<uint8_t>& metadata) {
        // One count announces all three arrays.
        if (positions.size() > UINT16_MAX || blockIds.size() != positions.size() || metadata.size() != positions.size())
            return fail(Error::MalformedPacket);
        (*this)(static_cast<uint16_t>(positions.size()));
        if (error) return;
        // Room for all positions is added in one step and filled in place, high byte first; the
        // ids and metadata follow in the order blockChanges reads them.
        uint8_t* p = out.extend(2 * positions.size());
        for (uint16_t position : positions) {
            storeBigEndian(p, position);
            p += 2;
        }
        bytes(blockIds);
        bytes(metadata);
    }

    void explosionRecords(const std::vector<ExplosionRecord>& records) {
        if (records.size() > static_cast<size_t>(INT32_MAX)) return fail(Error::MalformedPacket);
        (*this)(static_cast<int32_t>(records.size()));
        if (error) return;
        // Three signed bytes a record, stored as their bit patterns; the reader's cast to int8_t
        // brings the sign back, so -1 travels as 255.
        uint8_t* p = out.extend(3 * records.size());
        for (const ExplosionRecord& r : records) {
            p[0] = static_cast<uint8_t>(r.dx);
            p[1] = static_cast<uint8_t>(r.dy);
            p[2] = static_cast<uint8_t>(r.dz);
            p += 3;
        }
    }

    void itemList(const std::vector<PacketItem>& items) {
        // The count goes out as a signed 16-bit number, so 32767 stacks is the most it can
        // announce.
        if (items.size() > static_cast<size_t>(INT16_MAX)) return fail(Error::MalformedPacket);
        (*this)(static_cast<int16_t>(items.size()));
        for (const PacketItem& stack : items) item(stack);
    }

    void mapBytes(const std::vector<uint8_t>& data) {
        if (data.size() > kMaxMapDataBytes) return fail(Error::MalformedPacket);
        (*this)(static_cast<uint8_t>(data.size()));
        bytes(data);
    }

private:
    ByteWriter& out;

    // Does not replace an earlier error, so the one reported is where the trouble began.
    void fail(Error e) {
        if (!error) error = e;
    }
    void check(Result<void>&& r) {
        if (error) return;
        if (!r) error = r.error();
    }
    void bytes(const std::vector<uint8_t>& data) {
        if (!error) out.write(data);
    }
};

// ---------------------------------------------------------------------------
// The fields of every packet in wire order. `p` is const when encoding.

template <typename T, typename U>
concept Is = std::same_as<std::remove_const_t<T>, U>;

// No fields: the id byte is the whole packet. Here and below, Is accepts the packet type with or
// without const, which lets one overload serve decoding and encoding alike.
template <typename V> void walk(V&, Is<NoopPacket> auto&) {}
template <typename V> void walk(V& v, Is<LoginPacket> auto& p) {
    v(p.protocolOrEntityId);
    v.string16(p.userName, kMaxUserNameUnits);
    v(p.seed);
    v(p.dimension);
}
template <typename V> void walk(V& v, Is<HandshakePacket> auto& p) { v.string16(p.text, kMaxHandshakeUnits); }
template <typename V> void walk(V& v, Is<ChatPacket> auto& p) { v.string16(p.message, kMaxChatUnits); }
template <typename V> void walk(V& v, Is<TimeUpdatePacket> auto& p) { v(p.time); }
template <typename V> void walk(V& v, Is<EntityEquipmentPacket> auto& p) {
    v(p.entityId);
    v(p.slot);
    v(p.itemId);
    v(p.damage);
}
template <typename V> void walk(V& v, Is<SpawnPositionPacket> auto& p) {
    v(p.x);
    v(p.y);
    v(p.z);
}
template <typename V> void walk(V& v, Is<UseEntityPacket> auto& p) {
    v(p.playerId);
    v(p.targetId);
    v(p.attack);
}
template <typename V> void walk(V& v, Is<HealthUpdatePacket> auto& p) { v(p.health); }
template <typename V> void walk(V& v, Is<RespawnPacket> auto& p) { v(p.dimension); }
template <typename V> void walk(V& v, Is<PlayerOnGroundPacket> auto& p) { v(p.onGround); }
// The order of these calls is the protocol: stance travels between y and z. Swapping two lines
// would still compile, and would even round-trip here, but the other end would read the wrong
// values.
template <typename V> void walk(V& v, Is<PlayerPositionPacket> auto& p) {
    v(p.x);
    v(p.y);
    v(p.stance);
    v(p.z);
    v(p.onGround);
}
template <typename V> void walk(V& v, Is<PlayerLookPacket> auto& p) {
    v(p.yaw);
    v(p.pitch);
    v(p.onGround);
}
template <typename V> void walk(V& v, Is<PlayerPositionLookPacket> auto& p) {
    v(p.x);
    v(p.y);
    v(p.stance);
    v(p.z);
    v(p.yaw);
    v(p.pitch);
    v(p.onGround);
}
template <typename V> void walk(V& v, Is<DiggingPacket> auto& p) {
    v(p.status);
    v(p.x);
    v(p.y);
    v(p.z);
    v(p.face);
}
// The stack goes last and its length on the wire varies, so the packet's size is known only once
// the stack has been read.
template <typename V> void walk(V& v, Is<PlaceBlockPacket> auto& p) {
    v(p.x);
    v(p.y);
    v(p.z);
    v(p.face);
    v.item(p.heldItem);
}
template <typename V> void walk(V& v, Is<HeldSlotPacket> auto& p) { v(p.slot); }
template <typename V> void walk(V& v, Is<UseBedPacket> auto& p) {
    v(p.entityId);
    v(p.state);
    v(p.x);
    v(p.y);
    v(p.z);
}
template <typename V> void walk(V& v, Is<AnimationPacket> auto& p) {
    v(p.entityId);
    v(p.kind);
}
template <typename V> void walk(V& v, Is<EntityActionPacket> auto& p) {
    v(p.entityId);
    v(p.action);
}
template <typename V> void walk(V& v, Is<SpawnPlayerPacket> auto& p) {
    v(p.entityId);
    v.string16(p.name, kMaxUserNameUnits);
    v(p.x);
    v(p.y);
    v(p.z);
    v(p.yaw);
    v(p.pitch);
    v(p.heldItemId);
}
template <typename V> void walk(V& v, Is<SpawnItemPacket> auto& p) {
    v(p.entityId);
    v(p.itemId);
    v(p.count);
    v(p.damage);
    v(p.x);
    v(p.y);
    v(p.z);
    v(p.motionX);
    v(p.motionY);
    v(p.motionZ);
}
template <typename V> void walk(V& v, Is<CollectItemPacket> auto& p) {
    v(p.itemEntityId);
    v(p.collectorId);
}
// The velocities travel only when ownerId is above 0, so ownerId has to be visited before the
// test. A record without an owner loses any velocities it holds when it is encoded.
template <typename V> void walk(V& v, Is<SpawnObjectPacket> auto& p) {
    v(p.entityId);
    v(p.type);
    v(p.x);
    v(p.y);
    v(p.z);
    v(p.ownerId);
    // Read as well as written only behind an owner: a failed read leaves ownerId 0.
    if (p.ownerId > 0) {
        v(p.velocityX);
        v(p.velocityY);
        v(p.velocityZ);
    }
}
template <typename V> void walk(V& v, Is<SpawnMobPacket> auto& p) {
    v(p.entityId);
    v(p.type);
    v(p.x);
    v(p.y);
    v(p.z);
    v(p.yaw);
    v(p.pitch);
    v.metadata(p.metadata);
}
template <typename V> void walk(V& v, Is<SpawnPaintingPacket> auto& p) {
    v(p.entityId);
    v.string16(p.title, kMaxPaintingTitleUnits);
    v(p.x);
    v(p.y);
    v(p.z);
    v(p.direction);
}
template <typename V> void walk(V& v, Is<ReservedInputPacket> auto& p) {
    v(p.value1);
    v(p.value2);
    v(p.value3);
    v(p.value4);
    v(p.flag1);
    v(p.flag2);
}
template <typename V> void walk(V& v, Is<EntityVelocityPacket> auto& p) {
    v(p.entityId);
    v(p.velocityX);
    v(p.velocityY);
    v(p.velocityZ);
}
template <typename V> void walk(V& v, Is<DestroyEntityPacket> auto& p) { v(p.entityId); }
template <typename V> void walk(V& v, Is<EntityNoopPacket> auto& p) { v(p.entityId); }
template <typename V> void walk(V& v, Is<EntityMovePacket> auto& p) {
    v(p.entityId);
    v(p.dx);
    v(p.dy);
    v(p.dz);
}
template <typename V> void walk(V& v, Is<EntityLookPacket> auto& p) {
    v(p.entityId);
    v(p.yaw);
    v(p.pitch);
}
template <typename V> void walk(V& v, Is<EntityMoveLookPacket> auto& p) {
    v(p.entityId);
    v(p.dx);
    v(p.dy);
    v(p.dz);
    v(p.yaw);
    v(p.pitch);
}
template <typename V> void walk(V& v, Is<EntityTeleportPacket> auto& p) {
    v(p.entityId);
    v(p.x);
    v(p.y);
    v(p.z);
    v(p.yaw);
    v(p.pitch);
}
template <typename V> void walk(V& v, Is<EntityStatusPacket> auto& p) {
    v(p.entityId);
    v(p.status);
}
template <typename V> void walk(V& v, Is<AttachEntityPacket> auto& p) {
    v(p.entityId);
    v(p.vehicleId);
}
template <typename V> void walk(V& v, Is<EntityMetadataPacket> auto& p) {
    v(p.entityId);
    v.metadata(p.metadata);
}
template <typename V> void walk(V& v, Is<PreChunkPacket> auto& p) {
    v(p.chunkX);
    v(p.chunkZ);
    v(p.load);
}
// For a whole chunk the sizes 16, 128 and 16 travel as 15, 127 and 15. The data that follows is
// the compressed form, with its byte length in front.
template <typename V> void walk(V& v, Is<MapChunkPacket> auto& p) {
    v(p.x);
    v(p.y);
    v(p.z);
    v.sizeMinusOne(p.sizeX);
    v.sizeMinusOne(p.sizeY);
    v.sizeMinusOne(p.sizeZ);
    v.chunkData(p.data);
}
// No count appears in the record: blockChanges takes it from the positions when writing and sizes
// all three vectors by it when reading.
template <typename V> void walk(V& v, Is<MultiBlockChangePacket> auto& p) {
    v(p.chunkX);
    v(p.chunkZ);
    v.blockChanges(p.positions, p.blockIds, p.metadata);
}
template <typename V> void walk(V& v, Is<BlockChangePacket> auto& p) {
    v(p.x);
    v(p.y);
    v(p.z);
    v(p.blockId);
    v(p.metadata);
}
template <typename V> void walk(V& v, Is<BlockActionPacket> auto& p) {
    v(p.x);
    v(p.y);
    v(p.z);
    v(p.instrument);
    v(p.pitch);
}
template <typename V> void walk(V& v, Is<ExplosionPacket> auto& p) {
    v(p.x);
    v(p.y);
    v(p.z);
    v(p.radius);
    v.explosionRecords(p.records);
}
template <typename V> void walk(V& v, Is<WorldEffectPacket> auto& p) {
    v(p.effect);
    v(p.x);
    v(p.y);
    v(p.z);
    v(p.data);
}
template <typename V> void walk(V& v, Is<StateChangePacket> auto& p) { v(p.reason); }
template <typename V> void walk(V& v, Is<ThunderboltPacket> auto& p) {
    v(p.entityId);
    v(p.type);
    v(p.x);
    v(p.y);
    v(p.z);
}
// The title goes through string8, while the text fields of the other packets go through string16,
// so the two calls must not be exchanged.
template <typename V> void walk(V& v, Is<OpenWindowPacket> auto& p) {
    v(p.windowId);
    v(p.type);
    v.string8(p.title);
    v(p.slotCount);
}
template <typename V> void walk(V& v, Is<CloseWindowPacket> auto& p) { v(p.windowId); }
template <typename V> void walk(V& v, Is<WindowClickPacket> auto& p) {
    v(p.windowId);
    v(p.slot);
    v(p.rightClick);
    v(p.action);
    v(p.shift);
    v.item(p.clickedItem);
}
template <typename V> void walk(V& v, Is<SetSlotPacket> auto& p) {
    v(p.windowId);
    v(p.slot);
    v.item(p.item);
}
// The stacks' count is written by itemList from the vector's size, so it cannot disagree with the
// stacks sent.
template <typename V> void walk(V& v, Is<WindowItemsPacket> auto& p) {
    v(p.windowId);
    v.itemList(p.items);
}
template <typename V> void walk(V& v, Is<WindowProgressPacket> auto& p) {
    v(p.windowId);
    v(p.bar);
    v(p.value);
}
template <typename V> void walk(V& v, Is<WindowTransactionPacket> auto& p) {
    v(p.windowId);
    v(p.action);
    v(p.accepted);
}
// Each line is held to the limit on its own, and a failure in one fails the packet.
template <typename V> void walk(V& v, Is<UpdateSignPacket> auto& p) {
    v(p.x);
    v(p.y);
    v(p.z);
    v.string16(p.line1, kMaxSignLineUnits);
    v.string16(p.line2, kMaxSignLineUnits);
    v.string16(p.line3, kMaxSignLineUnits);
    v.string16(p.line4, kMaxSignLineUnits);
}
template <typename V> void walk(V& v, Is<MapDataPacket> auto& p) {
    v(p.itemId);
    v(p.mapId);
    v.mapBytes(p.data);
}
template <typename V> void walk(V& v, Is<StatisticPacket> auto& p) {
    v(p.statId);
    v(p.amount);
}
template <typename V> void walk(V& v, Is<DisconnectPacket> auto& p) { v.string16(p.reason, kMaxDisconnectReasonUnits); }

// ---------------------------------------------------------------------------

template <typename P> Result<PacketRecord> decodeAs(ByteReader& in) {
    // The record is local until complete: on failure its destructor releases
    // whatever was read, and nothing partial leaves this function.
    P packet;
    FieldReader reader(in);
    walk(reader, packet);
    // The single place where a decode's error is looked at; the walk before it ran through all
    // fields whether or not one failed.
    if (reader.error) return std::unexpected(*reader.error);
    return PacketRecord{std::in_place_type<P>, std::move(packet)};
}

using Decoder = Result<PacketRecord> (*)(ByteReader&);

// One function per packet type, in the order of PacketRecord's alternatives. That is the numbering
// IdInfo::alternative uses, so the index turns an id known only at run time into a call of the
// right decodeAs.
constexpr auto kDecoders = []<size_t... I>(std::index_sequence<I...>) {
    return std::array<Decoder, kPacketKindCount>{&decodeAs<std::variant_alternative_t<I, PacketRecord>>...};
}
(std::make_index_sequence<kPacketKindCount>{});

} // namespace

// Takes one byte and refuses it before the cast if no packet has that id, so every PacketId
// returned here has an entry in kIdTable.
Result<PacketId> readPacketId(ByteReader& in) {
    auto byte = readFixed<uint8_t>(in);
    if (!byte) return std::unexpected(byte.error());
    if (!kIdTable[*byte].known) return std::unexpected(Error::UnknownPacketId);
    return static_cast<PacketId>(*byte);
}

PacketDirection packetDirection(PacketId id) { return kIdTable[static_cast<uint8_t>(id)].direction; }

// Expects the id byte to be read already and `in` to stand at the packet's first field. The id is
// tested again because a caller may pass one that did not come from readPacketId.
Result<PacketRecord> decodePacket(ByteReader& in, PacketId id) {
    const IdInfo& info = kIdTable[static_cast<uint8_t>(id)];
    if (!info.known) return std::unexpected(Error::UnknownPacketId);
    try {
        // The fields' strings and vectors allocate in here; running out of memory becomes an error
        // value instead of an exception.
        return kDecoders[info.alternative](in);
    } catch (const std::bad_alloc&) {
        return std::unexpected(Error::OutOfMemory);
    }
}

Result<void> encodePacket(ByteWriter& out, const PacketRecord& record) {
    // `out` may already hold earlier packets. Cutting back to this length on failure removes the
    // id byte and any fields written, and leaves those packets whole.
    const size_t start = out.size();
    try {
        FieldWriter writer(out);
        std::visit(
            [&writer](const auto& packet) {
                // The id goes out through the same writer as the fields, ahead of them, as
                // readPacketId expects it.
                writer(static_cast<uint8_t>(packet.kId));
                walk(writer, packet);
            },
            record);
        if (!writer.error) return kOk;
        out.truncate(start);
        return std::unexpected(*writer.error);
    } catch (const std::bad_alloc&) {
        // Growing the output can throw halfway through a packet, so this path needs the same cut;
        // it reports WriteFailed where decoding reports OutOfMemory.
        out.truncate(start);
        return std::unexpected(Error::WriteFailed);
    }
}

// Decodes one packet from the start of the bytes. If it has not fully arrived the result is
// EndOfStream and nothing is kept, so the caller retries from the same first byte once more has
// come.
Result<ReceivedPacket> decodeReceivedPacket(std::span<const uint8_t> received, PacketReceiver receiver) {
    ByteReader in(received);
    auto id = readPacketId(in);
    if (!id) return std::unexpected(id.error());
    PacketDirection direction = packetDirection(*id);
    bool accepted = receiver == PacketReceiver::Client ? direction.toClient : direction.toServer;
    // Decided from the id alone, before any field is read, so a packet travelling the wrong way is
    // refused even if its remaining bytes have not arrived.
    if (!accepted) return std::unexpected(Error::WrongDirection);
    auto record = decodePacket(in, *id);
    if (!record) return std::unexpected(record.error());
    // The position counts the id byte too, so it is exactly how far decodeWhole must step to reach
    // the next packet.
    return ReceivedPacket{std::move(*record), in.position()};
}

} // namespace quarrow
