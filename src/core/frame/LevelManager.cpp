/*
 * Moves the game between the main menu and its levels by loading and unloading scenes in routines
 * that wait for each step. LoadLevel checks the request and starts LoadLevelRoutine, which removes
 * the old level, makes sure the "Common" scene is in, loads the new level, restores or resets its
 * state and ends in LevelReady. isLoadingLevel refuses a second request while one runs, and
 * currLevelScene names the scene the next change has to unload. LoadCommon serves the case where a
 * level scene is already open without the common one.
 */
#include "core/frame/LevelManager.hpp"

#include "audio/SoundManager.hpp"
#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelScript.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/render/RenderWorld.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/scene/SceneManager.hpp"
#include "engine/tween/TweenManager.hpp"
#include "culling/EntityCuller.hpp"
#include "localization/HUDText.hpp"
#include "player/PlayerController.hpp"
#include "player/motion/CharacterController2D.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "timers/Timer.hpp"
#include "ui/UIManager.hpp"
#include "world/InteractionsManager.hpp"
#include "world/LevelBounds.hpp"

using engine::AsyncOperationPtr;
using engine::LoadSceneMode;
using engine::Routine;
using engine::SceneManager;

namespace {
constexpr const char* kRefusal = "Something called LoadLevel, while already loading level. Find and fix this!";

// Waits until the engine reports the operation's progress as exactly 1.
engine::WaitUntil<std::function<bool()>> Done(AsyncOperationPtr op) {
    // The lambda holds its own copy of the operation pointer, which keeps the operation alive
    // during the wait. Callers look at `failed` only afterwards, so a failed operation has to
    // reach progress 1 too or the routine would wait forever.
    return engine::WaitUntil<std::function<bool()>>(std::function<bool()>([op] { return op->progress == 1.f; }));
}

// Searches the root objects in order and returns the first match, or null when the scene is null
// or has none.
template <class T>
T* FindInScene(engine::Scene* s) {
    if (!s) return nullptr;
    for (engine::GameObject* r : s->rootObjects())
        if (T* t = r->GetComponentInChildren<T>(true)) return t;
    return nullptr;
}
}  // namespace

void LevelManager::Register() {
    engine::ComponentRegistry::Get()
        .Register<LevelManager>("LevelManager")
        .Custom("levels", "LevelDic[]",
                [](LevelManager& m, const engine::Value& v, engine::LoadContext&) -> engine::Result<void> {
                    if (!v.IsArray()) {
                        return engine::Error{"", "expected an array of { levelName, scene, layout }"};
                    }
                    // The old list is dropped only once the value is known to be an array. A bad
                    // entry further on ends the read with an error, and the list then holds the
                    // entries before it.
                    m.levels.clear();
                    for (const auto& e : v.items()) {
                        const engine::Value* n = e.IsObject() ? e.Find("levelName") : nullptr;
                        if (!n || !n->IsString()) {
                            return engine::Error{"", "a level entry needs a \"levelName\" string"};
                        }
                        LevelDic d;
                        d.levelName = n->AsString();
                        const engine::Value* sc = e.Find("scene");
                        // The scene name falls back to the level name, so an entry with only
                        // "levelName": "Level2" loads the scene "Level2".
                        d.sceneLayout.scene = sc && sc->IsString() ? sc->AsString() : d.levelName;
                        if (const engine::Value* l = e.Find("layout"); l && l->IsString()) d.sceneLayout.layout = l->AsString();
                        m.levels.push_back(std::move(d));
                    }
                    return {};
                });
}

// The table is a list of pairs searched from the front, so it keeps the authored order, and
// LevelNamed returns the first name with the number asked for. Rebuilding invalidates pointers to
// names handed out earlier.
void LevelManager::BuildTable() {
    levelsDictionary.clear();
    for (const LevelDic& d : levels) {
        bool found = false;
        for (auto& [k, v] : levelsDictionary)
            if (k == d.levelName) {
                v = d.sceneLayout;  // a repeated name keeps its place, takes the later value
                found = true;
            }
        if (!found) levelsDictionary.emplace_back(d.levelName, d.sceneLayout);
    }
    _tableBuilt = true;
}

bool LevelManager::IsLevel(const std::string& name) {
    // Built on demand, so a lookup made before Start() also finds the levels.
    if (!_tableBuilt) BuildTable();
    for (const auto& [level, layout] : levelsDictionary)
        if (level == name) return true;
    return false;
}

void LevelManager::Start() {
    BuildTable();
    currLevelName = currLevelScene;
}

void LevelManager::FreeMemory() {
    // Nothing to collect: resources are reference counted and freed with
    // their last user.
}

int LevelManager::LevelNumber(std::string_view levelName) {
    // Walks back over the digits at the end of the name. For "Level12" i goes from 7 to 5 and the
    // rest, "12", gives 12.
    size_t i = levelName.size();
    while (i > 0 && levelName[i - 1] >= '0' && levelName[i - 1] <= '9') --i;
    // A name without trailing digits gives -1, and so does one with more than six, which keeps
    // std::stoi within the range of int.
    if (i == levelName.size() || levelName.size() - i > 6) return -1;
    return std::stoi(std::string(levelName.substr(i)));
}

const std::string* LevelManager::LevelNamed(int levelNr) {
    if (!_tableBuilt) BuildTable();
    for (const auto& [name, layout] : levelsDictionary)
        if (LevelNumber(name) == levelNr) return &name;
    return nullptr;
}

bool LevelManager::LevelExists(int levelNr) {
    const std::string* name = LevelNamed(levelNr);
    return name && SceneManager::Get().SceneExists(*name);
}

bool LevelManager::LoadLevel(int levelNr, bool fromMenu, bool newGame, int destinationSpawner) {
    // Tested before the lookup, so a request during a load is reported as such even when its
    // number is unknown too.
    if (isLoadingLevel) {
        Log.Error(kRefusal);
        return false;
    }
    const std::string* name = LevelNamed(levelNr);
    if (!name) {
        Log.Warning("There is no level numbered " + std::to_string(levelNr));
        return false;
    }
    const std::string levelName = *name;  // the load may rebuild the table
    return LoadLevel(levelName, fromMenu, newGame, destinationSpawner);
}

bool LevelManager::LoadLevel(const std::string& levelName, bool fromMenu, bool newGame, int destinationSpawner) {
    // The buttons are read at the moment of the request, because the load takes a while and the
    // player may have let go by the time the intro is chosen. Holding Up and Down together skips
    // it.
    bool skipIntro = false;
    if (ApplicationManager* app = ApplicationManager::Existing())
        if (GeneralControlActions* in = app->Input()) skipIntro = in->Up.IsPressed() && in->Down.IsPressed();
    if (isLoadingLevel) {
        Log.Error(kRefusal);
        return false;
    }
    // A name that is no level (a bad portal, a bad flag) changes nothing:
    // the running level (or the menu) stays, so nothing is lost unsaved.
    if (!IsLevel(levelName) || !SceneManager::Get().SceneExists(levelName)) {
        Log.Error("There is no level named \"" + levelName + "\"" +
                  (IsLevel(levelName) ? " among the scenes" : " in the level table") + "; staying in \"" +
                  (currLevelScene.empty() ? std::string("the main menu") : currLevelScene) + "\"");
        // No routine will run for this request, so the transition flag is cleared here; otherwise
        // it would stay set with nothing left to end it. The refusal above leaves it alone, since
        // the load in progress clears it.
        LevelManager::InLevelTransition = false;
        return false;
    }
    // Raised before the unload is requested, so listeners still find the old level's objects.
    OnWillChangeLevel.Raise();
    bool unloadStarted = false;
    std::string unloadName;
    // The name alone is not enough: the scene may already have been unloaded elsewhere, as
    // LoadMabelEndgameCredits does with "Level7". From the main menu the name is empty and there
    // is nothing to unload.
    if (!currLevelScene.empty() && SceneManager::Get().GetSceneByName(currLevelScene)) {
        unloadName = currLevelScene;
        unloadStarted = true;
    }
    StartCoroutine(LoadLevelRoutine(levelName, fromMenu, newGame, destinationSpawner, skipIntro, unloadStarted,
                                    unloadName));
    // True means that the load has been started, not that the level is ready; OnLevelLoaded
    // reports that later.
    return true;
}

void LevelManager::ActivateLayout(engine::Scene* scene) {
    if (!scene) return;
    if (engine::GameObject* layout = scene->FindRoot("Layout")) {
        // Iterates over a separate list, because activating an object can run code that changes
        // the layout's children.
        std::vector<engine::Transform*> kids = layout->transform().children();
        for (engine::Transform* c : kids) c->gameObject()->SetActive(true);
    }
}

void LevelManager::CopyLevelEntities(engine::Scene* scene) {
    // When the scene has no LevelScript only a warning is logged, and the registry keeps the lists
    // it had from before.
    if (LevelScript* ls = FindInScene<LevelScript>(scene)) {
        if (InteractionsManager* im = InteractionsManager::Existing()) im->SetLevelEntities(ls->levelEntities);
    } else
        Log.Warning("level \"" + (scene ? scene->name() : std::string("?")) + "\" has no LevelScript");
}

// The strings are taken by value because the routine outlives the call that started it; references
// would dangle after the first wait.
Routine LevelManager::LoadLevelRoutine(std::string levelName, bool fromMenu, bool newGame, int destinationSpawner,
                                       bool skipIntro, bool unloadStarted, std::string unloadName) {
    SceneManager& sm = SceneManager::Get();
    AsyncOperationPtr unload = unloadStarted ? sm.UnloadSceneAsync(unloadName) : nullptr;
    Log.Debug("isLoadingLevel true");
    isLoadingLevel = true;
    if (unload) {
        co_await Done(unload);
        FreeMemory();
    }
    // "Common" stays loaded from level to level, so this branch runs on the first load and again
    // after LoadMainMenu has cleared isCommonLoaded.
    if (!isLoadingCommon && !isCommonLoaded) {
        isLoadingCommon = true;
        auto op = sm.LoadSceneAsync("Common", LoadSceneMode::Additive);
        co_await Done(op);
        isLoadingCommon = false;
        if (op->failed) {
            RequiredSceneFailed("Common", op->error);
            // Both flags are released on this early exit too, so that a later LoadLevel is not
            // refused.
            isLoadingLevel = false;
            InLevelTransition = false;
            co_return;
        }
        isCommonLoaded = true;
    }
    if (fromMenu) {
        auto op = sm.UnloadSceneAsync("MainMenu");
        co_await Done(op);
        FreeMemory();
    }
    auto load = sm.LoadSceneAsync(levelName, LoadSceneMode::Additive);
    co_await Done(load);
    engine::Scene* scene = sm.GetSceneByName(levelName);
    if (load->failed || !scene) {
        Log.Error("Level \"" + levelName + "\" failed to load: " + load->error + "; going back to the main menu");
        // The previous level is already gone at this point, so the main menu is the only place to
        // return to. The flags are cleared first because this routine ends here.
        isLoadingLevel = false;
        InLevelTransition = false;
        LoadMainMenu();
        co_return;
    }
    // Set only after the load has succeeded, so the name always refers to a scene that really came
    // in.
    currLevelScene = levelName;
    currLevelName = levelName;
    sm.SetActiveScene(scene);
    ActivateLayout(scene);
    // Holds the game without opening the pause menu or pausing the audio, and with time scale 1.
    // The hold lasts until LevelReady, so play does not begin while the state below is being set
    // up.
    if (GameManager* gm = GameManager::instance()) gm->PauseGame(false, false, 1.f);
    // The registry gets the new level's lists before it resets or restores its state below;
    // otherwise it would still hold the lists of the level just left.
    CopyLevelEntities(scene);
    InteractionsManager* im = InteractionsManager::Existing();
    // A new game resets the registry's state, and only "Level2" and "Level7" have an intro.
    // Otherwise the state is restored, except in "Level7", which is entered without a reset or a
    // restore.
    if (newGame) {
        if (!skipIntro)
            if (UIManager* ui = UIManager::Existing()) {
                if (levelName == "Level2") ui->ShowIntroZerada();
                else if (levelName == "Level7") ui->ShowMabelIntroZerada();
            }
        if (im) im->ResetPseudoSave();
    } else if (levelName != "Level7" && im) {
        // The save data is handed over only when coming from the menu. Between two levels the
        // registry already holds the state of the running game, and PseudoLoad alone is enough.
        if (fromMenu) {
            ApplicationManager* app = ApplicationManager::Existing();
            im->ProcessLoadedSaveData(app ? app->SaveData.get() : nullptr);
        }
        im->PseudoLoad();
    }
    // Spawner 0 is a valid destination; a negative number means that none was asked for, and no
    // starting position is set.
    if (destinationSpawner >= 0 && im) im->SetPlayerStartingPosition(destinationSpawner);
    if (GameManager* gm = GameManager::instance()) {
        if (::PlayerController* p = gm->PlayerController.Get()) p->ResetForLevelLoad();
        gm->DestroyChildZombies();
    }
    // The flags are still set while the listeners run, so a LoadLevel call from one of them is
    // refused.
    OnLevelLoaded.Raise();
    isLoadingLevel = false;
    InLevelTransition = false;
    Log.Debug("isLoadingLevel false");
    // Comes after the flags are cleared, so a levelReadyHandler may itself start another load.
    LevelReady();
}

namespace {
// Characters are carried by moving platforms and blocks (parented to them)
// and step off onto the game manager's object: room in those objects' child
// lists for every character, so stepping on and off never grows one.
void ReserveCarrierChildren() {
    engine::World* w = engine::World::Current();
    if (!w) return;
    std::vector<CharacterController2D*> characters;
    w->FindObjectsOfType<CharacterController2D>(characters, true);
    // Four places are added as a margin. With 3 characters, a platform that has 2 children gets
    // room for 2 + 3 + 4 = 9.
    const size_t room = characters.size() + 4;
    auto reserve = [room](engine::GameObject* go) {
        go->transform().ReserveChildren(static_cast<size_t>(go->transform().childCount()) + room);
    };
    // Moving one-way platforms by their tag, moving blocks by their layer.
    std::vector<engine::GameObject*> platforms;
    w->FindObjectsWithTag("1wayTileMoving", platforms);
    for (engine::GameObject* go : platforms) reserve(go);
    // Collects the block layers of all characters into one mask. A collider's object counts when
    // the bit of its layer is set, for example bit 9 (value 512) for layer 9. The range test below
    // keeps the shift within 32 bits, as a larger or negative shift is undefined.
    uint32_t blockLayers = 0;
    for (const CharacterController2D* c : characters) blockLayers |= c->movingPlatformMask;
    std::vector<engine::Collider2D*> colliders;
    if (blockLayers != 0) w->FindObjectsOfType<engine::Collider2D>(colliders, true);
    for (engine::Collider2D* col : colliders)
        if (const int layer = col->gameObject()->layer(); layer >= 0 && layer < 32 && (blockLayers >> layer) & 1u)
            reserve(col->gameObject());
    if (GameManager* gm = GameManager::Existing()) reserve(gm->gameObject());
}
}  // namespace

// Runs for levels and for the main menu, so each step that depends on a world, a renderer or a UI
// is skipped when there is none.
void LevelManager::WarmPools() {
    // What a level's play draws from, filled before it starts: the first
    // timers and routines of the level then come from the pools.
    Timer::Prewarm(32);
    engine::detail::PrewarmRoutineFrames(1024, 16);  // a level's bubbles and doors run many routines at once
    if (engine::RoutineScheduler* routines = engine::RoutineScheduler::Current()) routines->Reserve(512);
    // The render grid over the whole map (and a margin for what jumps or
    // falls past its edge): the character going somewhere new adds no cell.
    if (engine::RenderWorld* render = engine::RenderWorld::Current())
        if (std::optional<engine::Rect> tiles = LevelBounds::Tiles())
            render->PrepareCells(engine::Rect{tiles->x - 4.f, tiles->y - 4.f, tiles->width + 8.f, tiles->height + 8.f});
    // Needs the scene's objects to exist already, since it counts the characters and looks up the
    // carriers in the current world.
    ReserveCarrierChildren();
    // The texts shown in play (hints, notes): room for each in any language.
    if (engine::World* w = engine::World::Current()) {
        std::vector<HUDText*> texts;
        w->FindObjectsOfType<HUDText>(texts, true);
        for (HUDText* t : texts) t->Prepare();
    }
    if (UIManager* ui = UIManager::Existing()) ui->PrepareDialogTexts();
}

void LevelManager::LevelReady() {
    WarmPools();
    // The shakes of every level draw from the same seed, however the game
    // came there: a level plays the same from its entry whatever came first.
    if (engine::TweenManager* t = engine::TweenManager::Current()) t->SetSeedState(kLevelShakeSeed);
    // An installed handler replaces the default unpausing, so it takes over the duty of ending the
    // pause set in LoadLevelRoutine.
    if (levelReadyHandler) {
        levelReadyHandler();
    } else if (GameManager* gm = GameManager::instance()) {
        gm->UnpauseGame(true);
    }
}

void LevelManager::LoadCommon() {
    if (isCommonLoaded || isLoadingCommon) return;
    SceneManager& sm = SceneManager::Get();
    if (sm.GetSceneByName("Common")) return;
    auto op = sm.LoadSceneAsync("Common", LoadSceneMode::Additive);
    // The active scene is taken to be the level being played, so that LoadCommonRoutine can find
    // it by name and a later LoadLevel knows what to unload.
    if (engine::Scene* s = sm.GetActiveScene()) {
        currLevelScene = s->name();
        currLevelName = s->name();
    }
    StartCoroutine(LoadCommonRoutine(op));
}

void LevelManager::RequiredSceneFailed(const std::string& scene, const std::string& error) {
    requiredSceneError = "the scene \"" + scene + "\" failed to load: " + error;
    Log.Error("The scene \"{0}\" failed to load ({1}); the game cannot go on without it", scene, error);
}

Routine LevelManager::LoadCommonRoutine(AsyncOperationPtr op) {
    co_await Done(op);
    if (op->failed) {
        RequiredSceneFailed("Common", op->error);
        co_return;
    }
    isCommonLoaded = true;
    // Looked up again after the wait instead of keeping a pointer across it, as the scene may have
    // gone meanwhile. Both calls below accept null.
    engine::Scene* level = SceneManager::Get().GetSceneByName(currLevelScene);
    ActivateLayout(level);
    CopyLevelEntities(level);
}

void LevelManager::LoadMainMenu() {
    EntityCuller::cull = false;
    // Raised while the level and "Common" are still loaded, so listeners can reach their objects
    // one last time.
    OnWillChangeLevel.Raise();
    if (SoundManager* sm = SoundManager::Existing()) sm->StopMusicTheme();
    isCommonLoaded = false;
    isLoadingLevel = false;
    SceneManager& sm = SceneManager::Get();
    // This unload is not waited for; the routine started next waits only for the menu scene.
    if (sm.GetSceneByName("Common")) sm.UnloadSceneAsync("Common");
    StartCoroutine(LoadMainMenuRoutine());
}

Routine LevelManager::LoadMainMenuRoutine() {
    auto op = SceneManager::Get().LoadSceneAsync("MainMenu", LoadSceneMode::Single);
    co_await Done(op);
    if (op->failed) {
        RequiredSceneFailed("MainMenu", op->error);
        co_return;
    }
    // An empty name is how LoadLevel recognises the main menu, where there is no level to unload.
    currLevelScene.clear();
    currLevelName.clear();
    if (ApplicationManager* app = ApplicationManager::Existing()) app->Reset();
    // Cleared a second time because a LoadCommonRoutine that finishes during the wait sets it to
    // true. Left set, it would make the next LoadLevel skip loading "Common".
    isCommonLoaded = false;
    WarmPools();
    // The menu raises the same event as a level, so a listener cannot take it as proof that a
    // level is running. LevelReady is not called here.
    OnLevelLoaded.Raise();
}

void LevelManager::LoadEndgameCredits() { SceneManager::Get().LoadSceneAsync("EndingCredits", LoadSceneMode::Additive); }

void LevelManager::LoadMabelEndgameCredits() {
    SceneManager& sm = SceneManager::Get();
    // currLevelScene may still say "Level7" afterwards; LoadLevel copes because it checks that the
    // scene is loaded before unloading it.
    if (sm.GetSceneByName("Level7")) sm.UnloadSceneAsync("Level7");
    sm.LoadSceneAsync("EndingCreditsMabelsDream", LoadSceneMode::Additive);
}
