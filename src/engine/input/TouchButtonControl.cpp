#include "engine/input/TouchButtonControl.hpp"

#include "engine/input/InputSystem.hpp"
#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"

namespace engine {

void TouchButtonControl::OnEnable() {
    system_ = InputSystem::Current();
    if (!system_) {
        Log::Warning("TouchButtonControl - [WARNING] - no input system: the touch button on " +
                     gameObject()->Path() + " does nothing");
        return;
    }
    button_ = &system_->Touch().AddButton(target, anchor, offset, size);
}

void TouchButtonControl::OnDisable() {
    if (system_ && button_ && InputSystem::Current() == system_) system_->Touch().RemoveButton(*button_);
    button_ = nullptr;
    system_ = nullptr;
}

void TouchButtonControl::SetAnchor(Vec2 a) {
    anchor = a;
    if (button_) button_->anchor = a;
}

void TouchButtonControl::SetOffset(Vec2 o) {
    offset = o;
    if (button_) button_->offset = o;
}

void TouchButtonControl::SetSize(Vec2 s) {
    size = s;
    if (button_) button_->size = s;
}

void RegisterInputComponents() {
    ComponentRegistry::Get()
        .Register<TouchButtonControl>("TouchButtonControl")
        .Custom("target", "control",
                [](TouchButtonControl& c, const Value& v, LoadContext&) -> Result<void> {
                    if (!v.IsString()) {
                        return Error{"", std::string("expected a control name, got ") + v.TypeName()};
                    }
                    auto ctl = ControlFromName(v.AsString());
                    if (!ctl) {
                        return Error{"", "unknown control \"" + v.AsString() + "\""};
                    }
                    c.target = *ctl;
                    return {};
                })
        .Field("anchor", &TouchButtonControl::anchor)
        .Field("offset", &TouchButtonControl::offset)
        .Field("size", &TouchButtonControl::size);
}

}  // namespace engine
