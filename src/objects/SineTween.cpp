/*
 * Computes both ends of the travel once, in Awake, and then hands the motion to the tweening
 * library. DoTween starts from wherever the object stands, so GotoStartingPos has to come first
 * for the full travel, as the respawn handler does.
 */
#include "objects/SineTween.hpp"

#include <cstring>

#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/tween/Tweens.hpp"
#include "player/PlayerController.hpp"

namespace {
// Matches the exact spelling, case included, and leaves out untouched when it returns false.
bool ParseLoopType(const std::string& s, engine::LoopType& out) {
    if (s == "Restart")
        out = engine::LoopType::Restart;
    else if (s == "Yoyo")
        out = engine::LoopType::Yoyo;
    else if (s == "Incremental")
        out = engine::LoopType::Incremental;
    else
        return false;
    return true;
}
}  // namespace

void SineTween::Register() {
    engine::ComponentRegistry::Get()
        .Register<SineTween>("SineTween")
        .Field("period", &SineTween::period)
        .Field("magnitude", &SineTween::magnitude)
        .Field("direction", &SineTween::direction)
        .Custom("easeType", "Ease",
                [](SineTween& t, const engine::Value& v, engine::LoadContext&) -> engine::Result<void> {
                    if (v.IsString() && engine::ParseEase(v.AsString().c_str(), t.easeType)) return {};
                    return engine::Error{"", "expected the name of an ease (\"InOutSine\", \"Linear\", ...)"};
                })
        .Custom("loopType", "LoopType",
                [](SineTween& t, const engine::Value& v, engine::LoadContext&) -> engine::Result<void> {
                    if (v.IsString() && ParseLoopType(v.AsString(), t.loopType)) return {};
                    return engine::Error{"", "expected \"Restart\", \"Yoyo\" or \"Incremental\""};
                });
}

void SineTween::Awake() {
    const engine::Vec3 p = transform().position();
    // With position x 10, direction (1, 0, 0) and magnitude 2, maxPos is at x 12 and initialPos at
    // x 8. The direction is not normalized, so its length scales the travel too. Later changes to
    // these fields do not move the ends.
    maxPos = p + direction * magnitude;
    initialPos = p - direction * magnitude;
    _respawn = PlayerController::OnPlayerRespawn.Connect([this] {
        if (!_started) return;
        GotoStartingPos();
        DoTween();
    });
}

void SineTween::OnDestroy() { _respawn.Disconnect(); }

void SineTween::DoTween() {
    _started = true;
    // The object covers the whole way to maxPos in one period, so the speed follows from the
    // distance.
    engine::tween::MoveTo(transform(), maxPos, period)
        .SetEase(easeType)
        .SetLoops(-1, loopType)
        .SetUpdate(engine::TweenUpdate::Fixed);
}

void SineTween::GotoStartingPos() {
    // Killed before the position is set, or the running tween would move the object away again.
    engine::tween::Kill(transform(), false);
    transform().SetPosition(initialPos);
}

void SineTween::Toggle() { engine::tween::TogglePause(transform()); }
