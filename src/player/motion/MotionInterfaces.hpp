#pragma once
// What the motion controller needs from components of other folders, as
// small interfaces: the component that has the data implements the
// interface beside its own base (found with GetComponent, which casts).
// The player controller's jump-bubble flag comes through IJumperOwner
// (player/CharacterMotion.hpp).

#include "engine/math/Vector.hpp"

namespace engine {
class Transform;
}

/// A timed door's movement in its last physics step (`deltaMove`).
class ITimedDoorMotion {
public:
    virtual ~ITimedDoorMotion() = default;
    virtual engine::Vec3 DeltaMove() const = 0;
};

/// A sine mover's `direction` and its displacement of the last step
/// (`deltaMovement`).
class ISineMotion {
public:
    virtual ~ISineMotion() = default;
    virtual engine::Vec3 Direction() const = 0;
    virtual engine::Vec3 DeltaMovement() const = 0;
};

/// The game-wide state the controller reads and switches:
/// `ApplicationManager.CurrDeltaTime`, `ApplicationManager.HackForceFixed`,
/// `GameManager.InSaveBlocker` and the game manager's object (the parent of
/// a body that no platform carries). The game installs the real one
/// (player_motion_game); until then, and in tests, a stand-in serves.
class CharacterMotionServices {
public:
    virtual ~CharacterMotionServices() = default;
    virtual float CurrDeltaTime() = 0;
    virtual void SetHackForceFixed(bool value) = 0;
    virtual void SetInSaveBlocker(bool value) = 0;
    /// The game manager's transform, or nullptr (the body becomes a root).
    virtual engine::Transform* GameManagerTransform() = 0;

    /// The installed services (a default that uses the engine's frame time
    /// and switches nothing when none was installed).
    static CharacterMotionServices& Get();
    /// Installs `s` (not owned); nullptr restores the default.
    static void Install(CharacterMotionServices* s);
};
