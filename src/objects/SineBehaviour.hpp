#pragma once
// A mover whose position is a function of play time: the position is its
// start plus `direction` × magnitude × sin(2π/period × (t − elapsedTimeOffset
// + periodOffset)). It is saved as one phase value (elapsedTimeOffset) and
// restored exactly. The SineBehaviourManager steps every registered mover in
// one loop; a mover does not update itself.
//
// Started and enabled are two things. `started` says the mover is meant to
// move: it is set at creation for a mover enabled in the content, by its
// activation (a jump bubble's activator, a fire-tile group's) and by the
// restore of a saved game, and cleared by StopMovement (a DVD taken, a note
// shown, a level change). Enabled is what culling switches: off-screen a
// mover is disabled and leaves the manager; coming into view it is enabled
// again only if it is started and not part of a combined mover, and steps at
// once so it is drawn where it belongs. The registry saves `started` movers.
//
// A level change stops every running mover (the manager listens for it once
// for all of them, so culling a mover costs no event bookkeeping).
//
// A mover sent to its start, enabled or disabled forgets its last-frame
// position, so its next deltaMovement is one step, not the whole jump (the
// character riding it is not flung).

#include <cstdint>

#include "core/log/HobLog.hpp"
#include "culling/CullableMonobehaviour.hpp"
#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Connection.hpp"
#include "objects/SineBehaviourManager.hpp"

namespace engine {
class BoxCollider2D;
}

class SineBehaviour : public CullableMonobehaviour {
public:
    static inline const Hob::LogSystem::HobLog<SineBehaviour> Log{};
    static constexpr float kTwoPi = 6.2831855f;

    // ---- Authored --------------------------------------------------------------
    /// Amplitude, in units along `direction`.
    float magnitude = 1.f;
    /// Seconds per full cycle; must be positive (0 is refused at creation).
    float period = 1.f;
    /// Phase shift, in seconds, added to the time.
    float periodOffset = 0.f;
    /// Line of movement (normally a unit vector). The character motion
    /// controller carries a rider by deltaMovement.y when this is straight up
    /// or down.
    engine::Vec3 direction;

    // ---- Derived at creation -------------------------------------------------------
    float frequency = 0.f;         ///< 1 / period
    float amplitude = 0.f;         ///< magnitude at creation
    float angularFrequency = 0.f;  ///< frequency × 2π
    /// The play time at which the mover was last sent to its start: its phase origin.
    float elapsedTimeOffset = 0.f;
    float currOmegaProduct = 0.f;  ///< the last sine argument
    float currSine = 0.f;          ///< the last displacement along direction
    engine::Vec3 startPos;         ///< position at creation, the centre of the movement
    /// Displacement of the last step (units).
    engine::Vec3 deltaMovement;
    engine::Vec3 lastFramePos;  ///< position after the last step

    // ---- Operations --------------------------------------------------------------------
    /// Moves to its place at play time `t`; answers currSine.
    float Step(float t);
    /// The displacement at `t` (direction × currSine), moving nothing.
    engine::Vec3 FakeCombineStep(float t);
    /// Position = startPos; the phase origin = now.
    virtual void GotoStartingPos();
    /// Leaves the manager, goes to its start and is no longer started.
    void StopMovement();
    /// A combined mover moves this one's object: it leaves the manager and
    /// never signs up again.
    void SetCombined();
    void SetTime(float t) { elapsedTimeOffset = t; }
    float GetTime() const { return elapsedTimeOffset; }

    bool started() const { return _started; }
    bool combined() const { return _combined; }
    /// Activation (a bubble's or fire-tile group's): started, enabled, sent
    /// to its start.
    void StartMovement();
    /// The restore of a saved game: started, enabled, its phase origin `t`,
    /// stepped to where it belongs now.
    void ResumeAt(float t);
    // Culling's switch is CullableMonobehaviour::ChangeState: enabling is
    // refused for a mover that is not started or is part of a combined
    // mover; an enabled mover steps at once (OnEnable).

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    static void Register();

protected:
    bool CanBeSwitchedOn() const override { return _started && !_combined; }

private:
    friend class SineRunList<SineBehaviour>;
    void ForgetLastFrame();
    void SignUp();
    void SignOff();

    bool _started = false;
    bool _combined = false;
    engine::BoxCollider2D* _collider = nullptr;  ///< own component; lives as long as this one
    SineRunSlot _run;                            ///< the manager's bookkeeping
};
