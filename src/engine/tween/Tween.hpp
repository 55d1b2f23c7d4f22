#pragma once
// A running tween, seen through a handle.
//
//     tween::MoveTo(transform(), endPos, 1.3f).SetEase(Ease::OutQuart).OnComplete([this] { StartClose(); });
//     tween::ColorTo(getColor, setColor, Color::Clear(), 0.1f).SetLoops(6, LoopType::Yoyo).SetTarget(sprite);
//
// (The functions that create tweens are in Tweens.hpp.)
//
// Tweens are pooled records in the TweenManager; a Tween handle names one
// record and the generation of its use, so it reads as inactive once the
// tween completes or is killed, even after the record has been reused.
// Settings (ease, loops, delay, update) are meant to be given right after
// creation, before the first advance; changing them later takes effect from
// the next advance.
//
// Time of one tween: delay, then `loops` legs of `duration` each (loops -1 =
// endless). The start value of an absolute tween is read from its getter when
// the delay is over (unless From gave one); a relative tween's end is that
// start plus the given amount. Blendable tweens apply only their own change
// since the last advance, so several of them on one target add up, and other
// motion of the target is kept.

#include <cstdint>
#include <functional>

#include "engine/math/Vector.hpp"
#include "engine/object/Object.hpp"
#include "engine/tween/Ease.hpp"

namespace engine {

class Transform;
class TweenManager;

enum class LoopType : uint8_t {
    Restart,      ///< each leg starts again from the start value
    Yoyo,         ///< legs go back and forth (the backward leg is the forward one reversed)
    Incremental,  ///< each leg continues from where the last ended
};

enum class TweenUpdate : uint8_t {
    Normal,  ///< once per frame, in the routine phase after the routines
    Fixed,   ///< once per fixed step, by the fixed step
};

/// What Kill, Pause and IsTweening look tweens up by: a pointer key (the
/// transform, sprite or any object a tween drives) and/or the scene object
/// whose destruction ends the tween silently.
struct TweenTarget {
    const void* key = nullptr;
    ObjectId watch;

    TweenTarget() = default;
    TweenTarget(const void* k) : key(k) {}  // NOLINT: any pointer is a key
    TweenTarget(const Object* o) : key(o), watch(o ? o->GetInstanceID() : ObjectId{}) {}  // NOLINT
    TweenTarget(ObjectId id) : watch(id) {}  // NOLINT
    template <class T>
    TweenTarget(const Handle<T>& h) : TweenTarget(static_cast<const Object*>(h.Get())) {}  // NOLINT
    /// A transform: its own address as the key, its object as the watch.
    static TweenTarget Of(const Transform& t);

    /// True when `other` names this target (by key when both have one,
    /// otherwise by watched object).
    bool Matches(const TweenTarget& query) const {
        if (query.key) return key == query.key;
        return query.watch && watch == query.watch;
    }
};

/// Settings of a position shake.
struct ShakeSettings {
    float duration = 0.5f;
    /// Largest offset on each axis, in world units; an axis with 0 does not
    /// shake (the default shakes x and y, as a 2D camera does).
    Vec3 strength{1.f, 1.f, 0.f};
    /// Oscillations per second.
    float vibrato = 10.f;
    /// Spread of each new direction around the reversal, in degrees (0 to
    /// 180): 0 shakes along one line, 90 in a wide fan.
    float randomness = 90.f;
    /// Offsets shrink linearly to 0 over the shake (otherwise they keep full
    /// strength until the last return to rest).
    bool fadeOut = true;
    /// Same seed, same shake. 0 takes the next seed of the manager's own
    /// sequence (itself fixed, so runs repeat).
    uint32_t seed = 0;
};

class Tween {
public:
    Tween() = default;

    bool IsActive() const;    ///< not completed and not killed
    bool IsPlaying() const;   ///< active and not paused
    float Elapsed() const;    ///< seconds since it started, delay included
    int CompletedLoops() const;

    Tween& SetEase(Ease ease, float param = kEaseDefaultParam);
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetDelay(float seconds);
    /// `realTime`: advance on real time (ignores the time scale).
    Tween& SetUpdate(bool realTime);
    Tween& SetUpdate(TweenUpdate update, bool realTime = false);
    /// The end value is an amount added to the start value.
    Tween& SetRelative(bool relative = true);
    Tween& SetTarget(TweenTarget target);
    /// Called once when the last loop ends (not when killed, not when the
    /// watched object was destroyed).
    Tween& OnComplete(std::function<void()> fn);
    Tween& From(float start);
    Tween& From(Vec2 start);
    Tween& From(Vec3 start);
    Tween& From(engine::Color start);

    void Pause();
    void Play();
    void TogglePause();
    /// Back to its start value and the beginning of its delay.
    void Restart();
    /// Jumps to the end (the end of the last loop; for endless loops, the
    /// end value) and completes, calling OnComplete.
    void Complete();
    /// Ends it; with `complete`, jumps to the end and calls OnComplete first.
    void Kill(bool complete = false);

    bool operator==(const Tween&) const = default;

private:
    friend class TweenManager;
    friend class Sequence;
    Tween(uint32_t index, uint32_t generation, uint32_t manager)
        : _index(index), _generation(generation), _manager(manager) {}
    uint32_t _index = 0;
    uint32_t _generation = 0;
    uint32_t _manager = 0;
};

/// Tweens, waits and calls played one after another (or side by side) as
/// one tween. Build it right after creating it, before its first advance:
///
///     Sequence s = tween::NewSequence();
///     s.AppendInterval(2.f).Append(tween::ColorTo(get, set, Color::White(), 2.f))
///      .Append(tween::ColorTo(get, set, Color::Clear(), 2.f)).AppendCallback(done);
///
/// A tween added to a sequence is driven by it (by the sequence's clock and
/// update settings, no longer by its own) and ends with it; its own delay,
/// loops, ease and OnComplete still apply inside its slot. Killing the
/// sequence kills what it holds; a member whose watched object is destroyed
/// is skipped silently while the rest plays on. Sequences do not loop.
class Sequence {
public:
    Sequence() = default;

    /// Adds `t` after everything added so far.
    Sequence& Append(Tween t);
    /// Adds `t` to start with the item added last.
    Sequence& Join(Tween t);
    /// Adds `t` starting `atSeconds` after the sequence starts.
    Sequence& Insert(float atSeconds, Tween t);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);

    /// The sequence as a tween: SetDelay, SetUpdate, OnComplete, Kill...
    Tween& tween() { return _tween; }
    const Tween& tween() const { return _tween; }
    bool IsActive() const { return _tween.IsActive(); }

private:
    friend class TweenManager;
    explicit Sequence(Tween t) : _tween(t) {}
    Tween _tween;
};

}  // namespace engine
