#pragma once
// One per level scene: the level's authored object lists and music theme.
// At creation it keeps the level's content inert (every direct child of
// "Layout" deactivated) until the loader activates it, and starts the game
// itself when the level scene was opened directly.

#include <string>

#include "core/frame/LevelEntities.hpp"
#include "engine/object/Component.hpp"
#include "engine/scene/Reflect.hpp"

struct IntroLoopSoundData {
    std::string intro;  ///< clip name
    std::string loop;   ///< clip name
};

class LevelScript : public engine::Component {
public:
    engine::PrefabAsset applicationManagerPrefab;
    LevelEntities levelEntities;
    IntroLoopSoundData levelTheme;
    /// The level's polling cullers start when its start-up ends (off unless
    /// the map's LevelScript object sets it).
    bool StartCulling = false;

    void Awake() override;
    /// Registers the fields the frame knows (the theme and the application
    /// template); the level-entity lists are registered by the world folder,
    /// which knows their element types.
    static void Register();
};
