#pragma once
// The game's art without image files: sprites described as shapes and
// colours in JSON definitions under content/art/, animator controllers
// (parameters and frame-list states) and the sorting layers.
//
// Definition format (every file `content/art/*.json`, read in name order; a
// later file may add sprites, not redefine them):
//
//   {
//     "palette": { "ink": "#1b1d2a", "gold": "#f2c14e" },      // named colours
//     "sortingLayers": ["Background", "Default", "Foreground"], // back to front
//     "parts": {                                   // reusable shape groups
//       "eye": [ {"circle": [0, 0, 2], "fill": "white"} ]
//     },
//     "sprites": {
//       "tile_solid": {
//         "size": [32, 32],        // pixels (required)
//         "ppu": 32,               // pixels per world unit (default 32)
//         "pivot": [0.5, 0.5],     // 0..1 from the bottom-left (default centre)
//         "shapes": [              // painted in order; pixel coordinates with
//                                  // the origin at the top-left, y down
//           {"rect": [x, y, w, h], "fill": "#445", "stroke": "$ink", "width": 2},
//           {"roundrect": [x, y, w, h, r], "fill": "..."},
//           {"circle": [cx, cy, r], "fill": "..."},
//           {"ellipse": [cx, cy, rx, ry], "fill": "..."},
//           {"polygon": [[x, y], [x, y], ...], "fill": "...", "stroke": "..."},
//           {"line": [x0, y0, x1, y1], "stroke": "...", "width": 1.5},
//           {"part": "eye", "offset": [12, 10]}
//         ]
//       },
//       "player_run_1": {"base": "player_run_0", "shapes": [...]}  // base's shapes first
//     },
//     "controllers": {
//       "NakedAnimator": {
//         "parameters": [ {"name": "Grounded", "type": "bool", "default": true},
//                         {"name": "Walk", "type": "float"},
//                         {"name": "Dash", "type": "trigger"} ],
//         "states": [      // the first is the entry state
//           {"name": "Idle", "frames": ["player_idle_0", "player_idle_1"], "fps": 4,
//            "loop": true, "when": [["Grounded"], ["Walk", "<", 0.1]]},
//           {"name": "Dash", "frames": [...], "loop": false, "hold": true,
//            "when": [["Dash"]], "next": "Idle"}
//         ]
//       }
//     }
//   }
//
// Colours: "#rgb", "#rrggbb", "#rrggbbaa", a palette name with "$" ("$ink")
// or the names "white", "black", "clear". Conditions: ["Name"] (bool true or
// trigger set), ["!Name"] (bool false), ["Name", op, value] with op one of
// == != < <= > >= (bool, int or float parameters). How states are chosen is
// described in Animator.hpp.
//
// A PNG file named after a sprite ("content/art/tile_solid.png") replaces the
// drawn picture; the definition's size, pivot and ppu still apply to its
// placement unless the sprite has no definition (then ppu 32, centre pivot).
//
// Errors name the file and the sprite (or controller) and what is wrong; a
// failed load leaves the library as it was.

#include <cstdint>
#include <memory>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/Result.hpp"
#include "engine/math/Vector.hpp"

namespace engine {

/// One painted shape of a sprite, in the sprite's pixels (origin top-left,
/// y down).
struct ArtShape {
    enum class Kind : uint8_t { Rect, RoundRect, Ellipse, Polygon, Line };
    Kind kind = Kind::Rect;
    std::vector<Vec2> points;  ///< Rect/RoundRect: min, size; Ellipse: centre, radii; Polygon/Line: vertices
    float radius = 0.f;        ///< RoundRect corner radius
    bool hasFill = false;
    bool hasStroke = false;
    Color fill;
    Color stroke;
    float strokeWidth = 1.f;
};

/// A sprite: a named picture with a size, a pivot and a scale. Sprites are
/// owned by the ArtLibrary and live as long as it does; components keep
/// plain pointers.
class Sprite {
public:
    const std::string& name() const { return _name; }
    /// Index in the library; stable for the library's life (backends key
    /// their textures by it).
    uint32_t id() const { return _id; }
    int pixelWidth() const { return _width; }
    int pixelHeight() const { return _height; }
    float pixelsPerUnit() const { return _ppu; }
    /// Size in world units.
    Vec2 size() const { return {_width / _ppu, _height / _ppu}; }
    /// 0..1 from the bottom-left corner.
    Vec2 pivot() const { return _pivot; }
    const std::vector<ArtShape>& shapes() const { return _shapes; }
    /// The PNG file that replaces the drawn picture, empty when none.
    const std::string& imageFile() const { return _imageFile; }

    /// The current library's sprite of that name, or nullptr.
    static const Sprite* Find(std::string_view name);

private:
    friend class ArtLibrary;
    std::string _name;
    uint32_t _id = 0;
    int _width = 0;
    int _height = 0;
    float _ppu = 32.f;
    Vec2 _pivot{0.5f, 0.5f};
    std::vector<ArtShape> _shapes;
    std::string _imageFile;
};

enum class AnimatorParamType : uint8_t { Float, Int, Bool, Trigger };

struct AnimatorParamDef {
    std::string name;
    AnimatorParamType type = AnimatorParamType::Float;
    float defaultValue = 0.f;  ///< bools and triggers: 0 or 1
};

struct AnimatorCondition {
    enum class Op : uint8_t { IsTrue, IsFalse, Eq, Ne, Lt, Le, Gt, Ge };
    int param = -1;  ///< index in the controller's parameters
    Op op = Op::IsTrue;
    float value = 0.f;
};

struct AnimatorStateDef {
    std::string name;
    std::vector<const Sprite*> frames;
    float fps = 8.f;
    bool loop = true;
    /// Automatic choice of states waits until this state's last frame shows.
    bool hold = false;
    /// All must hold for the state to be chosen; empty: only by Play() or as
    /// the entry state.
    std::vector<AnimatorCondition> when;
    /// A non-looping state whose last frame has shown for a whole frame
    /// period goes on to this state (index); -1: it stays.
    int next = -1;
    /// Length of one cycle in seconds.
    float length() const { return fps > 0.f && !frames.empty() ? frames.size() / fps : 0.f; }
};

/// A controller: parameters and states; shared by every animator using it.
struct AnimatorController {
    std::string name;
    std::vector<AnimatorParamDef> parameters;
    std::vector<AnimatorStateDef> states;

    int FindParameter(std::string_view n) const;
    int FindState(std::string_view n) const;
    static const AnimatorController* Find(std::string_view name);
};

class ArtLibrary {
public:
    ArtLibrary();
    ~ArtLibrary();
    ArtLibrary(const ArtLibrary&) = delete;
    ArtLibrary& operator=(const ArtLibrary&) = delete;

    /// The library sprite and controller lookups use (the last made current,
    /// or the first constructed).
    static ArtLibrary* Current();
    void MakeCurrent();

    /// Loads every `*.json` under `folder` (name order) and notes PNG files
    /// that replace sprites. All or nothing: on error nothing is added, and
    /// the error names the file and the item (sprite, controller, state).
    Result<void> LoadFolder(const std::string& folder);
    /// Loads one definition text; `fileName` names it in errors, `folder`
    /// is where replacement PNGs are looked for (empty: none).
    Result<void> LoadText(std::string_view text, const std::string& fileName, const std::string& folder = {});

    const Sprite* FindSprite(std::string_view name) const;
    const AnimatorController* FindController(std::string_view name) const;
    const std::vector<std::unique_ptr<Sprite>>& sprites() const { return _sprites; }
    size_t spriteCount() const { return _sprites.size(); }

    /// Back-to-front index of a sorting layer; unknown names are appended
    /// (after every declared layer) the first time they are asked for.
    int SortingLayerIndex(std::string_view layer);
    const std::vector<std::string>& sortingLayers() const { return _sortingLayers; }

    /// Adds a sprite made in code (tests, tools). Returns nullptr when the
    /// name is taken.
    const Sprite* AddSprite(const std::string& name, int width, int height, float ppu, Vec2 pivot,
                            std::vector<ArtShape> shapes);

private:
    struct Staged;
    Result<void> Parse(std::string_view text, const std::string& fileName, const std::string& folder,
                       Staged& staged);
    Result<void> Resolve(Staged& staged);
    void Commit(Staged& staged);

    std::vector<std::unique_ptr<Sprite>> _sprites;
    std::unordered_map<std::string, Sprite*> _byName;
    std::vector<std::unique_ptr<AnimatorController>> _controllers;
    /// Looked up by a string_view without making a string of it.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, AnimatorController*, NameHash, std::equal_to<>> _controllersByName;
    std::vector<std::string> _sortingLayers{"Default"};
    ArtLibrary* _previous = nullptr;
};

/// Parses a colour as the definitions write it; false when malformed.
bool ParseArtColor(std::string_view text, Color& out);

}  // namespace engine
