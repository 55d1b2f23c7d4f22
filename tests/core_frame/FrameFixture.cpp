/*
 * Sets up and takes down the world each frame test runs in, and turns JSON text into scenes that
 * can be loaded by name. The constructor registers the component types first, because scenes and
 * prefabs refer to them by type name when they are built later. Scene text is parsed once at
 * registration, while its objects are built on each load. RunUntil then drives frames until a
 * condition holds.
 */
#include "FrameFixture.hpp"

#include <unistd.h>

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/frame/LevelScript.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/render/Display.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/scene/Prefab.hpp"

namespace {
// Together with the process id this gives each fixture its own folder, so no stored setting passes
// from one test to the next.
int gCounter = 0;
}

FrameFixture::FrameFixture() {
    dir = std::filesystem::temp_directory_path() /
          ("gv_frame_" + std::to_string(::getpid()) + "_" + std::to_string(gCounter++));
    std::filesystem::create_directories(dir);
    store = std::make_unique<engine::SettingsStore>(engine::SettingsStore::FileIn(dir));
    // Prefs is handed a plain pointer, so the store has to exist before this call and Prefs must
    // drop it before the store goes.
    Prefs::SetStore(store.get());
    StandIns::Clear();
    InstallDoubles(kAllDoubles);
    ApplicationManager::Register();
    GameManager::Register();
    LevelManager::Register();
    engine::ComponentRegistry::Get().Register<RecordingPoolSystem>("RecordingPoolSystem");
    engine::ComponentRegistry::Get().Register<LevelScript>("LevelScript");
    LevelScript::Register();
    // These values are static and outlive a fixture; without the reset a test would start with
    // what the previous one left.
    LevelManager::InLevelTransition = false;
    LevelManager::levelReadyHandler = nullptr;
    GameManager::PlayerDying = false;
    ApplicationManager::SetHackForceFixed(false);
    // Runs at the start of each frame, so keys queued between frames are taken up in the next one.
    rt.AddHook(engine::Phase::PollInput, 0, [this] { input.BeginFrame(); });
    engine::InputSystem::SetCurrent(&input);
    engine::Vibration::SetBackend(&vibration);
    engine::Display::SetFullScreen(false);
    engine::Display::SetVSyncCount(0);
    engine::Display::SetTargetFrameRate(0);
}

FrameFixture::~FrameFixture() {
    engine::Vibration::SetBackend(nullptr);
    // Prefs lets go of the store first, then the store is destroyed, and only then is its folder
    // deleted.
    Prefs::SetStore(nullptr);
    store.reset();
    std::filesystem::remove_all(dir);
    PoolDictionary::Reset();
    engine::Prefabs::ClearCache();
}

void FrameFixture::AddScene(const std::string& name, const std::string& objectsJson) {
    AddSceneOn(sm, name, objectsJson);
}

void FrameFixture::AddSceneOn(engine::SceneManager& m, const std::string& name, const std::string& objectsJson) {
    auto parsed = engine::Value::ParseJson(objectsJson);
    // A failed assertion here ends only this helper; the calling test records the failure and runs
    // on.
    ASSERT_TRUE(parsed) << name << ": " << parsed.error().ToString();
    // The builder runs at load time, after this call has returned, so it holds its own copies of
    // the parsed value and the name.
    m.RegisterBuilder(name, [v = *parsed, name](engine::Scene& s, engine::BuildResult& out) -> engine::Result<void> {
        auto built = engine::BuildObjects(v, &s, nullptr, name);
        if (!built) return std::move(built).error();
        out = std::move(*built);
        return {};
    });
}

void FrameFixture::AddStandardScenes() { AddStandardScenesOn(sm); }

void FrameFixture::AddStandardScenesOn(engine::SceneManager& m) {
    const char* levels = R"("levels":[{"levelName":"Level2"},{"levelName":"Level3"},{"levelName":"Level4"},
        {"levelName":"Level5"},{"levelName":"Level6"},{"levelName":"Level7"},{"levelName":"Level12"},
        {"levelName":"Level22"}])";
    auto pool = engine::Value::ParseJson(R"({"name":"SoundPool","components":[{"type":"RecordingPoolSystem"}]})");
    ASSERT_TRUE(pool) << pool.error().ToString();
    engine::Prefabs::Register("prefabs/SoundPool", *pool);
    auto app = engine::Value::ParseJson(std::string(R"({"name":"Application","components":[{"type":"ApplicationManager","soundPoolSystem":"prefabs/SoundPool"},
        {"type":"LevelManager",)") + levels + "}]}");
    ASSERT_TRUE(app) << app.error().ToString();
    engine::Prefabs::Register("prefabs/Application", *app);
    AddSceneOn(m, "MainMenu", R"([{"name":"MenuApp","prefab":"prefabs/Application"}])");
    AddSceneOn(m, "Common", R"([{"name":"Game","components":[{"type":"GameManager"}]},{"name":"Pspawn","position":[4,5]}])");
    // The names match the level table above. Each layout child carries its level's name, such as
    // Layout/ThingLevel2, so a test can tell whose layout is present.
    for (const char* l : {"Level2", "Level3", "Level4", "Level5", "Level6", "Level7", "Level12", "Level22"})
        AddSceneOn(m, l, std::string(R"([{"name":"Script","components":[{"type":"LevelScript",
            "applicationManagerPrefab":"prefabs/Application"}]},
            {"name":"Layout","children":[{"name":"Thing)") + l + R"("}]}])");
    AddSceneOn(m, "EndingCredits", R"([{"name":"Credits"}])");
    AddSceneOn(m, "EndingCreditsMabelsDream", R"([{"name":"MabelCredits"}])");
}

void FrameFixture::RunUntil(const std::function<bool()>& cond, int maxFrames) {
    // The condition is tested before each frame: if it already holds, no frame runs. The default
    // limit of 200 frames is about 3.3 s of game time.
    for (int i = 0; i < maxFrames && !cond(); ++i) rt.RunFrame();
    ASSERT_TRUE(cond()) << "not reached in " << maxFrames << " frames\n" << capture.Dump();
}

bool FrameFixture::LogHas(const std::string& text) const { return capture.Contains(text); }
int FrameFixture::LogCount(const std::string& text) const { return capture.Count(text); }
