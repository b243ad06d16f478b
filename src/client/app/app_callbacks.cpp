// The four application callbacks. Each reaches the application record only
// through the handle; an error that reaches a callback ends the program
// with one "error: " line naming it.
#include <new>

#include "client/app/app_state.h"
#include "client/app/frame.h"
#include "client/app/gamepad.h"
#include "client/app/input_events.h"
#include "client/app/startup.h"

namespace quarrow {

AppResult appInit(AppHandle** handle, int, char**) {
    *handle = nullptr;
    // The two records are the only allocations that end the start without a word.
    std::unique_ptr<AppHandle> made(new (std::nothrow) AppHandle);
    if (!made) return AppResult::Failure;
    made->state.reset(new (std::nothrow) AppState);
    if (!made->state) return AppResult::Failure;
    if (auto r = initClient(*made->state); !r) {
        logErrorName(r.error());
        return AppResult::Failure;
    }
    *handle = made.release();
    return AppResult::Continue;
}

AppResult appIterate(AppHandle* handle) {
    if (handle == nullptr) return AppResult::Failure;
    auto r = runFrame(*handle->state);
    if (!r) {
        logErrorName(r.error());
        return AppResult::Failure;
    }
    return *r == FrameResult::Quit ? AppResult::Success : AppResult::Continue;
}

// Every event goes through the one handler, the gamepad's by way of its
// mapping. Closing the window, the window manager's close key and an
// interrupt from the terminal all arrive as a quit event; so does the title
// screen's "Quit Game".
AppResult appEvent(AppHandle* handle, const SDL_Event& event) {
    if (handle == nullptr) return AppResult::Failure;
    AppState& app = *handle->state;
    const AppEvent converted = toAppEvent(event);
    publishGlProcs(&app.glProcs);
    noticePointerInput(app, converted);
    auto r = handleGamepadEvent(app, converted);
    if (!r) {
        logErrorName(r.error());
        return AppResult::Failure;
    }
    return *r == EventResult::Quit ? AppResult::Success : AppResult::Continue;
}

void appQuit(AppHandle* handle, AppResult) {
    if (handle == nullptr) {
        quitPlatform();
        return;
    }
    shutdownClient(*handle->state);
    delete handle;
}

} // namespace quarrow
