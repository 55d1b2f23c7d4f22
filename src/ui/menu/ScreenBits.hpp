#pragma once
// Small screen components around the game proper: the version label, the
// loading camera that shows while a level scene is swapped, and the
// settings flush on suspend and quit.

#include <string>

#include "core/frame/Singleton.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Connection.hpp"

namespace engine {
class Camera;
}

/// Its own text element reads "v" and the game's version ("v0.1.0").
class ProjectVersion : public engine::Component {
public:
    static std::string VersionText();
    void Start() override;
};

/// A camera that renders while a level is swapped: on from the
/// announcement of a level change (LevelManager.OnWillChangeLevel) until
/// the new level has loaded (OnLevelLoaded). Its subscriptions end with it,
/// so a loading camera whose scene went is never called.
class LoadingCamera : public Singleton<LoadingCamera> {
public:
    engine::Handle<engine::Camera> thisCamera;

    void WillLoadLevel();
    void AfterLevelLoaded();
    /// Switches the object and its camera together.
    void SetLoadingCameraVisibility(bool activate);
    /// Ends the two subscriptions.
    void Stop();
    bool listening() const { return _willChange.Connected() || _loaded.Connected(); }

    void Start() override;
    void OnDestroy() override;
    static void Register();

private:
    engine::Connection _willChange, _loaded;
};

/// Flushes the settings store to disk when the application is suspended or
/// quits, whatever scene is loaded (the application object and the splash
/// scene carry one), so an option changed just before is never lost.
class SettingsFlushOnSuspend : public engine::Component {
public:
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    static void Register();
};

/// Registers the out-of-play screens' components (the main menu, the
/// options screen, the splash, the loading camera, the credits).
void RegisterMenuScreens();
