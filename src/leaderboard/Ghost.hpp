#pragma once
// The ghost: the best run's character, drawn translucent where it was at the
// same moment of its run (frames counted from the request of the new game),
// in the level it was then in, in the pose it then had. The track is the
// character's position, facing and animation frame (its sprite) at the end
// of every frame, kept as "best-run.ghost" beside the best
// run's log; the ghost shows while the setting "GhostEnabled" is 1.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Result.hpp"
#include "engine/object/Object.hpp"
#include "engine/store/SettingsStore.hpp"

namespace engine {
class GameObject;
}

namespace leaderboard {

inline constexpr const char* kGhostOption = "GhostEnabled";
inline constexpr const char* kGhostFile = "best-run.ghost";

/// The option, as the options screen sets it (stored and flushed).
void SetGhostEnabled(engine::SettingsStore& store, bool on);
bool GhostEnabled(const engine::SettingsStore& store);

struct GhostPoint {
    std::string level;  ///< "" while no level is loaded
    float x = 0.f, y = 0.f;
    bool facingLeft = false;
    std::string sprite;  ///< the character's animation frame; "" in tracks kept before poses were
    bool operator==(const GhostPoint&) const = default;
};

struct GhostTrack {
    int64_t startFrame = 0;  ///< the engine's frame counter at the new game; point i is frame startFrame + i + 1
    std::vector<GhostPoint> points;

    std::string Encode() const;
    static engine::Result<GhostTrack> Decode(std::string_view bytes);
    static engine::Result<GhostTrack> LoadFile(const std::filesystem::path& file);
};

/// Puts the ghost of `point` into the world: the point's animation frame,
/// translucent, on the live character's sorting layer (the live character's
/// own frame for a point without one), made on first use (and again after a level change
/// took it away); hidden where the point is in another level.
class GhostFigure {
public:
    static constexpr const char* kObjectName = "Ghost";
    void Show(const GhostPoint& point, const std::string& currentLevel);
    void Hide();
    engine::GameObject* Object() const { return _object.Get(); }

private:
    engine::Handle<engine::GameObject> _object;
};

}  // namespace leaderboard
