#pragma once
// Gives a touch or mouse button a pressed look: its label moves down by
// SNAP while the button is held, with a press and a release sound.
//
// The label is the text of the last active child (the language panels keep
// one label per language, one of them active), else the first text among
// the children. It is looked up again at each press, so a press right after
// a change of language moves the label that is shown, from where that label
// stands. The release always puts the label back and clears `held`, even
// when the button stopped being interactable while held (its own click can
// switch it off).

#include <string>

#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Connection.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"

class TextSnapOnMouseDown : public engine::Component {
public:
    float SNAP = 2.f;
    engine::Vec2 normalPosition;
    engine::Vec2 snappedPosition;
    engine::Handle<engine::ui::Text> hudText;
    bool held = false;
    engine::Handle<engine::ui::Button> button;
    std::string buttonDownClip;
    std::string buttonUpClip;

    void Start() override;
    void PointerDown();
    void PointerUp();
    void PointerExit(bool primaryHeld);
    void PointerEnter(bool primaryHeld);

    static void Register();

private:
    /// Finds the label shown now; when it is another one than before, its
    /// positions are taken afresh.
    void FindLabel();
    engine::Connection _down, _up, _enter, _exit;
};
