#pragma once
// The culling start-up: what a level goes through once it has loaded, on
// every path into a level (the main menu's new game and continue, a portal,
// a warp, a level opened directly). It is the level loader's ready handler
// (LevelManager::levelReadyHandler); a level needs no object for it.
//
// Begin(), called by the loader with the screen covered and the game paused:
//   1. the entity culler's switch is set on again (the main menu sets it off);
//   2. camera-size tweens are finished at once (a zoomer touched before a
//      portal, a spawn inside a zoomer: their size is the one to keep);
//   3. ForceCullingHack: the size is kept as the original and the camera
//      zoomed out to TargetMaxOrtho, so every cullable of the level is seen
//      and takes its on state;
//   4. after one visibility phase the size is restored (tweens finished
//      again first), and after one more every cullable out of view has taken
//      its off state;
//   5. it waits while story slides show;
//   6. RestoreCullingHack: the black curtain is lifted and the game resumes
//      with its audio; the level's polling cullers start when its
//      LevelScript says StartCulling.
// Every wait is bounded (kMaxWaitFrames, kMaxSlideFrames); a start-up that
// cannot go on (no game state, a refused force) still lifts the curtain and
// unpauses. A level left during its start-up (OnWillChangeLevel) abandons
// it: the camera gets its original size back at once, and the next level's
// start-up starts afresh; the zoomed-out size is never taken as an original.
//
// The start-up runs on the routine scheduler and holds what it touches by
// handle. Its state lives on one CullingHack on the application object
// (the level loader's object); a CullingHack placed in a level is inert.

#include "core/log/HobLog.hpp"
#include "culling/CullableMonobehaviour.hpp"
#include "engine/object/Connection.hpp"
#include "engine/routine/Routine.hpp"

class CullingHack : public CullableMonobehaviour {
public:
    static inline const Hob::LogSystem::HobLog<CullingHack> Log{};
    static constexpr float TargetMaxOrtho = 1000.f;
    static constexpr const char* kRoutineTag = "culling-start-up";
    /// Frames any one wait of the start-up may last (the size waits and the
    /// wait for the game state).
    static constexpr int kMaxWaitFrames = 120;
    /// Frames the start-up waits for story slides to end (ten minutes at 60
    /// frames per second): the player reads them, but a slide show that
    /// never ends must not keep the game paused for ever.
    static constexpr int kMaxSlideFrames = 36000;

    /// Makes the start-up the level loader's ready handler.
    static void Install();
    /// The application's start-up instance (made on the level loader's
    /// object when missing); none without a level loader.
    static CullingHack* Service();
    /// Runs the start-up for the level just loaded (see the top).
    static void Begin();
    /// The start-up of the current level is under way.
    static bool Running();

    /// Answers false (and logs) when already forced.
    bool ForceCullingHack();
    /// Answers false (and logs) when not forced.
    bool RestoreCullingHack();
    bool forceCulling() const { return _forceCulling; }
    float originalOrthoSize() const { return _originalOrthoSize; }

    void Awake() override;
    void OnDestroy() override;
    static void Register();

private:
    static engine::Routine StartUp(engine::Handle<CullingHack> self);
    /// Stops a running start-up and gives the camera its size back.
    void Abandon();
    /// The one place the start-up uncovers the screen and resumes the game.
    static void LiftCurtainAndUnpause();
    static void StartLevelCullers();

    float _originalOrthoSize = -3.4028235e38f;
    bool _forceCulling = false;
    bool _service = false;
    engine::Connection _willChange;
};
