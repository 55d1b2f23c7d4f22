#pragma once
// A back-and-forth move driven by the tweening library with an ease curve,
// used by a few fire tiles instead of a sine mover. Its creation position is
// the middle of the travel: it runs between initialPos (creation − direction
// × magnitude) and maxPos (creation + direction × magnitude), one leg every
// `period` seconds, advanced in the physics step. Not cullable.
//
// A fire-tile group's activation sends it to initialPos and starts it. After
// the player's respawn a started tween starts again from initialPos; one
// that was never started stays where it is.

#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Connection.hpp"
#include "engine/tween/Ease.hpp"
#include "engine/tween/Tween.hpp"

class SineTween : public engine::Component {
public:
    float period = 1.f;     ///< seconds of one leg
    float magnitude = 1.f;  ///< half the travel, units
    engine::Vec3 direction;
    engine::Ease easeType = engine::Ease::InOutSine;
    engine::LoopType loopType = engine::LoopType::Yoyo;
    engine::Vec3 maxPos, initialPos;

    virtual void DoTween();
    /// Kills its tweens without completing them; position = initialPos.
    virtual void GotoStartingPos();
    /// Pauses or resumes its tweens.
    void Toggle();
    bool started() const { return _started; }

    void Awake() override;
    void OnDestroy() override;
    static void Register();

private:
    bool _started = false;
    engine::Connection _respawn;
};
