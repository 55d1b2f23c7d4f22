#include "ui/UIManager.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/scene/SceneManager.hpp"

void UIManager::Register() { engine::ComponentRegistry::Get().Register<UIManager>("UIManager"); }

void UIManager::SingletonAwake() {
    Singleton<UIManager>::SingletonAwake();
    engine::DontDestroyOnLoad(gameObject());
}

void UIManager::ShowPause() { OnShowPause.Raise(); }

namespace {
// Without the warp text, the continuation still comes after the caller's
// own work of this frame, as it would after the fade.
engine::Routine NextFrame(std::function<void()> then) {
    co_await engine::WaitForNextFrame{};
    then();
}
}  // namespace

void UIManager::ShowWarpToEntrance(std::function<void()> onDone) {
    if (onDone) engine::RoutineScheduler::Get().Start(NextFrame(std::move(onDone)));
}

void UIManager::ShowEndgameZerada() {
    engine::RoutineScheduler::Get().Start(NextFrame([] {
        LevelManager* lm = LevelManager::Existing();
        if (!lm) return;
        engine::SceneManager& sm = engine::SceneManager::Get();
        if (!lm->currLevelScene.empty() && sm.GetSceneByName(lm->currLevelScene))
            sm.UnloadSceneAsync(lm->currLevelScene);
        lm->LoadEndgameCredits();
    }));
}

void UIManager::ShowMabelEndZerada() {
    engine::RoutineScheduler::Get().Start(NextFrame([] {
        if (LevelManager* lm = LevelManager::Existing()) lm->LoadMabelEndgameCredits();
    }));
}
