// The built-in sound clips, one Ogg Vorbis file per clip, generated at build
// time (tools/assets/sounds) and named by builtinClipFileName.
#pragma once

#include <span>

#include "client/app/embedded_files.h"

namespace quarrow {

std::span<const EmbeddedFile> builtinSounds();

} // namespace quarrow
