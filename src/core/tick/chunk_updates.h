// The world around the players changing by itself: every loaded chunk
// within 9 chunks of a player gets, each tick and once for each player near
// it, a try at cave ambience, a lightning decision, a try at snow and ice,
// and 80 random block ticks, among which leaves decay. Lightning decisions
// only queue positions; the bolts are made after every chunk is done.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct Chunk;
struct World;

inline constexpr int32_t kChunkUpdateReach = 9; // chunks on each side of a player's chunk
inline constexpr int kRandomTicksPerChunk = 80;
inline constexpr int kLeafLogReach = 4; // leaf steps from a log that keep a leaf alive

// The chunk updates around every player of the world's entity list.
Result<void> updateChunksAroundPlayers(World& world);

// The four updates of one chunk.
Result<void> updateChunk(World& world, Chunk& chunk);

// The draws of a chunk's random ticks, made during the visit before it;
// used only when the generator reached the state they were made from.
struct ChunkDrawGuess {
    bool made = false;
    uint32_t seed = 0;
    std::array<uint32_t, kRandomTicksPerChunk> draws;
    // The draws that passed the chunk's layer and mark stages, while its
    // marks keep this version.
    uint32_t version = 0;
    size_t marked = 0;
    std::array<uint8_t, kRandomTicksPerChunk> picked;
};

// The same within a walk over chunks: following lists the chunks visited
// next, whose memory this visit fetches ahead; guess is this chunk's, made
// by the visit before, and the visit makes nextGuess for the next chunk.
Result<void> updateChunk(World& world, Chunk& chunk, std::span<Chunk* const> following, const ChunkDrawGuess& guess,
                         ChunkDrawGuess& nextGuess);

// The positions k of the draws whose height (bits 18 to 24) is a layer with
// a mark in layers (bit y of the two words), in order, written to picked;
// their count. The wide form, for processors with AVX2, gives the same.
size_t drawsInMarkedLayers(const std::array<uint64_t, 2>& layers, std::span<const uint32_t, kRandomTicksPerChunk> draws,
                           std::array<uint8_t, kRandomTicksPerChunk>& picked, bool wide);
// A chunk's draws of the block-position generator after seed: draw k is
// the (k + 1)-th step from it. The wide form gives the same.
void makeChunkDraws(uint32_t seed, std::span<uint32_t, kRandomTicksPerChunk> draws, bool wide);
// Whether the processor runs the wide forms.
bool wideLayerScan();

// The queued lightning strikes become bolts; the queue is emptied.
Result<void> makeLightningBolts(World& world);

// A leaf marked for a decay check at pos in the chunk: kept (the mark
// cleared) while a log is within kLeafLogReach steps through leaves, else
// removed, now and then dropping a sapling. Left alone while the chunks
// within 5 blocks are not all loaded.
Result<void> decayLeaf(World& world, Chunk& chunk, BlockPos pos);

// Snow may fall on the column: it is cold, or cool and dry enough.
bool isSnowyColumn(const Chunk& chunk, int localX, int localZ);

} // namespace quarrow
