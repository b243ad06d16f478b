// The gamepad's platform calls over this platform's game-controller API.
// It opens controllers by device index and names them by instance id; the
// mapping knows only instance ids, so opening looks the index up.
#include "client/app/gamepad.h"
#include "client/app/platform.h"

namespace quarrow {

namespace {

// Undoes the cast made in open, so it holds only for handles that came from there.
SDL_GameController* controller(GamepadHandle* pad) { return reinterpret_cast<SDL_GameController*>(pad); }

class SystemGamepadPlatform final : public GamepadPlatform {
public:
    GamepadHandle* open(uint32_t id) override {
        const int count = SDL_NumJoysticks();
        // If SDL cannot count the devices, the count is negative, the loop does not run and the id
        // is reported as not found.
        for (int index = 0; index < count; ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) != SDL_JoystickID(id) || !SDL_IsGameController(index)) continue;
            SDL_GameController* opened = SDL_GameControllerOpen(index);
            if (opened == nullptr) logPlatformError();
            return reinterpret_cast<GamepadHandle*>(opened);
        }
        // Setting the error text first makes logPlatformError print this message instead of
        // whatever SDL failed at earlier.
        SDL_SetError("no game controller has the id %u", id);
        logPlatformError();
        return nullptr;
    }
    void close(GamepadHandle* pad) override { SDL_GameControllerClose(controller(pad)); }
    std::optional<uint32_t> id(GamepadHandle* pad) override {
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller(pad)));
        // SDL gives -1 for a joystick it cannot name; the check must precede the cast, which would
        // turn it into 4294967295.
        if (id < 0) {
            logPlatformError();
            return std::nullopt;
        }
        return uint32_t(id);
    }
    int16_t axis(GamepadHandle* pad, GamepadAxis axis) override {
        // There is no translation table: the cast relies on GamepadAxis numbering the axes as SDL
        // does.
        return SDL_GameControllerGetAxis(controller(pad), SDL_GameControllerAxis(axis));
    }
    std::optional<std::vector<uint32_t>> attached() override {
        const int count = SDL_NumJoysticks();
        if (count < 0) {
            logPlatformError();
            return std::nullopt;
        }
        std::vector<uint32_t> ids;
        for (int index = 0; index < count; ++index) {
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
            // Joysticks without a controller mapping are left out, as open would refuse them too.
            // An empty list means none attached, unlike the none returned when counting fails.
            if (SDL_IsGameController(index) && id >= 0) ids.push_back(uint32_t(id));
        }
        return ids;
    }
    bool showCursor(bool shown) override {
        // SDL returns the cursor state, 0 hidden or 1 shown, so only a negative value is a
        // failure.
        if (SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE) < 0) {
            logPlatformError();
            return false;
        }
        return true;
    }
    std::optional<WindowSize> windowSize(SDL_Window* window) override {
        if (window == nullptr) return std::nullopt;
        WindowSize size;
        // This size is in window coordinates; on a high-density display it can be smaller than
        // what windowSizeInPixels gives.
        SDL_GetWindowSize(window, &size.width, &size.height); // this platform's query cannot fail
        return size;
    }
};

} // namespace

GamepadPlatform& systemGamepadPlatform() {
    static SystemGamepadPlatform platform;
    return platform;
}

} // namespace quarrow
