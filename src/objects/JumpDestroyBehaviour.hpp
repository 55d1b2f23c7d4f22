#pragma once
// A destroying jump bubble (tag "JumpDestroy"): used once, it fades to a
// faint look and loses its contact area, and 0.9 s of game time later it
// flashes back (5 legs of 0.05 s between faint and opaque, ending opaque)
// and takes contacts again.
//
// The return belongs to the bubble: it runs only while the bubble is
// enabled, and a bubble disabled while used or flashing gets its contact
// area and its opaque look back when it is enabled again.

#include "engine/math/Vector.hpp"
#include "engine/routine/Routine.hpp"
#include "engine/scene/Reflect.hpp"
#include "objects/JumpBehaviour.hpp"

namespace engine {
class BoxCollider2D;
class ParticleSystem;
class SpriteRenderer;
}  // namespace engine

class JumpDestroyBehaviour : public JumpBehaviour {
public:
    static constexpr float kReturnDelay = 0.9f;  ///< s of game time
    static constexpr float kFlashLeg = 0.05f;    ///< s
    static constexpr int kFlashLegs = 5;

    /// The use: the animation, the particles, the faint look, no contact
    /// area, and the return scheduled.
    void DoJumpAnimation() override;
    /// The flash back to opaque; the contact area returns at its end.
    void Reactivate();
    /// Used and not back yet.
    bool used() const { return _used; }
    /// The pop played on use: the authored template's own copy, made at
    /// creation as a child of the bubble (or a particle effect authored as
    /// a child); none without either.
    engine::ParticleSystem* particleEffect() const { return _particles; }

    /// Authored: the template of the pop.
    engine::PrefabAsset particles;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    static void Register();

    static constexpr engine::Color kOpaque{1.f, 1.f, 1.f, 1.f};
    static constexpr engine::Color kClear{1.f, 1.f, 1.f, 0.15f};

private:
    engine::Routine ReturnAfterDelay();
    void Restore();

    engine::SpriteRenderer* _spriteRenderer = nullptr;
    engine::BoxCollider2D* _boxCollider = nullptr;
    engine::ParticleSystem* _particles = nullptr;
    bool _used = false;
};
