#pragma once
// Decorations animated by a SimpleAnimator, switched by their distance to
// the player: the pairs are passed over at most 50 per frame, with the
// player's position P taken at the start of each pass; a pair's animator
// runs exactly when it lies less than 7 units from P. Only the animator:
// the renderer is left alone, so nothing that can be seen vanishes (a
// decoration farther away stands still on its current sprite).
//
// The pass yields one frame after the pairs at indices 0, 50, 100, ... and
// one after the last pair (a pass over no pairs still yields once), then
// starts over. While `cull` is off, or without a game state, camera or
// player, it switches back on what it had switched off and waits a frame.
//
// Optimize() gathers the SimpleAnimators below the culler, or those of its
// scene when it has none below it (the content tool's step; StartCulling
// runs it when nothing was gathered).

#include <vector>

#include "culling/PollingCuller.hpp"
#include "engine/math/Vector.hpp"
#include "engine/object/Object.hpp"

namespace engine {
class GameObject;
class SpriteRenderer;
}  // namespace engine
class SimpleAnimator;

struct CullableStaticObjData {
    engine::Handle<SimpleAnimator> animator;
    engine::Bounds objBounds;
    engine::Handle<engine::SpriteRenderer> renderer;
};

class StaticGFXSimpleAnimatorCulling : public PollingCuller {
public:
    static inline const Hob::LogSystem::HobLog<StaticGFXSimpleAnimatorCulling> Log{};
    static constexpr int kBatch = 50;
    static constexpr float kDistance = 7.f;
    static inline bool cull = true;

    std::vector<engine::Handle<engine::GameObject>> ignoreThisObjects;
    std::vector<engine::Handle<SimpleAnimator>> animators;
    std::vector<CullableStaticObjData> animCollPairs;

    void Optimize();
    void StartCulling() override;
    /// Applies the distance rule to pair `i` with the player at `p`.
    void Check(size_t i, engine::Vec3 p);
    /// Frames the current pass has run (tests read where a pass stands).
    int passFrame() const { return _passFrame; }
    static void Register();

protected:
    engine::Routine Run() override;
    void RestoreAll() override;

private:
    CulledMarks _marks;
    int _passFrame = 0;
};
