#pragma once
// The game in-process on a fixture level: the real frame loop, scene
// loading, physics, the game state, the level loader, the world-state
// registry and the player from the game's own content, with the fixture
// maps of tests/fixtures/objects/ as the levels "Level3" and "Level4". The
// sound and interface managers are their recording doubles; saves go to
// memory.
//
// The player is moved by placing it (a touch is the player standing in an
// area for a few physics steps); deaths, checkpoints, level changes and
// the save-and-continue go through the game's own paths.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/log/Log.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/render/RenderWorld.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/SceneManager.hpp"
#include "engine/store/SettingsStore.hpp"
#include "player/PlayerController.hpp"
#include "support/Doubles.hpp"
#include "world/InteractionsManager.hpp"

namespace objectstest {

/// What happens between an action and the check of its outcome.
enum class Between { DeathBeforeCommit, PortalRoundTrip, CheckpointCommit, SaveAndContinue };
const char* Name(Between b);

class ObjectsRig : public ::testing::Test {
protected:
    ObjectsRig();
    ~ObjectsRig() override;

    void Frames(int n);
    void Seconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f)); }
    /// Runs frames until `cond` holds; fails the test after `max` frames.
    bool RunUntil(const std::function<bool()>& cond, int max = 900);

    /// The object of that name under the current level's "Layout" (or, for a
    /// zombie that has moved, under the game state's object).
    engine::GameObject* Obj(const std::string& name) const;
    /// The component T on that object or its children.
    template <class T>
    T* Get(const std::string& name) const {
        engine::GameObject* go = Obj(name);
        if (!go) return nullptr;
        if (T* t = go->GetComponent<T>()) return t;
        return go->GetComponentInChildren<T>(true);
    }

    /// Stands the player at `p` (the centre of its box) and runs `frames`.
    void PlaceAt(engine::Vec3 p, int frames = 3);
    /// Stands the player in the middle of the object and runs a few frames.
    void Touch(const std::string& name, int frames = 3);
    /// Back at the level's start, away from every object.
    void Away() { PlaceAt(_start); }

    void Die();
    void Checkpoint() { Touch("Checkpoint"); }
    /// Through the other level and back (no commit, no save).
    void PortalRoundTrip();
    /// The game saved, the main menu, and Continue.
    void SaveAndContinue();
    void Apply(Between b);

    PlayerController* player() const;
    InteractionsManager* im() const { return InteractionsManager::Existing(); }
    GameManager* gm() const { return GameManager::Existing(); }
    LevelManager* lm() const { return LevelManager::Existing(); }
    bool Called(const std::string& call) const { return StandIns::Called(call); }
    int Count(const std::string& call) const { return StandIns::Count(call); }

    std::filesystem::path dir;
    std::unique_ptr<engine::SettingsStore> store;
    engine::LogCapture capture{true};
    MemorySaves saves;
    engine::ArtLibrary art;
    engine::Runtime rt{engine::RuntimeConfig{1.0 / 60.0}};
    engine::SceneManager sm{rt};
    engine::PhysicsWorld physics{&rt};
    engine::RenderWorld render{rt};
    engine::InputSystem input;

private:
    bool WaitForLevel(const std::string& name);
    engine::Vec3 _start;
};

}  // namespace objectstest
