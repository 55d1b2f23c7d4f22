#pragma once
// An element with a variant for China: the China variant is switched off
// at creation; the default one is left as authored.

#include "engine/object/Component.hpp"
#include "engine/object/GameObject.hpp"

class LocalizedItem : public engine::Component {
public:
    engine::Handle<engine::GameObject> DefaultItem;
    engine::Handle<engine::GameObject> ChinaItem;

    void Awake() override {
        if (engine::GameObject* c = ChinaItem.Get()) c->SetActive(false);
    }
    static void Register();
};
