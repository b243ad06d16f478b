// Named limits of the game protocol. The string maxima are part of the wire
// contract; the count limits bound what a peer can make us allocate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarrow {

inline constexpr int32_t kProtocolVersion = 14;

// string16 maxima in UTF-16 units, one per kind of field.
inline constexpr uint16_t kMaxPaintingTitleUnits = 13;
inline constexpr uint16_t kMaxSignLineUnits = 15;
inline constexpr uint16_t kMaxUserNameUnits = 16;
inline constexpr uint16_t kMaxHandshakeUnits = 32;
inline constexpr uint16_t kMaxMetadataStringUnits = 64;
inline constexpr uint16_t kMaxDisconnectReasonUnits = 100;
inline constexpr uint16_t kMaxChatUnits = 119;

inline constexpr uint16_t kMaxString8Bytes = 64; // window titles are short

inline constexpr size_t kMaxChunkDataBytes = size_t{1}
                                             << 20;       // a compressed region is far smaller; a peer may not pin more
inline constexpr size_t kMaxMetadataEntries = 32;         // one entry per index is all a sender needs
inline constexpr int32_t kMaxExplosionRecords = 0x100000; // three bytes each: 3 MiB at most
inline constexpr int16_t kMaxWindowItems = 256;           // more slots than any container has

// mapData announces its length in one byte.
inline constexpr size_t kMaxMapDataBytes = 255;

} // namespace quarrow
