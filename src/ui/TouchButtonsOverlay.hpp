#pragma once
// The on-screen player buttons of touch builds, placed with the in-play
// screens (the common scene). Each of `buttons` is one on-screen button (left
// and right) and joins the application's touch overlay, which the pause
// screen hides and the in-game reset shows again; a gamepad in use hides it
// too. Desktop builds show none: the buttons stay under their inactive
// holder and never reach the input system.
//
// Every button comes in two variants, as the player's bindings expect: the
// shoulder one drives the bumper its direction is always bound to, the thumb
// one the d-pad left / face button 2 that only the thumb-control setting
// binds. The live variant follows the setting, also when it changes in play.
//
// The variants' HapticButtons get a press as a finger comes onto the button
// (down or sliding in) and a release as the last one leaves it.

#include <vector>

#include "engine/object/Component.hpp"

class TouchButtonsOverlay : public engine::Component {
public:
    /// The holder of the buttons (authored inactive), shown in touch builds.
    engine::Handle<engine::GameObject> holder;
    /// The buttons the overlay shows and hides.
    std::vector<engine::Handle<engine::GameObject>> buttons;
    /// One variant of each button per setting, in the order of `buttons`.
    std::vector<engine::Handle<engine::GameObject>> shoulderVariants;
    std::vector<engine::Handle<engine::GameObject>> thumbVariants;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// True while the thumb variants are live.
    bool ThumbVariant() const { return _thumb; }

    static void Register();

private:
    void ChooseVariant(bool thumb);
    bool _live = false;
    bool _thumb = false;
    std::vector<bool> _held;  ///< per variant, shoulder ones first: held at the last look
};
