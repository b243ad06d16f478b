// Temperature and humidity of columns from the three simplex sets.
#include <algorithm>

#include "core/gen/terrain_generator.h"

namespace quarrow {
namespace {

// The single-precision 0.025 and 0.05, widened.
constexpr double kTemperatureScale = 0.02500000037252903;
constexpr double kHumidityScale = 0.05000000074505806;
constexpr double kVariationScale = 0.25;

// The variation noise v weighs 1% against 99% for t, and squaring the distance from 1 pulls
// results towards the warm end: t = 0 and v = 0 give a = 0.698, then 1 - 0.302 * 0.302, about
// 0.909. The square can't exceed 1 but can fall below 0, so the lower clamp matters.
inline double climateTemperature(double t, double v) {
    double w = 1.1 * v + 0.5;
    double a = w * 0.01 + (0.15 * t + 0.7) * 0.99;
    double temperature = 1.0 - (1.0 - a) * (1.0 - a);
    return std::max(std::min(temperature, 1.0), 0.0);
}

// Like the temperature blend but without the squaring, and with the variation at only 0.2%: h = 0
// and v = 0 give 0.001 + 0.499 = 0.5.
inline double climateHumidity(double h, double v) {
    double w = 1.1 * v + 0.5;
    double humidity = w * 0.002 + (0.15 * h + 0.5) * 0.998;
    return std::max(std::min(humidity, 1.0), 0.0);
}

// count x count columns from block (x, z), both axes scaled alike.
NoiseGrid columnGrid(int32_t x, int32_t z, uint64_t count, double scale) {
    return {.start{static_cast<double>(x), 0, static_cast<double>(z)}, .size{count, 1, count}, .scale{scale, 1, scale}};
}

// Kept apart from the temperature set so that humidityAt can skip it. Both spans receive count *
// count values.
void sampleHumidityNoise(const TerrainGenerator& g, std::span<double> h, std::span<double> v, int32_t x, int32_t z,
                         uint64_t count) {
    simplexOctaves2d(g.humidityNoise, h, columnGrid(x, z, count, kHumidityScale), 1.0 / 3.0);
    simplexOctaves2d(g.climateVariationNoise, v, columnGrid(x, z, count, kVariationScale), 1.0 / 1.7);
}

void sampleClimateNoise(const TerrainGenerator& g, std::span<double> t, std::span<double> h, std::span<double> v,
                        int32_t x, int32_t z, uint64_t count) {
    simplexOctaves2d(g.temperatureNoise, t, columnGrid(x, z, count, kTemperatureScale), 0.25);
    sampleHumidityNoise(g, h, v, x, z, count);
}

} // namespace

// Temperatures fill out[0..255] and humidities out[256..511], with the same column order in both
// halves.
void computeClimate(ClimateGrid& out, const TerrainGenerator& generator, int32_t x, int32_t z) {
    std::array<double, 256> t, h, v;
    sampleClimateNoise(generator, t, h, v, x, z, 16);
    for (size_t i = 0; i < 256; ++i) {
        out[i] = climateTemperature(t[i], v[i]);
        out[256 + i] = climateHumidity(h[i], v[i]);
    }
}

// The formula of computeClimate on a one-column grid: the first column of
// any grid has the same value.
double climateAt(const TerrainGenerator& generator, int32_t x, int32_t z) {
    // The Nether has a fixed temperature, so no noise is sampled; computeClimate and humidityAt
    // make no such exception.
    if (generator.dimension == Dimension::Nether) return 1.0;
    std::array<double, 1> t, h, v;
    sampleClimateNoise(generator, t, h, v, x, z, 1);
    return climateTemperature(t[0], v[0]);
}

double humidityAt(const TerrainGenerator& generator, int32_t x, int32_t z) {
    std::array<double, 1> h, v;
    sampleHumidityNoise(generator, h, v, x, z, 1);
    return climateHumidity(h[0], v[0]);
}

} // namespace quarrow
