#pragma once
// The content check (`gloomvault --check-content`): loads every level map and
// every scene of a content folder as the game would and checks what joins
// them (portals and their spawners, object links, ids, the names of clips,
// sprites and texts, the game's totals). Also paints the levels' tileset
// picture (`levels/tiles.png`) from the art definitions, so Tiled shows the
// tiles as the game draws them.

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/base/Result.hpp"
#include "engine/render/ArtRaster.hpp"

namespace ContentCheck {

/// What the game's levels hold together ("Level2" to "Level7").
struct Totals {
    int dvds = 0;
    int notes = 0;
    int goldenNotes = 0;
    int torches = 0;
    int pickups = 0;
};

/// The totals the finished game has.
inline constexpr int kDvds = 20;
inline constexpr int kNotes = 16;
inline constexpr int kTorches = 40;
inline constexpr int kPickupLevels = 5;
/// The DVD that unlocks the bonus mode must be reachable in the main game.
inline constexpr int kBonusDvd = 5;

struct Report {
    std::vector<engine::Error> errors;  ///< each names the file and the object
    Totals totals;
    int maps = 0;
    int scenes = 0;
    int objects = 0;
};

/// The tileset picture: one cell per tile of the tileset file `tsjPath`, in
/// id order (`columns` a row), each the art sprite its "sprite" property
/// names, painted by the game's rasterizer at the tile's size. Needs the art
/// library to be current.
engine::Result<engine::RgbaImage> PaintTileset(const std::string& tsjPath);

/// Paints the tileset picture and writes it where the tileset names its image.
engine::Result<void> WriteTilesetImage(const std::string& tsjPath);

/// Checks the content under `contentDir` (levels/*.tmj, scenes/*.json,
/// prefabs, art, localization, sounds). The game's components and the art
/// library must be set up (as `CheckContentMain` does).
Report Check(const std::string& contentDir);

/// `--check-content`: registers the components, loads the layer table and
/// the art, runs the check and prints a summary or every error; answers the
/// exit status (0 when the content is sound).
int CheckContentMain(const std::string& contentDir, std::ostream& out);

/// `--write-tileset FILE.tsj`: writes the tileset's picture beside it.
int WriteTilesetMain(const std::string& contentDir, const std::string& tsjPath, std::ostream& out);

}  // namespace ContentCheck
