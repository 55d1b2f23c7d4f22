#pragma once
// Shared between the JSON and XML readers of the Tiled loader. Not part of
// the public interface.

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/scene/tiled/TiledMap.hpp"

namespace engine::tiled::detail {

/// Thrown inside the loader only; LoadMap turns it into a failed result.
struct LoadError : std::runtime_error {
    explicit LoadError(Error e) : std::runtime_error(e.ToString()), error(std::move(e)) {}
    Error error;
};

[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what);

/// A template read from a .tx/.tj file: its object, and the tileset (by its
/// resolved path) that a tile object's gid refers to.
struct TemplateData {
    MapObject object;
    uint32_t tilesetFirstGid = 0;
    std::string tilesetSource;  ///< resolved, empty if the template has no tileset
};

class Context {
public:
    explicit Context(LoadOptions o) : options(std::move(o)) {}

    LoadOptions options;

    std::string ReadText(const std::filesystem::path& file, const std::string& fromFile,
                         const std::string& where) const;
    /// Resolves `source` as written in `fromFile`; refuses absolute paths and,
    /// with a content root, paths that leave it.
    std::filesystem::path Resolve(const std::string& fromFile, const std::string& source,
                                  const std::string& where) const;

    /// External tilesets are read once per load; firstGid is left at 0.
    const Tileset& ExternalTileset(const std::filesystem::path& file, const std::string& fromFile,
                                   const std::string& where);
    const TemplateData& Template(const std::filesystem::path& file, const std::string& fromFile,
                                 const std::string& where);

private:
    std::map<std::string, std::unique_ptr<Tileset>> _tilesets;
    std::map<std::string, std::unique_ptr<TemplateData>> _templates;
};

/// Map objects further out or larger than this many pixels (a 10000-tile
/// map of 32-pixel tiles is 320000) are refused, and so are coordinates
/// that are not finite as floats (1e39): the physics world cannot hold them.
inline constexpr double kMaxObjectPixels = 1e7;
/// What is wrong with an object's position, size, rotation or points, or ""
/// (the place is the caller's).
std::string ObjectGeometryFault(const MapObject& o);

// JSON readers (TiledLoader.cpp).
Tileset ParseTilesetJson(const std::string& text, const std::string& file, Context& ctx);
TemplateData ParseTemplateJson(const std::string& text, const std::string& file, Context& ctx);
// XML readers (TiledXml.cpp).
Tileset ParseTilesetXml(const std::string& text, const std::string& file, Context& ctx);
TemplateData ParseTemplateXml(const std::string& text, const std::string& file, Context& ctx);

/// Fills in a tileset's derived counts after reading (collections, checks).
void FinishTileset(Tileset& ts, const std::string& file, const std::string& where);

}  // namespace engine::tiled::detail
