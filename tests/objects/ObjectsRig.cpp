/*
 * Builds a running game in a temporary folder for each test and drives it frame by frame. The
 * constructor assembles a content root, installs the recording doubles, loads Level3 and waits
 * until the player stands in it; the destructor undoes the global settings and deletes the folder.
 * The helpers move the player, wait for a condition or take the game through a death, a level
 * change or a save. Nearly all of the waiting goes through one bounded loop, which reports a
 * failure when its condition is not met. Objects are found by name in the current level, so
 * pointers to them must be fetched again after a reload.
 */
#include "objects/ObjectsRig.hpp"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "common/FixtureFile.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/object/Scene.hpp"
#include "engine/object/Transform.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/Resources.hpp"
#include "engine/scene/level/TiledLevel.hpp"
#include "engine/time/Time.hpp"
#include "game/GameApp.hpp"

namespace objectstest {

namespace fs = std::filesystem;

namespace {
// Numbers the rigs within one process, so that two of them never share a folder.
int gCounter = 0;

/// The application object of the game without its sound and interface
/// managers: the recording doubles stand in for them.
constexpr const char* kApplication = R"({
  "name": "Application",
  "components": [
    {"type": "LocalizationManager"},
    {"type": "ApplicationManager"},
    {"type": "LevelManager", "levels": [{"levelName": "Level3"}, {"levelName": "Level4"}]}
  ]
})";

/// A content root of the game's own content with the fixture levels.
void MakeContentRoot(const fs::path& root) {
    // Most content is linked, not copied. The prefabs and levels folders are real ones, because
    // they mix the game's files with the fixture's.
    const fs::path content = fs::path(GV_SOURCE_DIR) / "content";
    fs::create_directories(root / "prefabs");
    fs::create_directories(root / "levels");
    for (const auto& e : fs::directory_iterator(content)) {
        const std::string name = e.path().filename().string();
        if (name == "prefabs" || name == "levels") continue;
        fs::create_directory_symlink(e.path(), root / name);
    }
    // The game's own Application.json must not be linked: the write below would follow the link
    // and overwrite the source file.
    for (const auto& e : fs::directory_iterator(content / "prefabs"))
        if (e.path().filename() != "Application.json")
            fs::create_symlink(e.path(), root / "prefabs" / e.path().filename());
    std::ofstream(root / "prefabs" / "Application.json") << kApplication;
    fs::create_symlink(content / "levels" / "tiles.tsj", root / "levels" / "tiles.tsj");
    for (const char* level : {"Level3.tmj", "Level4.tmj"})
        fs::copy_file(gvtest::FixturePath(std::string("objects/") + level), root / "levels" / level);
}
}  // namespace

const char* Name(Between b) {
    switch (b) {
        case Between::DeathBeforeCommit: return "death before a commit";
        case Between::PortalRoundTrip: return "portal round trip";
        case Between::CheckpointCommit: return "checkpoint commit";
        case Between::SaveAndContinue: return "save and continue";
    }
    // Reached only by a value outside the enumeration; the switch has no default.
    return "?";
}

// The order matters: content root, settings store, component types, art and doubles are all in
// place before the first level is loaded. Problems are reported with ADD_FAILURE, since the ASSERT
// macros return from the function and cannot be used in a constructor.
ObjectsRig::ObjectsRig() {
    // Process id and counter make the name unique among running tests, for example
    // gv_objects_4711_0. Removing it first clears what an earlier process with the same id may
    // have left.
    dir = fs::temp_directory_path() / ("gv_objects_" + std::to_string(::getpid()) + "_" + std::to_string(gCounter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    MakeContentRoot(dir / "content");
    engine::Resources::SetRoot((dir / "content").string());
    store = std::make_unique<engine::SettingsStore>(engine::SettingsStore::FileIn(dir));
    Prefs::SetStore(store.get());
    StandIns::Clear();
    engine::Time::SetTimeScale(1.f);
    RegisterGameComponents();
    if (auto e = engine::LoadLayerTable("layers.json"); !e) ADD_FAILURE() << e.error().ToString();
    art.MakeCurrent();
    if (auto r = art.LoadFolder(engine::Resources::Root() + "/art"); !r) ADD_FAILURE() << r.error().ToString();
    engine::tiled::RegisterTiledLevels(sm);
    engine::InputSystem::SetCurrent(&input);
    InstallDoubles(kSoundDouble | kUiDouble);
    sm.LoadSceneAsync("Level3", engine::LoadSceneMode::Single);
    // A level opened directly starts the game behind it; once the common
    // scene is there, the player stands at spawner 1 (as the game does).
    RunUntil([this] { return lm() && lm()->isCommonLoaded && player(); });
    if (InteractionsManager* w = im()) w->SetPlayerStartingPosition(1);
    if (GameManager* g = gm()) g->UnpauseGame(true);
    Frames(5);
    // Taken after the frames above, so it is the height of a player already placed in the level;
    // Touch uses it as the floor.
    if (PlayerController* p = player()) _start = p->transform().position();
}

// Prefs lets go of the store before it is destroyed, and the content root is set back before its
// folder disappears. Removing the folder deletes the links in it, not the content they point to.
ObjectsRig::~ObjectsRig() {
    engine::InputSystem::SetCurrent(nullptr);
    engine::Time::SetTimeScale(1.f);
    Prefs::SetStore(nullptr);
    store.reset();
    engine::Resources::SetRoot((fs::path(GV_SOURCE_DIR) / "content").string());
    fs::remove_all(dir);
}

void ObjectsRig::Frames(int n) {
    for (int i = 0; i < n; ++i) rt.RunFrame();
}

// Runs no frame if the condition already holds. The condition is evaluated several times per
// frame, so it must not change anything.
bool ObjectsRig::RunUntil(const std::function<bool()>& cond, int max) {
    // The save worker runs on its own thread: give it a little real time.
    for (int i = 0; i < max && !cond(); ++i) {
        rt.RunFrame();
        if (!cond()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // A timeout is recorded but does not stop the test; callers that cannot go on must check the
    // result.
    EXPECT_TRUE(cond()) << "not reached in " << max << " frames\n" << capture.Dump();
    return cond();
}

PlayerController* ObjectsRig::player() const {
    if (GameManager* g = gm())
        if (PlayerController* p = g->PlayerController.Get()) return p;
    return PlayerController::Live();
}

// Looks at direct children only, so deeper objects are not found. Without a level manager the
// scene name falls back to Level3.
engine::GameObject* ObjectsRig::Obj(const std::string& name) const {
    engine::Scene* level = sm.GetSceneByName(lm() ? lm()->currLevelScene : std::string("Level3"));
    engine::GameObject* layout = level ? level->FindRoot("Layout") : nullptr;
    if (!layout) return nullptr;
    for (engine::Transform* t : layout->transform().children())
        if (t->gameObject()->name() == name) return t->gameObject();
    // A character the motion controller took off a platform (a zombie that
    // walked) is a child of the game state's object.
    if (GameManager* g = gm())
        for (engine::Transform* t : g->transform().children())
            if (t->gameObject()->name() == name) return t->gameObject();
    return nullptr;
}

void ObjectsRig::PlaceAt(engine::Vec3 p, int frames) {
    if (GameManager* g = gm()) g->SetPlayerPosition(p);
    Frames(frames);
}

void ObjectsRig::Touch(const std::string& name, int frames) {
    engine::GameObject* go = Obj(name);
    ASSERT_NE(go, nullptr) << "no object \"" << name << "\" in the level";
    // The higher of the two heights wins: with the start at y = 1, an object at 0.4 puts the
    // player at 1 and one at 3 puts it at 3.
    engine::Vec3 at = go->transform().position();
    // Feet on the floor, inside the area.
    PlaceAt({at.x, std::max(at.y, _start.y), 0.f}, frames);
}

void ObjectsRig::Die() {
    PlayerController* p = player();
    ASSERT_NE(p, nullptr);
    int respawns = 0;
    // Connected before the death, so that a respawn raised straight away is counted too.
    engine::Connection c = PlayerController::OnPlayerRespawn.Connect([&respawns] { ++respawns; });
    p->PlayerDies();
    RunUntil([&] { return respawns > 0; });
    Frames(60);  // the respawn's own unlock delay
}

// The name is captured by value, and loading gets up to 1200 frames.
bool ObjectsRig::WaitForLevel(const std::string& name) {
    return RunUntil(
        [this, name] { return lm() && !lm()->isLoadingLevel && lm()->currLevelName == name && Obj("LevelScript"); },
        1200);
}

// The first load must be complete before the second is requested. The level ends up freshly
// loaded, with state that has to be restored.
void ObjectsRig::PortalRoundTrip() {
    ASSERT_NE(lm(), nullptr);
    lm()->LoadLevel("Level4", false, false, 1);
    ASSERT_TRUE(WaitForLevel("Level4"));
    Frames(5);
    lm()->LoadLevel("Level3", false, false, 1);
    ASSERT_TRUE(WaitForLevel("Level3"));
    Frames(5);
}

void ObjectsRig::SaveAndContinue() {
    ASSERT_NE(im(), nullptr);
    im()->SaveGame();
    RunUntil([] { return MemorySaves::Handler() && MemorySaves::Handler()->stored != nullptr; });
    lm()->LoadMainMenu();
    RunUntil([this] { return sm.GetSceneByName("MainMenu") && lm() && lm()->currLevelName.empty(); }, 1200);
    Frames(5);
    ApplicationManager* app = ApplicationManager::Existing();
    ASSERT_NE(app, nullptr);
    // Hands the stored data to the application before ContinueGame is called. The save must have
    // been made in Level3, as that is the level awaited next.
    MemorySaves::Handler()->Load([app](const SaveData* d) { app->OnSaveDataLoaded(d); });
    app->ContinueGame();
    ASSERT_TRUE(WaitForLevel("Level3"));
    if (GameManager* g = gm()) g->UnpauseGame(true);
    Frames(5);
}

void ObjectsRig::Apply(Between b) {
    switch (b) {
        case Between::DeathBeforeCommit: Die(); break;
        case Between::PortalRoundTrip: PortalRoundTrip(); break;
        // The player steps away afterwards, so that the following checks do not start on the
        // checkpoint.
        case Between::CheckpointCommit:
            Checkpoint();
            Away();
            break;
        case Between::SaveAndContinue: SaveAndContinue(); break;
    }
}

}  // namespace objectstest
