#pragma once
// Placed in the bonus mode's level: once the level has loaded, the player
// character wears its naked look (PlayerController::SetNaked).
//
// It listens to LevelManager::OnLevelLoaded while enabled. The level script
// deactivates the layout at creation and the loader activates it again
// before the load is announced, so subscribing on enable (not at creation)
// catches the announcement whichever comes first.

#include "engine/object/Component.hpp"
#include "engine/object/Connection.hpp"

class MabelsDreamScript : public engine::Component {
public:
    void Setup();

    void OnEnable() override;
    void OnDisable() override;
    static void Register();

private:
    engine::Connection _levelLoaded;
};
