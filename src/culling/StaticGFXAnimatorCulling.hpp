#pragma once
// Animated decorations driven by engine animation state machines, switched
// by the camera: every 0.3 s, with the camera's view grown by 4 units, each
// pair's animator (or, with dontDisableAnimator, its playback) and renderer
// are on exactly when the object is near the view (rectangle overlap, see
// PollingCuller::IsNearCameraBounds).
//
// Optimize() gathers the pairs from the animators below the culler (the
// content tool's step; StartCulling runs it when nothing was gathered).

#include <vector>

#include "culling/PollingCuller.hpp"
#include "engine/math/Vector.hpp"
#include "engine/object/Object.hpp"

namespace engine {
class Animator;
class GameObject;
class SpriteRenderer;
}  // namespace engine

struct CullableStaticAnimatorObjData {
    engine::Handle<engine::Animator> animator;
    engine::Bounds objBounds;
    engine::Handle<engine::SpriteRenderer> renderer;
};

class StaticGFXAnimatorCulling : public PollingCuller {
public:
    static inline const Hob::LogSystem::HobLog<StaticGFXAnimatorCulling> Log{};
    static constexpr float kPeriod = 0.3f;
    static constexpr float kGrow = 4.f;
    static inline bool cull = true;

    std::vector<engine::Handle<engine::GameObject>> ignoreThisObjects;
    bool dontDisableAnimator = false;
    std::vector<engine::Handle<engine::Animator>> animators;
    std::vector<CullableStaticAnimatorObjData> animCollPairs;
    engine::Bounds cameraBounds;

    void Optimize();
    void StartCulling() override;
    /// One pass against `camera`.
    void Pass(const engine::Bounds& camera);
    static bool IsCloseToCameraBounds(const engine::Bounds& obj, const engine::Bounds& camera) {
        return IsNearCameraBounds(obj, camera);
    }
    static void Register();

protected:
    engine::Routine Run() override;
    void RestoreAll() override;

private:
    CulledMarks _animMarks, _rendererMarks;
};
