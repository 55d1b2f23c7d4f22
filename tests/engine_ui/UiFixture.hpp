#pragma once
// A runtime with a fresh UI system and a helper that builds element trees.

#include <gtest/gtest.h>

#include "engine/object/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/UiSystem.hpp"

namespace ui_test {

class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        engine::ui::UiSystem::Get().Reset();
        engine::ui::UiSystem::Get().SetScreenSize(1280, 720);
    }
    ~UiFixture() override { engine::ui::UiSystem::Get().Reset(); }

    engine::ui::Canvas* MakeCanvas(const char* name = "Canvas", int sortingOrder = 0) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->AddComponent<engine::ui::RectTransform>();
        engine::ui::Canvas* c = go->AddComponent<engine::ui::Canvas>();
        c->sortingOrder = sortingOrder;
        return c;
    }
    /// An element under `parent`, centred at `pos` with `size` (anchors at
    /// the parent's centre).
    engine::ui::RectTransform* Element(engine::Component* parent, const char* name, engine::Vec2 pos = {},
                                       engine::Vec2 size = {100.f, 100.f}) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform().SetParent(&parent->transform(), false);
        auto* rt = go->AddComponent<engine::ui::RectTransform>();
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return rt;
    }
    engine::Runtime rt{engine::RuntimeConfig{1.0 / 60.0}};
};

}  // namespace ui_test
