// The GL entry points, in a table of our own: every GL call of the client
// goes through the table that the calling thread has published, filled once
// by name through the platform's GL lookup. No loader library.
#pragma once

#include <GL/glcorearb.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

#include "client/render/gl_proc_list.h"
#include "core/error.h"

namespace quarrow {

struct GlProcs {
#define QUARROW_GL_MEMBER(name, caps) PFNGL##caps##PROC name = nullptr;
    QUARROW_GL_PROCS(QUARROW_GL_MEMBER)
#undef QUARROW_GL_MEMBER
};

inline constexpr size_t kGlProcCount = 344; // every entry point of the 3.3 core profile
static_assert(sizeof(GlProcs) == kGlProcCount * sizeof(void*));

// "glActiveTexture" .. "glWaitSync", in table order.
extern const std::array<std::string_view, kGlProcCount> kGlProcNames;

// Looks every name up and fills its slot. Each name the lookup does not
// know is logged on its own line, and the rest are still looked up;
// GlInitFailed when any was missing.
Result<void> loadGlProcs(GlProcs& table, const std::function<void*(const char*)>& lookup);
void logMissingGlProc(std::string_view name);

// The table the GL calls of this thread go through; each callback that
// draws publishes the application's table first.
void publishGlProcs(const GlProcs* table);
const GlProcs& gl();

} // namespace quarrow
