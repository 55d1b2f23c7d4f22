/*
 * Puts the version on its label, shows a camera during level changes, saves settings on suspend
 * and quit, and registers the menu components. LoadingCamera hides itself in Start and from then
 * on is driven by two LevelManager events, one switching it on and the other off, until Stop ends
 * both.
 */
#include "ui/menu/ScreenBits.hpp"

#include "core/frame/LevelManager.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/render/Camera.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/store/SettingsStore.hpp"
#include "engine/ui/Graphic.hpp"

#ifndef GV_VERSION
// Used when the build defines no version; the label then reads "v0.0.0". A build that sets it must
// pass a quoted string.
#define GV_VERSION "0.0.0"
#endif

std::string ProjectVersion::VersionText() { return std::string("v") + GV_VERSION; }

void ProjectVersion::Start() {
    if (auto* t = GetComponent<engine::ui::Text>()) t->SetText(VersionText());
}

// Covers the other two components here as well, so RegisterMenuScreens needs no lines for them.
void LoadingCamera::Register() {
    engine::ComponentRegistry::Get().Register<LoadingCamera>("LoadingCamera");
    engine::ComponentRegistry::Get().Register<ProjectVersion>("ProjectVersion");
    SettingsFlushOnSuspend::Register();
}

void LoadingCamera::Start() {
    thisCamera = GetComponent<engine::Camera>();
    if (engine::Camera* c = thisCamera.Get()) c->SetEnabled(false);
    // The object goes dark but still listens: the events call it through the handles below, and
    // WillLoadLevel has to wake it from this state.
    gameObject()->SetActive(false);
    engine::Handle<LoadingCamera> self(this);
    _willChange = LevelManager::OnWillChangeLevel.Connect([self] {
        if (LoadingCamera* l = self.Get()) l->WillLoadLevel();
    });
    _loaded = LevelManager::OnLevelLoaded.Connect([self] {
        if (LoadingCamera* l = self.Get()) l->AfterLevelLoaded();
    });
}

void LoadingCamera::WillLoadLevel() { SetLoadingCameraVisibility(true); }
void LoadingCamera::AfterLevelLoaded() { SetLoadingCameraVisibility(false); }

// Both are needed: Start disables the camera too, so activating the object alone would render
// nothing.
void LoadingCamera::SetLoadingCameraVisibility(bool activate) {
    gameObject()->SetActive(activate);
    if (engine::Camera* c = thisCamera.Get()) c->SetEnabled(activate);
}

void LoadingCamera::Stop() {
    _willChange.Disconnect();
    _loaded.Disconnect();
}

// The base class's own cleanup is replaced by this override, so it must be called here.
void LoadingCamera::OnDestroy() {
    Stop();
    Singleton<LoadingCamera>::OnDestroy();
}

void SettingsFlushOnSuspend::Register() {
    engine::ComponentRegistry::Get().Register<SettingsFlushOnSuspend>("SettingsFlushOnSuspend");
}

// Acts on suspend only, not on return. A mobile system may end a suspended application without any
// quit call, so this can be the last chance to save.
void SettingsFlushOnSuspend::OnApplicationPause(bool paused) {
    if (paused && Prefs::HasStore()) Prefs::Store().Flush();
}

void SettingsFlushOnSuspend::OnApplicationQuit() {
    if (Prefs::HasStore()) Prefs::Store().Flush();
}

#include "ui/menu/CreditsScript.hpp"
#include "ui/menu/ControlsScreen.hpp"
#include "ui/menu/MainMenuUiManager.hpp"
#include "ui/menu/OptionsScreen.hpp"
#include "ui/menu/SplashController.hpp"

void RegisterMenuScreens() {
    MainMenuUiManager::Register();
    OptionsScreen::Register();
    ControlsScreen::Register();
    Gloom::SplashController::Register();
    LoadingCamera::Register();
    CreditsScript::Register();
}
