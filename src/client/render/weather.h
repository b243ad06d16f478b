// Rain and snow around the player: every column of a square around the eye
// gets rain, snow or nothing by its climate, drawn as two crossed quads from
// its top stopping block up to the top of the range, textured with a
// scrolling streak image and faded with distance and the rain strength.
#pragma once

#include <cstdint>

#include "client/render/mesh.h"
#include "core/types.h"

namespace quarrow {

struct AppState;
struct Camera;
struct Chunk;
struct World;

enum class ColumnWeather : uint8_t { None, Rain, Snow };

// The weather a column's climate gives (temperature and humidity, each
// rounded down to a 63rd).
ColumnWeather columnWeather(float temperature, float humidity);
ColumnWeather columnWeather(const Chunk& chunk, int32_t x, int32_t z);

// 1 + the highest y from 127 down to 1 whose block stops falling rain
// (liquids and solids; plants, snow layers, torches and the like let it by);
// -1 when there is none.
int weatherColumnTop(const Chunk& chunk, int32_t x, int32_t z);

struct WeatherContext {
    World* world = nullptr;
    Vec3 eye; // interpolated player position, raised to the eye
    uint64_t ticks = 0;
    float partialTick = 0;
    float rain = 0; // interpolated rain strength
    bool fancy = false;
};

struct WeatherColumn {
    int32_t bottom = 0, top = 0;
    float brightness = 0, alpha = 0;
    float u = 0, v = 0;
};

// The square's half width: 5 columns, 10 with fancy graphics.
inline int weatherRange(bool fancy) { return fancy ? 10 : 5; }

void addWeatherColumn(ModelBatch& batch, int32_t x, int32_t z, const WeatherColumn& column);
Result<void> buildRainColumns(ModelBatch& batch, const WeatherContext& context);
Result<void> buildSnowColumns(ModelBatch& batch, const WeatherContext& context);

// The scene's step after the lightning: nothing, not even a state change,
// outside the overworld or without rain.
void drawWeather(AppState& app, const Camera& camera);

} // namespace quarrow
