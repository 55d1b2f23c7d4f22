#pragma once
// Swaps level scenes behind the common scene in a fixed sequence of staged
// steps, hands the new level's object lists to the world-state registry,
// applies the saved or pseudo-saved state, places the player and announces
// the change (OnWillChangeLevel, OnLevelLoaded). Also returns to the main
// menu and loads the credits scenes. Lives on the application object, so its
// routines run across the return to the main menu.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/frame/Singleton.hpp"
#include "engine/object/Event.hpp"
#include "engine/routine/Routine.hpp"

namespace engine {
struct AsyncOperation;
}

namespace engine {
class Scene;
}

struct SceneLayout {
    std::string scene;   ///< the scene's name
    std::string layout;  ///< the layout text resource (kept, not read)
};

struct LevelDic {
    std::string levelName;
    SceneLayout sceneLayout;
};

class LevelManager : public Singleton<LevelManager> {
public:
    static inline const Hob::LogSystem::HobLog<LevelManager> Log{};
    static inline bool InLevelTransition = false;
    static inline engine::Event<> OnWillChangeLevel;
    static inline engine::Event<> OnLevelLoaded;
    /// Set when a scene the game cannot run without (the common scene, the
    /// main menu) failed to load: what failed and why. The application stops
    /// with an error status when it sees it.
    static inline std::string requiredSceneError;
    /// Where the camera shakes' seed stands when a level is ready: the same
    /// for every level, however the game came there.
    static constexpr uint32_t kLevelShakeSeed = 0x9E3779B9u;

    bool isCommonLoaded = false;
    bool isLoadingLevel = false;
    bool isLoadingCommon = false;
    std::vector<LevelDic> levels;
    /// Level name to layout, in the order of `levels`.
    std::vector<std::pair<std::string, SceneLayout>> levelsDictionary;
    std::string currLevelScene;  ///< name of the loaded level scene ("" for none)
    std::string currLevelName;

    /// Answers whether the load started (a refused or unknown level is logged).
    bool LoadLevel(const std::string& levelName, bool fromMenu, bool newGame, int destinationSpawner);
    /// The level whose number (the number its name ends in) is `levelNr`.
    bool LoadLevel(int levelNr, bool fromMenu, bool newGame, int destinationSpawner);
    /// The number a level's name ends in ("Level4": 4); -1 when it has none.
    static int LevelNumber(std::string_view levelName);
    /// The name of the level of the table numbered `levelNr`, or none.
    const std::string* LevelNamed(int levelNr);
    /// A level of the table numbered `levelNr` whose scene can be loaded.
    bool LevelExists(int levelNr);
    void LoadCommon();
    void LoadMainMenu();
    void LoadEndgameCredits();
    void LoadMabelEndgameCredits();
    void FreeMemory();
    /// `name` is in the level table (`levels`): a scene the game can play as a
    /// level. The main menu, the common scene and the credits are not.
    bool IsLevel(const std::string& name);

    /// Runs when a level is ready (after OnLevelLoaded, and for a level
    /// opened directly once the player is placed): the culling start-up,
    /// which lifts the curtain and unpauses. Unset, the game is unpaused
    /// (with audio) at once.
    static inline std::function<void()> levelReadyHandler;
    /// The level is ready: runs levelReadyHandler, or unpauses.
    static void LevelReady();
    /// Fills the timer and routine pools a level's play draws from (when it
    /// is ready, and at the main menu), so its first timers and routines
    /// allocate nothing.
    static void WarmPools();

    void Start() override;
    static void Register();

private:
    engine::Routine LoadLevelRoutine(std::string levelName, bool fromMenu, bool newGame, int destinationSpawner,
                                     bool skipIntro, bool unloadStarted, std::string unloadName);
    engine::Routine LoadCommonRoutine(std::shared_ptr<engine::AsyncOperation> op);
    engine::Routine LoadMainMenuRoutine();
    void ActivateLayout(engine::Scene* scene);
    void CopyLevelEntities(engine::Scene* scene);
    void BuildTable();
    /// A required scene failed: logs it and leaves requiredSceneError set.
    void RequiredSceneFailed(const std::string& scene, const std::string& error);
    bool _tableBuilt = false;
};
