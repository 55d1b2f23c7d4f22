/*
 * Connects to the level-loaded event on enable and disconnects on disable, so the callback, which
 * captures `this`, is tied to the enabled time; without a live player Setup does nothing.
 */
#include "objects/MabelsDreamScript.hpp"

#include "core/frame/LevelManager.hpp"
#include "engine/scene/Reflect.hpp"
#include "player/PlayerController.hpp"

void MabelsDreamScript::Register() {
    engine::ComponentRegistry::Get().Register<MabelsDreamScript>("MabelsDreamScript");
}

void MabelsDreamScript::OnEnable() {
    _levelLoaded = LevelManager::OnLevelLoaded.Connect([this] { Setup(); });
}

void MabelsDreamScript::OnDisable() { _levelLoaded.Disconnect(); }

void MabelsDreamScript::Setup() {
    if (PlayerController* p = PlayerController::Live()) p->SetNaked();
}
