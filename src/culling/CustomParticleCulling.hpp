#pragma once
// Pauses one particle effect while a sphere (cullingRadius around this
// object) is out of the game camera's view, and plays it again when the
// sphere comes back.
//
// Only became-visible and became-invisible matter (a band change is not a
// visibility change). An effect that starts off-screen is paused after the
// first test. Only what this culler paused is played again: a one-shot
// effect that has finished, or one the game stopped, stays as it is.
// The query is made at the first frame once the game camera exists and is
// disposed of with the component.

#include <memory>

#include "engine/object/Component.hpp"
#include "engine/object/Object.hpp"
#include "engine/render/CullingGroup.hpp"
#include "engine/routine/Routine.hpp"

namespace engine {
class ParticleSystem;
}

class CustomParticleCulling : public engine::Component {
public:
    float cullingRadius = 1.f;
    engine::Handle<engine::ParticleSystem> target;

    engine::CullingGroup* group() const { return _cg.get(); }
    bool pausedByCulling() const { return _paused; }
    void OnStateChanged(const engine::CullingGroupEvent& e);

    void Start() override;
    void OnDestroy() override;
    static void Register();

private:
    engine::Routine StartUp();
    void SetSeen(bool seen);
    std::unique_ptr<engine::CullingGroup> _cg;
    engine::BoundingSphere _sphere;
    bool _paused = false;
};
