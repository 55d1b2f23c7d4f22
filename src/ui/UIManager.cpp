#include "ui/UIManager.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/scene/Reflect.hpp"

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
