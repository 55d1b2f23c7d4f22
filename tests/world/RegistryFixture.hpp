/*
 * Supplies the level that registry tests share and the doubles that show which operations the
 * registry performed. Each double derives from the game's own behaviour, writes a line to the
 * common log and then, with one exception, runs the real code, so a test can check both the calls
 * and their effect. A test fills `entities` through the Add helpers, calls Apply to hand them to
 * the registry, acts on `im` and then looks at the log with Has or CountOf.
 */
#pragma once
// A level with the registry, the game state, a level loader (for the current
// level name), a player, and level objects whose operations are recorded in
// order ("door1.Unlock", "zombie5.Reset", ...).

#include <string>
#include <vector>

#include "WorldFixture.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "world/InteractionsManager.hpp"
#include "camera/CameraController.hpp"
#include "objects/C2Object.hpp"
#include "objects/Collectibles.hpp"
#include "objects/Doors.hpp"
#include "objects/Fireballs.hpp"
#include "objects/JumpBubbles.hpp"
#include "objects/Movers.hpp"
#include "objects/Portals.hpp"
#include "objects/Zombies.hpp"
#include "player/PlayerController.hpp"

namespace registry_test {

std::vector<std::string>& Calls();
void Rec(const std::string& s);
int CountOf(const std::string& s);
bool Has(const std::string& s);

template <class Base>
struct RecDoor : Base {
    // `this->` is required because doorId comes from a base that depends on the template
    // parameter.
    std::string Name() const { return "door" + std::to_string(this->doorId); }
    // The line is written before the base runs, so recorded calls that the base makes in turn
    // appear after their cause.
    void Open(bool a) override { Rec(Name() + ".Open(" + (a ? "true" : "false") + ")"); Base::Open(a); }
    void ForceClose() override { Rec(Name() + ".ForceClose"); Base::ForceClose(); }
};
template <class Base>
struct RecLockedDoor : RecDoor<Base> {
    void Unlock() override { Rec(this->Name() + ".Unlock"); Base::Unlock(); }
    void ResetDoor() override { Rec(this->Name() + ".ResetDoor"); Base::ResetDoor(); }
    void ForceOpen() override { Rec(this->Name() + ".ForceOpen"); Base::ForceOpen(); }
};
struct TestPlainDoor : RecDoor<DoorBehaviour> {};
struct TestLockedDoor : RecLockedDoor<DoorLockedBehaviour> {};
struct TestSeqDoor : RecLockedDoor<DoorSeqBehaviour> {
    void ResetSwitchOrder() override { Rec(Name() + ".ResetSwitchOrder"); DoorSeqBehaviour::ResetSwitchOrder(); }
};
struct TestTimedDoor : RecLockedDoor<DoorTimedBehaviour> {
    void _Open(bool noWait, bool sound) override {
        Rec(Name() + "._Open(" + (noWait ? "true" : "false") + "," + (sound ? "true" : "false") + ")");
        DoorTimedBehaviour::_Open(noWait, sound);
    }
};

template <class Base>
struct RecSwitch : Base {
    std::string Name() const { return "switch" + std::to_string(this->doorId) + "." + std::to_string(order); }
    // Part of the recorded name. It stays 0 unless a test sets it, so the switch that
    // AddLockedPair makes for door 1 logs as "switch1.0".
    int order = 0;
    void UnlockDoor(bool s) override { Rec(Name() + ".UnlockDoor(" + (s ? "true" : "false") + ")"); Base::UnlockDoor(s); }
    void Reset() override { Rec(Name() + ".Reset"); Base::Reset(); }
    void ForceOpen() override { Rec(Name() + ".ForceOpen"); Base::ForceOpen(); }
};
struct TestLockedSwitch : RecSwitch<DoorLockedSwitch> {};
struct TestSeqSwitch : RecSwitch<DoorSeqSwitch> {
    // Recorded only: the base version is not run, so a test sees that a wrong switch was reported
    // without its consequences.
    void WrongSwitch() override { Rec(Name() + ".WrongSwitch"); }
};
struct TestTimedSwitch : RecSwitch<DoorTimedSwitch> {
    void Lock() override { Rec(Name() + ".Lock"); DoorTimedSwitch::Lock(); }
};

struct TestZombie : ZombieBehaviour {
    std::string Name() const { return "zombie" + std::to_string(enemyId); }
    // Sets the flag directly, so nothing is logged and no other step of the behaviour runs.
    void SetDead(bool d) { _isDead = d; }
    void AwakeZombie() override { Rec(Name() + ".AwakeZombie"); ZombieBehaviour::AwakeZombie(); }
    void DisableZombie() override { Rec(Name() + ".DisableZombie"); ZombieBehaviour::DisableZombie(); }
    void Stop() override { Rec(Name() + ".Stop"); ZombieBehaviour::Stop(); }
    void ResetPosition() override { Rec(Name() + ".ResetPosition"); ZombieBehaviour::ResetPosition(); }
    void Reset() override { Rec(Name() + ".Reset"); ZombieBehaviour::Reset(); }
};


class RegistryFixture : public WorldFixture {
protected:
    RegistryFixture();
    ~RegistryFixture() override;

    void SetLevel(const std::string& name);
    /// Hands `entities` to the registry (what the level loader does).
    void Apply() { im->SetLevelEntities(entities); }

    // The helpers return plain pointers to components that live on engine objects; the test must
    // not delete them.
    TestLockedDoor* AddLockedPair(int doorId, TestLockedSwitch** sw = nullptr);
    TestSeqDoor* AddSeqDoor(int doorId, int switchAmount, std::vector<TestSeqSwitch*>& switches);
    TestZombie* AddZombie(int enemyId, engine::Vec3 at);
    engine::GameObject* AddObject(const std::string& name, engine::Vec3 at = {}, int uid = 0);
    void AddSpawner(int id, engine::Vec3 at, float offsetX = 0.f, engine::Vec2 camera = {});

    LevelManager* lm = nullptr;
    GameManager* gm = nullptr;
    InteractionsManager* im = nullptr;
    /// On "Player1", without a body (it does not move by itself).
    PlayerController* player = nullptr;
    /// On "Main Camera".
    CameraController* camera = nullptr;
    // Filled by the Add helpers; call Apply after the last addition, as the constructor does not.
    LevelEntities entities;
    MemorySaves memorySaves;  ///< first: the platform manager below makes its handler from it
    MemorySaveLoadHandler& saves;
};

}  // namespace registry_test
