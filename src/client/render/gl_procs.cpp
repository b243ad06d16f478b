/*
 * Fills a table of GL function pointers by name and hands it to a thread through a thread-local
 * pointer. The table is loaded first, then published on every thread that calls gl(); the pointer
 * does not own it, so the table must outlive its use.
 */
#include "client/render/gl_procs.h"

#include <string>

#include "core/log.h"

namespace quarrow {

namespace {

thread_local const GlProcs* tCurrentGl = nullptr;

} // namespace

// Made from the same list as the table's members, so a name's index is also its slot's.
const std::array<std::string_view, kGlProcCount> kGlProcNames = {
#define QUARROW_GL_NAME(name, caps) "gl" #name,
    QUARROW_GL_PROCS(QUARROW_GL_NAME)
#undef QUARROW_GL_NAME
};

void logMissingGlProc(std::string_view name) { logError("GL proc unavailable: " + std::string(name)); }

// A failed load leaves the table part filled, with null in the slots that were not found.
Result<void> loadGlProcs(GlProcs& table, const std::function<void*(const char*)>& lookup) {
    bool complete = true;
    // The names are literals, so each is its own zero-terminated text.
#define QUARROW_GL_LOAD(name, caps)                                                                                    \
    table.name = reinterpret_cast<PFNGL##caps##PROC>(lookup("gl" #name));                                              \
    if (table.name == nullptr) {                                                                                       \
        logMissingGlProc("gl" #name);                                                                                  \
        complete = false;                                                                                              \
    }
    QUARROW_GL_PROCS(QUARROW_GL_LOAD)
#undef QUARROW_GL_LOAD
    if (!complete) return std::unexpected(Error::GlInitFailed);
    return kOk;
}

void publishGlProcs(const GlProcs* table) { tCurrentGl = table; }

const GlProcs& gl() {
    QUARROW_CHECK(tCurrentGl != nullptr, "a GL call before the GL table was published");
    return *tCurrentGl;
}

} // namespace quarrow
