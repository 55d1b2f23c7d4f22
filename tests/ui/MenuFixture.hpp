#pragma once
// The game frame with the application's general actions, a canvas and
// helpers that build menus of button, slider and carousel items and press
// keys and pad controls for one frame.

#include <vector>

#include "../core_frame/FrameFixture.hpp"
#include "core/frame/ApplicationManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiSystem.hpp"
#include "ui/UiMenuHandler.hpp"

class MenuFixture : public FrameFixture {
protected:
    MenuFixture() {
        RegisterMenuWidgets();
        engine::ui::UiSystem::Get().Reset();
        app = engine::GameObject::Create("Application")->AddComponent<ApplicationManager>();
        canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<engine::ui::RectTransform>();
        canvas->AddComponent<engine::ui::Canvas>();
        UiMenuHandler::ResetLastButtonPress();
        pad = input.AttachDevice(
            std::make_unique<engine::InputDevice>(engine::InputDeviceKind::Gamepad, "Test pad", "guid-test"));
        rt.RunFrame();
    }
    ~MenuFixture() override { engine::ui::UiSystem::Get().Reset(); }

    engine::ui::RectTransform* Element(engine::GameObject* parent, const std::string& name) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform().SetParent(&parent->transform(), false);
        return go->AddComponent<engine::ui::RectTransform>();
    }
    /// An item with an arrow child and a button that counts its presses.
    UiMenuItem* ButtonItem(const std::string& name, int* presses) {
        engine::ui::RectTransform* rt = Element(canvas, name);
        rt->gameObject()->AddComponent<engine::ui::Image>();
        auto* b = rt->gameObject()->AddComponent<engine::ui::Button>();
        if (presses) b->onClick.Add([presses] { ++*presses; });
        auto* item = rt->gameObject()->AddComponent<UiMenuItem>();
        item->Button = b;
        item->ArrowRefPos = Element(rt->gameObject(), name + " arrow");
        item->ArrowRefPos->gameObject()->SetActive(false);
        return item;
    }
    UiMenuItem* SliderItem(const std::string& name, float value) {
        engine::ui::RectTransform* rt = Element(canvas, name);
        rt->gameObject()->AddComponent<engine::ui::Image>();
        auto* s = rt->gameObject()->AddComponent<engine::ui::Slider>();
        s->SetValueWithoutNotify(value);
        auto* item = rt->gameObject()->AddComponent<UiMenuItem>();
        item->Slider = s;
        return item;
    }
    /// Lets the shared 0.1 s input delay pass.
    void Idle(int frames = 8) {
        for (int i = 0; i < frames; ++i) rt.RunFrame();
    }
    /// One frame with `key` pressed, the handler reading it, then the release.
    void PressKey(UiMenuHandler& h, engine::Key key) {
        input.QueueKey(key, true);
        rt.RunFrame();
        h.HandleInput();
        input.QueueKey(key, false);
        rt.RunFrame();
    }
    void PressPad(UiMenuHandler& h, std::initializer_list<std::pair<engine::InputControlType, float>> controls) {
        for (auto [c, v] : controls) input.QueueControl(pad, c, v);
        rt.RunFrame();
        h.HandleInput();
        for (auto [c, v] : controls) input.QueueControl(pad, c, 0.f);
        rt.RunFrame();
    }

    ApplicationManager* app = nullptr;
    engine::GameObject* canvas = nullptr;
    int pad = 0;
};
