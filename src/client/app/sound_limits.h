// The sound engine's fixed sizes and bounds, each with its reason.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace quarrow {

inline constexpr size_t kEffectVoices = 28;  // effects beyond this many at once take over the oldest voices
inline constexpr float kEffectRange = 16.0f; // blocks at which an effect of volume 1 falls silent
inline constexpr float kRecordRange = 64.0f; // a jukebox carries further than an effect
inline constexpr float kMinPitch = 0.01f;    // the playback ratio stays within what the mixer resamples well
inline constexpr float kMaxPitch = 100.0f;

// A resource effect is decoded whole before it plays: a file of any size
// must not fill memory, so only its first 20 seconds (at 48 kHz) are kept.
inline constexpr size_t kMaxEffectFrames = 48000 * 20;
// The resources walk follows no symbolic link; this also bounds a deep real tree.
inline constexpr int kMaxResourceDepth = 16;

// Records and music stream: about a second of sound queued per voice,
// topped up by the streaming thread every 50 ms.
inline constexpr size_t kStreamBuffers = 6;
inline constexpr size_t kStreamBufferFrames = 8192;
inline constexpr std::chrono::milliseconds kStreamPeriod{50};

// Music waits 12000 ticks (10 minutes) plus up to as long again after each piece.
inline constexpr int32_t kMusicDelayBase = 12000;
inline constexpr int32_t kMusicDelaySpread = 12000;

} // namespace quarrow
