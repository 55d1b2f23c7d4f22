/*
 * Ties a scene component to one live button in the touch controls of the input system that is
 * current when it is enabled. Enabling adds the button from the authored fields and keeps a
 * pointer to it; disabling removes it and clears both pointers. In between, the setters write the
 * field and the button together, so the two stay equal and the next enable starts from the same
 * geometry.
 */
#include "engine/input/TouchButtonControl.hpp"

#include "engine/input/InputSystem.hpp"
#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"

namespace engine {

void TouchButtonControl::OnEnable() {
    _system = InputSystem::Current();
    if (!_system) {
        Log::Warning("TouchButtonControl - [WARNING] - no input system: the touch button on " +
                     gameObject()->Path() + " does nothing");
        return;
    }
    _button = &_system->Touch().AddButton(target, anchor, offset, size);
    _button->sprite = sprite;
}

void TouchButtonControl::OnDisable() {
    // The stored system is dereferenced only if it is still the current one, because it may have
    // been destroyed before this object.
    if (_system && _button && InputSystem::Current() == _system) _system->Touch().RemoveButton(*_button);
    _button = nullptr;
    _system = nullptr;
}

void TouchButtonControl::SetAnchor(Vec2 a) {
    anchor = a;
    if (_button) _button->anchor = a;
}

void TouchButtonControl::SetOffset(Vec2 o) {
    offset = o;
    if (_button) _button->offset = o;
}

void TouchButtonControl::SetSize(Vec2 s) {
    size = s;
    if (_button) _button->size = s;
}

void RegisterInputComponents() {
    ComponentRegistry::Get()
        .Register<TouchButtonControl>("TouchButtonControl")
        .Custom("target", "control",
                [](TouchButtonControl& c, const Value& v, LoadContext&) -> Result<void> {
                    // A control is authored by name, so it is converted here; on either error
                    // `c.target` keeps its previous value.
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
        .Field("size", &TouchButtonControl::size)
        .Field("sprite", &TouchButtonControl::sprite);
}

}  // namespace engine
