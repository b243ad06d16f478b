/*
 * Turns PNG bytes into GL textures, and into plain memory for the colour maps and icon tiles. Each
 * row of the set tries the pack first and the built-in source second, and both ways end in the
 * same decode and upload. Once all rows are loaded, pixels are read back from GL to work out which
 * surfaces are opaque, so those answers match the images in use. The texture functions need a
 * current GL context; the colour map and tile functions do not.
 */
#include "client/render/texture_set.h"

#include <string>
#include <vector>

#include "client/render/chunk_visibility.h"
#include "client/render/gl_procs.h"
#include "client/render/zip_reader.h"
#include "core/log.h"

namespace quarrow {

namespace {

// Works in place; the loop bound leaves out a trailing group of fewer than four bytes.
void mixImage(Image& image) {
    for (size_t i = 0; i + 4 <= image.pixels.size(); i += 4) {
        const auto mixed =
            anaglyphMix({image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]});
        std::copy(mixed.begin(), mixed.end(), image.pixels.begin() + std::ptrdiff_t(i));
    }
}

// A failure is logged here because no further image is left to fall back on.
Result<Texture> createBuiltinTexture(BuiltinImageSource builtin, std::string_view name, TextureSampling sampling,
                                     bool anaglyph) {
    auto texture = createTextureFromPng(builtin(name), sampling, anaglyph);
    if (!texture)
        logError("the built-in image " + std::string(name) +
                 " does not decode: " + std::string(errorName(texture.error())));
    return texture;
}

// The pack's image of the row when it has a usable one, else the built-in
// image. The pack's faults are not reported: a pack may hold any subset.
Result<Texture> loadNamedTexture(std::optional<std::span<const uint8_t>> pack, const TextureRow& row, bool anaglyph,
                                 BuiltinImageSource builtin) {
    const std::string_view name = textureFileName(row.id);
    if (pack) {
        // A missing entry, a failed search and an image that does not decode all fall through to
        // the built-in image.
        if (auto entry = zipFindEntry(*pack, name); entry && *entry) {
            if (auto texture = createTextureFromPng(**entry, row.sampling, anaglyph)) return texture;
        }
    }
    return createBuiltinTexture(builtin, name, row.sampling, anaglyph);
}

// Read back from the texture, whatever image it was made from.
std::vector<uint8_t> texturePixels(const Texture& texture) {
    // The buffer has no room for row padding, hence the pack alignment of 1: an alignment of 8
    // would pad rows of odd width. The texture is left bound.
    std::vector<uint8_t> rgba(size_t{texture.width} * texture.height * 4);
    const GlProcs& g = gl();
    g.BindTexture(GL_TEXTURE_2D, texture.id);
    g.PixelStorei(GL_PACK_ALIGNMENT, 1);
    g.GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

bool terrainCubesOpaque(const Texture& terrain) {
    return opaqueCubeTilesAreOpaque(texturePixels(terrain), terrain.width, terrain.height);
}

} // namespace

std::span<const uint8_t> builtinImage(std::string_view name) {
    const auto bytes = findEmbeddedFile(builtinImages(), name);
    QUARROW_CHECK(bytes.has_value(), "every image the client loads is built in");
    return *bytes;
}

// Each set of weights adds up to 100, so a result never exceeds 255, and the sums are taken in 32
// bits to avoid overflow. For example {200, 100, 50} gives 12450 / 100 = 124, 13000 / 100 = 130
// and 9500 / 100 = 95.
std::array<uint8_t, 4> anaglyphMix(std::array<uint8_t, 4> p) {
    const uint32_t r = p[0], g = p[1], b = p[2];
    return {uint8_t((30 * r + 59 * g + 11 * b) / 100), uint8_t((30 * r + 70 * g) / 100),
            uint8_t((30 * r + 70 * b) / 100), p[3]};
}

// Decoding comes before any GL call, so an error leaves no texture to delete.
Result<Texture> createTextureFromPng(std::span<const uint8_t> png, TextureSampling sampling, bool anaglyph) {
    auto image = decodePng(png);
    if (!image) return std::unexpected(image.error());
    return createTextureFromImage(std::move(*image), sampling, anaglyph);
}

Texture createTextureFromImage(Image image, TextureSampling sampling, bool anaglyph) {
    if (anaglyph) mixImage(image);
    const GLint filter = sampling == TextureSampling::LinearClamp ? GL_LINEAR : GL_NEAREST;
    const GLint wrap = sampling == TextureSampling::NearestRepeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    const GlProcs& g = gl();
    Texture texture{.id = 0, .width = image.width, .height = image.height};
    g.GenTextures(1, &texture.id);
    g.BindTexture(GL_TEXTURE_2D, texture.id);
    // GL's default minifying filter expects mipmaps, and only level 0 is uploaded, so the filter
    // must be set for the texture to be complete.
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(image.width), GLsizei(image.height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.pixels.data());
    return texture;
}

Result<TextureSet> loadTextureSet(std::optional<std::span<const uint8_t>> pack, bool anaglyph,
                                  BuiltinImageSource builtin) {
    TextureSet set;
    for (size_t i = 0; i < kTextureCount; ++i) {
        // The index picks the row and the slot alike, while lookups go by id, so kTextureRows must
        // stay in the order of TextureId.
        auto texture = loadNamedTexture(pack, kTextureRows[i], anaglyph, builtin);
        if (!texture) {
            // A failed reload keeps the old set in use; what this one made goes.
            deleteTextureSet(set);
            return std::unexpected(texture.error());
        }
        set.textures[i] = *texture;
    }
    // Needs the finished loop above, as it reads the terrain texture back from the set.
    set.opaqueCubesOpaque = terrainCubesOpaque(set[TextureId::Terrain]);
    for (const TextureRow& row : kTextureRows) {
        // Other rows keep an empty table, which answers that nothing is opaque.
        if (!isModelSkin(row.id)) continue;
        const Texture& t = set[row.id];
        set.opacity[size_t(row.id)] = texelOpacity(texturePixels(t), t.width, t.height);
    }
    return set;
}

// Slots with id 0 are skipped and deleted ones are reset, so a partly filled set is accepted and a
// second call does nothing. Copies of a set share the same GL names, so only one of them may be
// deleted.
void deleteTextureSet(TextureSet& set) {
    for (Texture& texture : set.textures) {
        if (texture.id != 0) gl().DeleteTextures(1, &texture.id);
        texture = {};
    }
}

Result<std::vector<uint8_t>> decodeColorMap(std::span<const uint8_t> png) {
    auto image = decodePng(png);
    if (!image) return std::unexpected(image.error());
    // The fixed size makes the result exactly kBytes long, with the colour of column x, row y at
    // (y * 256 + x) * 3.
    if (image->width != 256 || image->height != 256) return std::unexpected(Error::UnexpectedColorTableSize);
    std::vector<uint8_t> rgb;
    rgb.reserve(ColorMaps::kBytes);
    for (size_t i = 0; i < image->pixels.size(); i += 4) {
        rgb.insert(rgb.end(), image->pixels.begin() + std::ptrdiff_t(i), image->pixels.begin() + std::ptrdiff_t(i + 3));
    }
    return rgb;
}

Result<ColorMaps> loadColorMaps() {
    ColorMaps maps;
    auto grass = decodeColorMap(builtinImage(kGrassColorMapImage.name));
    if (!grass) return std::unexpected(grass.error());
    auto foliage = decodeColorMap(builtinImage(kFoliageColorMapImage.name));
    if (!foliage) return std::unexpected(foliage.error());
    // Stored only after both have decoded, so a caller never gets one map without the other.
    maps.grass = std::move(*grass);
    maps.foliage = std::move(*foliage);
    return maps;
}

// Assigning an empty value releases the buffers, where clear() would keep their capacity.
void freeColorMaps(ColorMaps& maps) { maps = {}; }

Result<void> extractIconTile(std::span<const uint8_t> png, uint8_t index, std::span<uint8_t, kIconTileBytes> out) {
    auto image = decodePng(png);
    if (!image) return std::unexpected(image.error());
    // Tile 37 is column 5, row 2, so its corner is at pixel (80, 32). The tile size is fixed at 16
    // pixels, whatever the size of the atlas.
    const uint32_t x0 = (index % 16u) * 16u, y0 = (index / 16u) * 16u;
    // An atlas too small for the tile would be read past its end.
    if (x0 + 16 > image->width || y0 + 16 > image->height) return std::unexpected(Error::DamagedData);
    for (uint32_t r = 0; r < 16; ++r) {
        // Atlas rows are wider than the tile's 64 bytes, so each row's start is looked up anew.
        const uint8_t* row = image->pixel(x0, y0 + r);
        std::copy(row, row + 64, out.begin() + std::ptrdiff_t(r * 64));
    }
    return kOk;
}

} // namespace quarrow
