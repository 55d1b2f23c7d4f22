/*
 * Makes the autosave point available to content; isDisposble is authored, used is not.
 */
#include "objects/AutoSaveTriggerScript.hpp"

#include "engine/scene/Reflect.hpp"

void AutoSaveTriggerScript::Register() {
    engine::ComponentRegistry::Get()
        .Register<AutoSaveTriggerScript>("AutoSaveTriggerScript")
        .Field("isDisposble", &AutoSaveTriggerScript::isDisposble);
}
