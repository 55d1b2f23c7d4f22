#pragma once
// An autosave point (tag "AutoSaveTrigger"): the player's touch saves the
// game; a disposable one goes away after its first use.

#include "engine/object/Component.hpp"

class AutoSaveTriggerScript : public engine::Component {
public:
    bool used = false;
    bool isDisposble = false;
    static void Register();
};
