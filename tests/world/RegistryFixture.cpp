/*
 * Builds a small running level for the registry tests and keeps the log in which the recording
 * doubles note their operations. The constructor puts the platform manager, level loader, player,
 * camera, game state and registry each on an object of its own, then runs one frame so that their
 * starts are over before a test body begins. The Add helpers create level objects and, except for
 * plain ones, enter them in `entities`, which reaches the registry when a test calls Apply. The
 * call log is shared by the whole process, so each fixture empties it first.
 */
#include "RegistryFixture.hpp"

#include <algorithm>

namespace registry_test {

// The list is built on first use, so it does not depend on the order in which static objects are
// constructed.
std::vector<std::string>& Calls() {
    static std::vector<std::string> c;
    return c;
}
void Rec(const std::string& s) { Calls().push_back(s); }
int CountOf(const std::string& s) { return static_cast<int>(std::count(Calls().begin(), Calls().end(), s)); }
bool Has(const std::string& s) { return CountOf(s) > 0; }

namespace {
/// A platform manager whose save handler is kept in memory.
MemorySaveLoadHandler& MemoryHandler(MemorySaves&) {
    // Taking a MemorySaves, though unnamed, means one must be alive before the platform manager is
    // created and the handler is fetched.
    engine::GameObject::Create("Platform")->AddComponent<PlatformManager>();
    return *MemorySaves::Handler();
}
}  // namespace

RegistryFixture::RegistryFixture() : saves(MemoryHandler(memorySaves)) {
    Calls().clear();
    engine::GameObject* loader = engine::GameObject::Create("Application");
    lm = loader->AddComponent<LevelManager>();
    engine::GameObject* p = engine::GameObject::Create("Player1");
    player = p->AddComponent<PlayerController>();
    camera = engine::GameObject::Create("Main Camera")->AddComponent<CameraController>();
    gm = engine::GameObject::Create("Game")->AddComponent<GameManager>();
    im = engine::GameObject::Create("Interactions")->AddComponent<InteractionsManager>();
    SetLevel("Level3");
    rt.RunFrame();  // Starts run (the level loader's start sets the level name again)
    SetLevel("Level3");
}

RegistryFixture::~RegistryFixture() = default;

void RegistryFixture::SetLevel(const std::string& name) {
    lm->currLevelScene = name;
    lm->currLevelName = name;
}

engine::GameObject* RegistryFixture::AddObject(const std::string& name, engine::Vec3 at, int uid) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform().SetPosition(at);
    // Uid 0 stands for no id: the object then gets no C2Object at all.
    if (uid) go->AddComponent<C2Object>()->SetUid(uid);
    return go;
}

TestLockedDoor* RegistryFixture::AddLockedPair(int doorId, TestLockedSwitch** swOut) {
    auto* door = AddObject("Door" + std::to_string(doorId))->AddComponent<TestLockedDoor>();
    door->doorId = doorId;
    auto* sw = AddObject("Switch" + std::to_string(doorId))->AddComponent<TestLockedSwitch>();
    sw->doorId = doorId;
    sw->doorsToOpen.push_back(door);
    entities.lockedDoorList.push_back({door, sw});
    if (swOut) *swOut = sw;
    return door;
}

TestSeqDoor* RegistryFixture::AddSeqDoor(int doorId, int switchAmount, std::vector<TestSeqSwitch*>& switches) {
    auto* door = AddObject("SeqDoor" + std::to_string(doorId))->AddComponent<TestSeqDoor>();
    door->doorId = doorId;
    // Each switch adds a pair of its own, so a door with 3 switches is listed three times, with
    // orders 1, 2 and 3.
    for (int i = 1; i <= switchAmount; ++i) {
        auto* sw = AddObject("SeqSwitch" + std::to_string(i))->AddComponent<TestSeqSwitch>();
        sw->doorId = doorId;
        sw->order = i;
        sw->seqOrder = i;
        sw->switchAmount = switchAmount;
        sw->doorsToOpen.push_back(door);
        entities.seqDoorList.push_back({door, sw});
        switches.push_back(sw);
    }
    return door;
}

TestZombie* RegistryFixture::AddZombie(int enemyId, engine::Vec3 at) {
    auto* z = AddObject("Zombie" + std::to_string(enemyId), at)->AddComponent<TestZombie>();
    z->enemyId = enemyId;
    z->initialPosition = at;
    z->isActive = true;  // awake: a zombie starts asleep
    entities.zombies.push_back(z);
    return z;
}

void RegistryFixture::AddSpawner(int id, engine::Vec3 at, float offsetX, engine::Vec2 camera) {
    PlayerSpawnerData s;
    s.PlayerSpawnerID = id;
    s.position = at;
    s.playerOffsetX = offsetX;
    s.CameraStartPos = camera;
    entities.playerSpawners.push_back(s);
}

}  // namespace registry_test
