#pragma once
// The tween manager: one per Runtime (reached with TweenManager::Get()),
// advancing every tween once per frame in the routine phase, after the
// routine segments (order 20), and the fixed-update tweens once per fixed
// step (FixedStep phase).
//
// Tweens are created through the functions of Tweens.hpp. Each frame a
// tween advances by the frame's scaled time, or by the real frame time when
// it was set to real time (so it runs while the time scale is 0). A tween
// created before the pass (in Update, say) advances in that frame's pass; one
// created during the pass (an OnComplete starting the next) from the next.
//
// Destroyed targets: a tween whose watched object has been torn down ends
// silently, without touching its setter and without OnComplete.
//
// Callbacks (getters, setters, OnComplete) may create, kill, pause or
// complete tweens, including their own: records are only recycled after the
// pass. Records are pooled; advancing allocates nothing. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/Tween.hpp"

namespace engine {

class Runtime;
class Clock;

class TweenManager {
public:
    static TweenManager& Get();
    static TweenManager* Current();

    explicit TweenManager(Runtime& runtime);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    /// Ease of tweens that are not given one (the common default, out-quad).
    Ease defaultEase = Ease::OutQuad;

    /// Kills every tween of `target`; with `complete` they jump to their end
    /// and call OnComplete first. Answers how many.
    int Kill(const TweenTarget& target, bool complete = false);
    int KillAll(bool complete = false);
    int Pause(const TweenTarget& target);
    int Play(const TweenTarget& target);
    int TogglePause(const TweenTarget& target);
    bool IsTweening(const TweenTarget& target) const;
    /// Number of active tweens.
    int activeCount() const;
    /// The state the shakes without a seed of their own draw theirs from: a
    /// replay goes on from the state the recorded run had.
    uint32_t SeedState() const { return _seedState; }
    void SetSeedState(uint32_t s) { _seedState = s; }

    // ---- Creation (used by Tweens.hpp) ----------------------------------------
    enum class ValueKind : uint8_t { Float, Vec2, Vec3, Color, Shake, Call, Sequence };
    struct Accessors {
        std::function<float()> getF;
        std::function<void(float)> setF;
        std::function<engine::Vec2()> getV2;
        std::function<void(engine::Vec2)> setV2;
        std::function<engine::Vec3()> getV3;
        std::function<void(engine::Vec3)> setV3;
        std::function<engine::Color()> getC;
        std::function<void(engine::Color)> setC;
    };
    /// A tween of `kind` toward `end` (channels x y z w / r g b a; `mask`
    /// bit i drives channel i, others keep the target's current value).
    Tween Create(ValueKind kind, Accessors acc, const float end[4], float duration, uint8_t mask, bool blendable,
                 TweenTarget target);
    Tween CreateShake(std::function<engine::Vec3()> get, std::function<void(engine::Vec3)> set,
                      const ShakeSettings& settings, TweenTarget target);
    Tween CreateCall(float delay, std::function<void()> fn);
    Sequence CreateSequence();
    enum class SequencePlace : uint8_t { Append, Join, Insert };
    /// Adds `child` (or, when `call` is set, a call) to the sequence `seq`.
    /// Refused once the sequence has started or when `child` is not a fresh
    /// top-level tween.
    bool AddToSequence(const Tween& seq, const Tween* child, std::function<void()> call, SequencePlace place,
                       float at);
    bool ExtendSequence(const Tween& seq, float seconds);

private:
    friend class Tween;
    struct Record;
    struct Ref {
        uint32_t index;
        uint32_t generation;
    };

    Record* Find(const Tween& t) const;
    Tween Allocate(Record*& out);
    void RunPass(TweenUpdate update);
    void Advance(Record& r, float dt);
    void AdvanceSequence(Record& r);
    static double TotalOf(const Record& r);
    void Render(Record& r, bool atEnd, bool ignoreDelay);
    void CaptureStart(Record& r);
    void ApplyValue(Record& r, const float value[4]);
    void ApplyShake(Record& r, float progress);
    void ReadValue(Record& r, float out[4]);
    bool TargetGone(const Record& r) const;
    void Finish(Record& r, bool callComplete);
    void Compact();
    /// Kills every top-level tween whose record `match` accepts.
    template <class Match>
    int KillWhere(bool complete, Match match);
    bool IsComplete(const Record& r) const;

    Runtime& _runtime;
    Clock& _clock;
    uint32_t _serial;
    std::vector<std::unique_ptr<Record>> _records;
    std::vector<uint32_t> _free;
    std::vector<Ref> _order;  // active tweens in creation order (stale refs until compaction)
    std::vector<uint32_t> _pendingFree;
    int _passing = 0;
    uint32_t _seedState = 0x9E3779B9u;
    bool _dying = false;
};

}  // namespace engine
