#pragma once
// The main menu's screen manager, on the "MainMenuCanvas" object of the
// main-menu scene. The menu screens are not built yet: until they are, the
// flash-and-fade before a game starts goes straight to its continuation.

#include <functional>

#include "engine/object/Component.hpp"

class MainMenuUiManager : public engine::Component {
public:
    /// Flashes white, fades to black, then runs `onComplete`.
    virtual void FlashWhiteAndFadeToBlack(std::function<void()> onComplete) {
        if (onComplete) onComplete();
    }
};
