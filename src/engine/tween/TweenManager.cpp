/*
 * Runs tweens from pooled records: a creation call takes a record from the free list or the heap,
 * and the runtime's passes add each step to its elapsed time, turn that into a leg and an eased
 * value, and hand the value to the setter. The start value is captured at the first render past
 * the delay. Handles hold only index, generation and manager serial and are looked up on each use,
 * so a stale one does nothing. A sequence sets its members' elapsed time itself, and the passes
 * skip them. Records end through Finish, and Compact puts them back on the free list once the
 * _passing counter is at zero.
 */
#include "engine/tween/TweenManager.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <exception>
#include <string>

#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/routine/RuntimeService.hpp"
#include "engine/runtime/Runtime.hpp"

namespace engine {

namespace {
// Starts at 1 because a default-constructed Tween carries manager 0 and must match no manager. A
// new manager takes a new serial, so handles kept from an earlier one are not mistaken for its own
// records.
uint32_t gNextSerial = 1;
// Slack for "the last loop is over": float frame times summed in double.
constexpr double kEndTolerance = 1e-6;

/// xorshift32: small, fast and the same on every machine.
uint32_t NextRandom(uint32_t& s) {
    // The state must not be 0: shifts and xors would keep it there for good. From state 1 the
    // first result is 270369.
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}
float RandomRange(uint32_t& s, float lo, float hi) {
    // The top 24 bits are kept because a float holds them exactly; divided by 2^24 they give a
    // fraction from 0 up to, but not including, 1.
    return lo + (hi - lo) * static_cast<float>(NextRandom(s) >> 8) * (1.f / 16777216.f);
}

// Callbacks run through here so that one that throws is logged and the rest of the pass goes on.
// It also protects the _passing counter, which is raised and lowered by hand: an exception leaving
// a pass would keep it above zero, and Compact would no longer run.
template <class F>
void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string("Tween ") + what + " failed: " + e.what());
    } catch (...) {
        Log::Error(std::string("Tween ") + what + " failed");
    }
}
}  // namespace

// Without a game object the watch stays empty; TargetGone is then false, and the tween runs until
// it completes or is killed.
TweenTarget TweenTarget::Of(const Transform& t) {
    TweenTarget target;
    target.key = &t;
    if (t.gameObject()) target.watch = t.gameObject()->GetInstanceID();
    return target;
}

// Each record sits behind its own unique_ptr, so its address holds while _records grows. The code
// relies on this when it keeps a Record& across callbacks that may create tweens.
struct TweenManager::Record {
    uint32_t index = 0;
    // Raised by Finish at each end of use and never 0, so 0 can stand for "no record" in handles
    // and sequence items.
    uint32_t generation = 1;
    bool active = false;
    bool paused = false;
    // Set when the start is captured. It stays set through Restart, so a relative end is added to
    // the start only once and a shake repeats the same path.
    bool started = false;
    bool blendable = false;
    bool relative = false;
    bool hasFrom = false;
    bool realTime = false;
    ValueKind kind = ValueKind::Float;
    // Bit i lets component i be written (x, y, z or r, g, b, a); the others keep what the getter
    // returns. A mask of 0x2 moves y alone.
    uint8_t mask = 0xF;
    TweenUpdate update = TweenUpdate::Normal;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    float easeParam = kEaseDefaultParam;
    float duration = 0.f;
    float delay = 0.f;
    int loops = 1;
    int completedLoops = 0;
    // Seconds including the delay. It is a double so that many small float steps add up with
    // little error.
    double elapsed = 0.0;
    float start[4] = {};
    float end[4] = {};
    // What this tween has contributed so far: the last value rendered when blendable, the last
    // offset for a shake. The next change is measured from it.
    float last[4] = {};
    Accessors acc;
    std::function<void()> onComplete;
    TweenTarget target;
    ShakeSettings shake;
    std::vector<Vec3> points;  // shake path: rest, offsets..., rest
    // Sequence membership: the sequence that drives this record.
    uint32_t parent = kNoParent;
    uint32_t parentGeneration = 0;
    // A sequence's items.
    struct Item {
        // Seconds from the end of the sequence's own delay.
        double at;
        uint32_t child;
        uint32_t childGeneration;
        std::function<void()> call;
        bool fired;
    };
    std::vector<Item> items;
    // The end of the item that finishes last, without the sequence's delay; Append places the next
    // item here.
    double seqDuration = 0.0;
    // Where the item added last begins, which is where Join places the next one.
    double lastStart = 0.0;
    static constexpr uint32_t kNoParent = 0xffffffffu;
};

// ---- Service --------------------------------------------------------------------

TweenManager& TweenManager::Get() {
    Runtime* rt = Runtime::Current();
    assert(rt && "tweens need a running Runtime");
    return RuntimeService<TweenManager>::Get(*rt);
}

// The handles use this one: with no manager they find no record, and their calls do nothing.
TweenManager* TweenManager::Current() { return RuntimeService<TweenManager>::Find(Runtime::Current()); }

TweenManager::TweenManager(Runtime& runtime) : _runtime(runtime), _clock(runtime.clock()), _serial(gNextSerial++) {
    // Records made ahead, so a game's first fades, pop-ups and bubble jumps
    // in a level take them from the free list instead of the heap.
    constexpr uint32_t kWarmRecords = 64;
    _records.reserve(kWarmRecords * 4);
    _free.reserve(kWarmRecords * 4);
    _order.reserve(kWarmRecords * 4);
    _pendingFree.reserve(kWarmRecords * 4);
    for (uint32_t i = 0; i < kWarmRecords; ++i) {
        _records.push_back(std::make_unique<Record>());
        _records.back()->index = i;
        _records.back()->items.reserve(8);    // a sequence's steps
        _records.back()->points.reserve(128);  // a shake's swings (the dream's end: 4 s at 20 a second)
    }
    for (uint32_t i = kWarmRecords; i-- > 0;) _free.push_back(i);  // the lowest index first
    // The hooks hold a bare `this`, so the manager must stay at one address and outlive their last
    // call.
    _runtime.AddHook(Phase::Routines, 20, [this] { RunPass(TweenUpdate::Normal); });
    _runtime.AddHook(Phase::FixedStep, 0, [this] { RunPass(TweenUpdate::Fixed); });
}

TweenManager::~TweenManager() {
    _dying = true;
    _order.clear();
    _records.clear();
}

// ---- Records ----------------------------------------------------------------------

Tween TweenManager::Allocate(Record*& out) {
    uint32_t idx;
    // Resets what a former use may have left, except what is handled elsewhere: the creating
    // method sets the kind, Compact has emptied the accessors, and Finish has emptied onComplete.
    // A new field in Record needs its reset in one of these places. points and items are cleared,
    // not replaced, to keep their capacity.
    if (!_free.empty()) {
        idx = _free.back();
        _free.pop_back();
    } else {
        _records.push_back(std::make_unique<Record>());
        idx = static_cast<uint32_t>(_records.size() - 1);
        _records.back()->index = idx;
    }
    Record& r = *_records[idx];
    r.active = true;
    r.paused = r.started = r.blendable = r.relative = r.hasFrom = r.realTime = false;
    r.mask = 0xF;
    r.update = TweenUpdate::Normal;
    r.loopType = LoopType::Restart;
    r.ease = defaultEase;
    r.easeParam = kEaseDefaultParam;
    r.duration = r.delay = 0.f;
    r.loops = 1;
    r.completedLoops = 0;
    r.elapsed = 0.0;
    for (int i = 0; i < 4; ++i) r.start[i] = r.end[i] = r.last[i] = 0.f;
    r.target = {};
    r.points.clear();
    r.parent = Record::kNoParent;
    r.items.clear();
    r.seqDuration = r.lastStart = 0.0;
    _order.push_back({idx, r.generation});
    out = &r;
    return Tween(idx, r.generation, _serial);
}

TweenManager::Record* TweenManager::Find(const Tween& t) const {
    // The serial is compared before the index, since an index from another manager could be in
    // range here and name an unrelated record.
    if (t._manager != _serial || t._index >= _records.size()) return nullptr;
    Record* r = _records[t._index].get();
    return (r->active && r->generation == t._generation) ? r : nullptr;
}

Tween TweenManager::Create(ValueKind kind, Accessors acc, const float end[4], float duration, uint8_t mask,
                           bool blendable, TweenTarget target) {
    Record* r = nullptr;
    Tween t = Allocate(r);
    r->kind = kind;
    r->acc = std::move(acc);
    for (int i = 0; i < 4; ++i) r->end[i] = end[i];
    r->duration = duration;
    r->mask = mask;
    r->blendable = blendable;
    r->target = target;
    return t;
}

Tween TweenManager::CreateShake(std::function<Vec3()> get, std::function<void(Vec3)> set,
                                const ShakeSettings& settings, TweenTarget target) {
    Record* r = nullptr;
    Tween t = Allocate(r);
    r->kind = ValueKind::Shake;
    r->acc.getV3 = std::move(get);
    r->acc.setV3 = std::move(set);
    r->duration = settings.duration;
    r->shake = settings;
    r->ease = Ease::Linear;  // the path itself carries the motion
    r->blendable = true;
    r->target = target;
    return t;
}

Sequence TweenManager::CreateSequence() {
    Record* r = nullptr;
    Tween t = Allocate(r);
    r->kind = ValueKind::Sequence;
    r->ease = Ease::Linear;
    return Sequence(t);
}

bool TweenManager::AddToSequence(const Tween& seq, const Tween* child, std::function<void()> call,
                                 SequencePlace place, float at) {
    Record* s = Find(seq);
    // A refused tween is left as it was, without a parent, so it goes on playing on its own.
    if (!s || s->kind != ValueKind::Sequence || s->started) {
        Log::Warning("Tween sequence: cannot add to a sequence that is gone or already playing");
        return false;
    }
    // Child 0 with generation 0 matches no record, so an item added with an empty callback is
    // passed over when the sequence plays.
    Record::Item item{0.0, 0, 0, std::move(call), false};
    double length = 0.0;
    if (child) {
        Record* c = Find(*child);
        // A started tween has already captured its start on its own clock, and one with a parent
        // would be driven by two clocks.
        if (!c || c == s || c->parent != Record::kNoParent || c->started) {
            Log::Warning("Tween sequence: only a fresh tween of its own can join a sequence");
            return false;
        }
        c->parent = s->index;
        c->parentGeneration = s->generation;
        item.child = c->index;
        item.childGeneration = c->generation;
        // The length is taken now, so give the child its delay and loops before adding it; setting
        // them later does not move the items behind it. An endless child makes the length
        // infinite.
        length = TotalOf(*c);
    }
    switch (place) {
        // Append of 2 s lands at 0, an interval of 1 s extends the length to 3, Append of 0.5 s
        // lands at 3 (length 3.5), and Join of 2 s also lands at 3 (length 5).
        case SequencePlace::Append: item.at = s->seqDuration; break;
        case SequencePlace::Join: item.at = s->lastStart; break;
        case SequencePlace::Insert: item.at = at < 0.f ? 0.0 : static_cast<double>(at); break;
    }
    s->lastStart = item.at;
    s->seqDuration = std::max(s->seqDuration, item.at + length);
    s->items.push_back(std::move(item));
    return true;
}

bool TweenManager::ExtendSequence(const Tween& seq, float seconds) {
    Record* s = Find(seq);
    if (!s || s->kind != ValueKind::Sequence || s->started) return false;
    // The interval counts as the last item, so a Join after it starts together with the interval,
    // not after it.
    s->lastStart = s->seqDuration;
    s->seqDuration += seconds > 0.f ? seconds : 0.f;
    return true;
}

// Places every item by the sequence's clock. Items are visited in the order they were added, not
// by time, so when one long step reaches several, an item inserted early in time but added last
// still runs last.
void TweenManager::AdvanceSequence(Record& r) {
    const double t = r.elapsed - r.delay;
    if (t < 0.0) return;
    r.started = true;
    const uint32_t gen = r.generation;
    // Items are only added before the sequence starts, so indices hold; the
    // vector is not touched while callbacks run.
    for (size_t i = 0; i < r.items.size(); ++i) {
        Record::Item& it = r.items[i];
        const double local = t - it.at;
        if (local < -kEndTolerance) continue;
        if (it.call) {
            if (it.fired) continue;
            // Marked before the call, so a callback that completes its own sequence, and so comes
            // through here again, is not run twice.
            it.fired = true;
            Guarded("sequence callback", it.call);
        } else {
            if (it.child >= _records.size()) continue;
            Record& c = *_records[it.child];
            // A member that has finished no longer matches its generation. This keeps it from
            // writing its end value over the members that follow it on the same target.
            if (!c.active || c.generation != it.childGeneration) continue;
            if (TargetGone(c)) {
                Finish(c, false);
                continue;
            }
            // The sequence's clock runs on while a member is paused; after Play the member jumps
            // to where that clock stands.
            if (c.paused) continue;
            const double total = TotalOf(c);
            // Set from the clock instead of summed, so members do not drift. It includes the
            // member's own delay, as TotalOf does. A step past the end is cut to the total: at 2.4
            // s local time, a 2 s member is rendered at 2 s and finished.
            c.elapsed = local < total ? (local < 0.0 ? 0.0 : local) : total;
            const bool done = local >= total - kEndTolerance;
            const uint32_t cgen = c.generation;
            Render(c, done, false);
            if (done && c.active && c.generation == cgen) Finish(c, true);
        }
        if (!r.active || r.generation != gen) return;  // a callback ended the sequence
    }
}

// A wait is a record with no value: it is complete once elapsed reaches the delay, and Finish then
// calls `fn` as its OnComplete. Even a delay of 0 waits for the next pass, and killing the tween
// without completing it drops the call.
Tween TweenManager::CreateCall(float delay, std::function<void()> fn) {
    Record* r = nullptr;
    Tween t = Allocate(r);
    r->kind = ValueKind::Call;
    r->delay = delay;
    r->duration = 0.f;
    r->onComplete = std::move(fn);
    return t;
}

// Must run only with _passing at 0, since passes walk _order by index and hold references to
// records. Live entries keep their order, so tweens go on advancing in the order they were
// created.
void TweenManager::Compact() {
    size_t w = 0;
    for (size_t i = 0; i < _order.size(); ++i) {
        Ref ref = _order[i];
        const Record& r = *_records[ref.index];
        if (r.active && r.generation == ref.generation) _order[w++] = ref;
    }
    _order.resize(w);
    for (uint32_t idx : _pendingFree) {
        Record& r = *_records[idx];
        // Drop what the finished tween captured; the record waits for reuse.
        r.acc = Accessors{};
        r.onComplete = nullptr;
        r.items.clear();
        _free.push_back(idx);
    }
    _pendingFree.clear();
}

// ---- Advancing --------------------------------------------------------------------

bool TweenManager::TargetGone(const Record& r) const { return r.target.watch && !Object::Resolve(r.target.watch); }

// Delay included: a delay of 0.5 with 3 loops of 2 s gives 6.5. Endless loops give infinity, which
// elapsed never reaches. A sequence takes its length from its items and ignores the loop count.
double TweenManager::TotalOf(const Record& r) {
    if (r.kind == ValueKind::Sequence) return static_cast<double>(r.delay) + r.seqDuration;
    if (r.loops < 0) return HUGE_VAL;
    return static_cast<double>(r.delay) + static_cast<double>(r.duration) * r.loops;
}

bool TweenManager::IsComplete(const Record& r) const { return r.elapsed >= TotalOf(r) - kEndTolerance; }

// The counter is a depth, not a flag: callbacks may complete or kill other tweens from inside a
// pass, and only the outermost level may recycle.
void TweenManager::RunPass(TweenUpdate update) {
    ++_passing;
    // Fixed before the loop, so a tween created by a callback gets its first step in the next
    // pass, not in the one that created it.
    const size_t n = _order.size();
    for (size_t i = 0; i < n; ++i) {
        // Copied, not referenced: a callback that creates a tween appends to _order and may move
        // its storage.
        Ref ref = _order[i];
        Record& r = *_records[ref.index];
        if (!r.active || r.generation != ref.generation || r.update != update || r.paused) continue;
        if (r.parent != Record::kNoParent) continue;  // its sequence drives it
        // Fixed tweens take the fixed step even when realTime is set.
        float dt = update == TweenUpdate::Fixed ? _clock.fixedDeltaTime
                                                : (r.realTime ? _clock.unscaledDeltaTime : _clock.deltaTime);
        Advance(r, dt);
    }
    if (--_passing == 0) Compact();
}

void TweenManager::Advance(Record& r, float dt) {
    // Checked before any getter or setter runs, since these may have captured the destroyed
    // object.
    if (TargetGone(r)) {
        Finish(r, false);
        return;
    }
    r.elapsed += dt;
    bool done = IsComplete(r);
    uint32_t gen = r.generation;
    if (r.kind == ValueKind::Sequence)
        AdvanceSequence(r);
    else
        Render(r, done, false);
    // Without the generation check, a tween that its setter has already ended would be finished a
    // second time.
    if (!r.active || r.generation != gen) return;  // a setter killed or completed it
    if (done) Finish(r, true);
}

// Runs once per use of the record, at the first render past the delay, so a tween waiting in a
// sequence starts from what the items before it left behind.
void TweenManager::CaptureStart(Record& r) {
    r.started = true;
    if (r.kind == ValueKind::Call) return;
    if (r.kind == ValueKind::Shake) {
        const ShakeSettings& s = r.shake;
        // The seed is drawn at the start of the shake, not at its creation, so the manager's
        // sequence follows the order in which shakes start. The lowest bit is forced to 1 because
        // the generator cannot leave 0.
        uint32_t seed = s.seed ? s.seed : (NextRandom(_seedState) | 1u);
        // A vibrato of 10 over 0.5 s gives 5 offsets; with rest at both ends that is 7 points and
        // 6 segments. At least 2 offsets are made, so even a very short shake swings to both
        // sides.
        int count = static_cast<int>(std::lround(s.vibrato * s.duration));
        if (count < 2) count = 2;
        r.points.clear();
        r.points.reserve(static_cast<size_t>(count) + 2);
        r.points.push_back(Vec3{});
        // The order and number of random draws from here on belong to what a seed means: adding or
        // moving one changes every shake made with a fixed seed.
        float angle = RandomRange(seed, 0.f, 360.f);
        float spread = s.randomness < 0.f ? 0.f : (s.randomness > 180.f ? 180.f : s.randomness);
        // With one planar axis the direction has nothing to turn in: the
        // offset swings from side to side and the randomness shortens some
        // swings (by up to half at 180 degrees) instead.
        const bool single = (s.strength.x != 0.f) != (s.strength.y != 0.f);
        for (int i = 0; i < count; ++i) {
            // Turns by half a circle plus or minus the spread, so each offset lies roughly
            // opposite the one before; with a spread of 0 it is exactly opposite.
            if (i > 0) angle += 180.f + RandomRange(seed, -spread, spread);
            // With 5 offsets the factors are 1, 0.8, 0.6, 0.4 and 0.2, and the closing rest point
            // makes the final 0.
            float fade = s.fadeOut ? static_cast<float>(count - i) / static_cast<float>(count) : 1.f;
            float z = s.strength.z != 0.f ? RandomRange(seed, -1.f, 1.f) * s.strength.z * fade : 0.f;
            if (single) {
                float side = (i % 2 == 0) ? 1.f : -1.f;
                // At the default spread of 90 the random factor lies between 0.75 and 1, so a
                // swing loses at most a quarter of its length.
                float swing = side * fade * (1.f - 0.5f * (spread / 180.f) * RandomRange(seed, 0.f, 1.f));
                r.points.push_back(Vec3{swing * s.strength.x, swing * s.strength.y, z});
            } else {
                float a = angle * math::kDeg2Rad;
                r.points.push_back(Vec3{std::cos(a) * s.strength.x * fade, std::sin(a) * s.strength.y * fade, z});
            }
        }
        r.points.push_back(Vec3{});
        r.last[0] = r.last[1] = r.last[2] = 0.f;
        return;
    }
    float current[4];
    ReadValue(r, current);
    // The getter is read even when From gave the start, because a blendable tween still needs the
    // current value below.
    if (!r.hasFrom)
        for (int i = 0; i < 4; ++i) r.start[i] = current[i];
    // From here on `end` is absolute, and Render treats relative and absolute tweens alike.
    if (r.relative)
        for (int i = 0; i < 4; ++i) r.end[i] += r.start[i];
    // A blendable tween with From measures its first change from the current value, so its first
    // render moves the target to the given start. With a current value of 3 and From(5), that
    // change is 2.
    for (int i = 0; i < 4; ++i) r.last[i] = r.blendable ? current[i] : r.start[i];
}

// Turns elapsed time into a value and applies it, but never ends the record; callers do that with
// Finish. Setters run inside, so callers hold _passing above 0 and check the generation before
// touching the record again.
void TweenManager::Render(Record& r, bool atEnd, bool ignoreDelay) {
    if (r.kind == ValueKind::Sequence) {
        double total = TotalOf(r);
        // Moves the clock to the end so that one walk over the items reaches them all. A sequence
        // with an endless member has no finite end, and its clock stays where it is.
        if (atEnd && std::isfinite(total) && r.elapsed < total) r.elapsed = total;
        AdvanceSequence(r);
        return;
    }
    double t = r.elapsed - r.delay;
    // During the delay nothing is written, so other code may still move the target. Restart passes
    // ignoreDelay to show the start at once; atEnd goes on to capture the start first, which a
    // relative end needs.
    if (t < 0.0 && !atEnd) {
        if (!ignoreDelay) return;
        t = 0.0;
    }
    if (!r.started) CaptureStart(r);
    if (r.kind == ValueKind::Call) return;

    int loopIndex = 0;
    float p = 0.f;
    if (r.duration <= 0.f || atEnd) {
        // The end is set directly, not computed from time, so it is exact. Six Yoyo loops end on
        // leg 5, which runs backward, and so on the start value; an endless tween ends as leg 0,
        // on the end value.
        loopIndex = r.loops > 0 ? r.loops - 1 : 0;
        p = 1.f;
        r.completedLoops = r.loops > 0 ? r.loops : r.completedLoops + 1;
    } else {
        double legs = t / r.duration;
        // With a duration of 2 and 5 s past the delay, legs is 2.5: leg 2, halfway through, with
        // two loops completed.
        loopIndex = static_cast<int>(std::floor(legs));
        p = static_cast<float>(legs - loopIndex);
        r.completedLoops = loopIndex;
    }
    if (r.kind == ValueKind::Shake) {
        bool backward = r.loopType == LoopType::Yoyo && (loopIndex % 2 == 1);
        ApplyShake(r, backward ? 1.f - p : p);
        return;
    }
    bool backward = r.loopType == LoopType::Yoyo && (loopIndex % 2 == 1);
    // Progress is mirrored before easing, so the way back retraces the same curve. With InQuad, a
    // quarter into a backward leg evaluates 0.75 and gives 0.5625.
    float e = EvaluateEase(r.ease, backward ? 1.f - p : p, r.easeParam);
    // Whole legs are added to the eased part: from 0 to 10 with Linear, halfway through leg 2, k
    // is 2.5 and the value 25.
    float k = e + (r.loopType == LoopType::Incremental ? static_cast<float>(loopIndex) : 0.f);
    float value[4];
    for (int i = 0; i < 4; ++i) value[i] = r.start[i] + (r.end[i] - r.start[i]) * k;
    ApplyValue(r, value);
}

// Walks the captured points in equal shares of progress: with 6 segments, progress 0.25 is 1.5,
// halfway between points 1 and 2.
void TweenManager::ApplyShake(Record& r, float progress) {
    const size_t segments = r.points.size() - 1;
    float s = progress * static_cast<float>(segments);
    size_t i = static_cast<size_t>(s);
    if (i >= segments) i = segments - 1;
    float f = s - static_cast<float>(i);
    if (progress >= 1.f) f = 1.f;
    Vec3 offset = Vec3::Lerp(r.points[i], r.points[i + 1], f);
    // Only the change since the last offset is added, so the target can move on its own during the
    // shake, and the return to rest takes back just what the shake added.
    Vec3 delta{offset.x - r.last[0], offset.y - r.last[1], offset.z - r.last[2]};
    r.last[0] = offset.x;
    r.last[1] = offset.y;
    r.last[2] = offset.z;
    if (!r.acc.getV3 || !r.acc.setV3) return;
    Guarded("setter", [&] { r.acc.setV3(r.acc.getV3() + delta); });
}

// Components the kind does not have read as 0, and so does the whole value when there is no
// getter. The switch over kinds must stay in step with the one in ApplyValue.
void TweenManager::ReadValue(Record& r, float out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = 0.f;
    Guarded("getter", [&] {
        switch (r.kind) {
            case ValueKind::Float:
                if (r.acc.getF) out[0] = r.acc.getF();
                break;
            case ValueKind::Vec2:
                if (r.acc.getV2) {
                    Vec2 v = r.acc.getV2();
                    out[0] = v.x;
                    out[1] = v.y;
                }
                break;
            case ValueKind::Vec3:
                if (r.acc.getV3) {
                    Vec3 v = r.acc.getV3();
                    out[0] = v.x;
                    out[1] = v.y;
                    out[2] = v.z;
                }
                break;
            case ValueKind::Color:
                if (r.acc.getC) {
                    engine::Color c = r.acc.getC();
                    out[0] = c.r;
                    out[1] = c.g;
                    out[2] = c.b;
                    out[3] = c.a;
                }
                break;
            default:
                break;
        }
    });
}

void TweenManager::ApplyValue(Record& r, const float value[4]) {
    float out[4];
    const bool partial = (r.mask & 0xF) != 0xF;
    // Read again at each render, so changes other code made to the target since the last one are
    // kept, both in unmasked components and under a blendable change.
    if (r.blendable || partial) ReadValue(r, out);
    for (int i = 0; i < 4; ++i) {
        if (!(r.mask & (1u << i))) continue;
        if (r.blendable) {
            out[i] += value[i] - r.last[i];
            r.last[i] = value[i];
        } else {
            out[i] = value[i];
        }
    }
    Guarded("setter", [&] {
        switch (r.kind) {
            case ValueKind::Float:
                if (r.acc.setF) r.acc.setF(out[0]);
                break;
            case ValueKind::Vec2:
                if (r.acc.setV2) r.acc.setV2(Vec2{out[0], out[1]});
                break;
            case ValueKind::Vec3:
                if (r.acc.setV3) r.acc.setV3(Vec3{out[0], out[1], out[2]});
                break;
            case ValueKind::Color:
                if (r.acc.setC) r.acc.setC(engine::Color{out[0], out[1], out[2], out[3]});
                break;
            default:
                break;
        }
    });
}

// The single way for a record to end. A second call does nothing, so OnComplete runs at most once
// even when callbacks end the tween again.
void TweenManager::Finish(Record& r, bool callComplete) {
    if (!r.active) return;
    std::function<void()> cb;
    // Moved into a local because the callback runs last, when the record may already be on the
    // free list and could be taken by a tween the callback creates.
    if (callComplete && !TargetGone(r)) cb = std::move(r.onComplete);
    r.onComplete = nullptr;
    r.active = false;
    // From here on every handle to this use reads as inactive, including inside OnComplete. On
    // wrap-around 0 is skipped, as it means "no record".
    if (++r.generation == 0) r.generation = 1;
    _pendingFree.push_back(r.index);
    if (r.kind == ValueKind::Sequence)
        for (const Record::Item& it : r.items)
            if (!it.call && it.child < _records.size()) {
                Record& c = *_records[it.child];
                if (c.active && c.generation == it.childGeneration) Finish(c, false);
            }
    if (_passing == 0) Compact();
    if (cb) Guarded("OnComplete", cb);
}

// ---- Queries and bulk operations --------------------------------------------------

int TweenManager::Kill(const TweenTarget& target, bool complete) {
    return KillWhere(complete, [&target](const Record& r) { return r.target.Matches(target); });
}

int TweenManager::KillAll(bool complete) {
    return KillWhere(complete, [](const Record&) { return true; });
}

template <class Match>
int TweenManager::KillWhere(bool complete, Match match) {
    int n = 0;
    ++_passing;  // callbacks of completed tweens may create tweens: keep records put
    // Tweens created by the OnComplete callbacks lie beyond this count and survive, even in
    // KillAll.
    const size_t count = _order.size();
    for (size_t i = 0; i < count; ++i) {
        Ref ref = _order[i];
        Record& r = *_records[ref.index];
        if (!r.active || r.generation != ref.generation || !match(r)) continue;
        if (r.parent != Record::kNoParent) continue;  // goes with its sequence
        ++n;
        if (complete && !TargetGone(r)) {
            uint32_t gen = r.generation;
            Render(r, true, true);
            if (!r.active || r.generation != gen) continue;
            Finish(r, true);
        } else {
            Finish(r, false);
        }
    }
    if (--_passing == 0) Compact();
    return n;
}

// Returns how many changed state, so tweens already paused are not counted. Members of sequences
// are matched too, by their own target.
int TweenManager::Pause(const TweenTarget& target) {
    int n = 0;
    for (Ref ref : _order) {
        Record& r = *_records[ref.index];
        if (r.active && r.generation == ref.generation && r.target.Matches(target) && !r.paused) {
            r.paused = true;
            ++n;
        }
    }
    return n;
}

int TweenManager::Play(const TweenTarget& target) {
    int n = 0;
    for (Ref ref : _order) {
        Record& r = *_records[ref.index];
        if (r.active && r.generation == ref.generation && r.target.Matches(target) && r.paused) {
            r.paused = false;
            ++n;
        }
    }
    return n;
}

int TweenManager::TogglePause(const TweenTarget& target) {
    int n = 0;
    for (Ref ref : _order) {
        Record& r = *_records[ref.index];
        if (r.active && r.generation == ref.generation && r.target.Matches(target)) {
            r.paused = !r.paused;
            ++n;
        }
    }
    return n;
}

// Paused and delayed tweens count as well. One whose watched object is gone does not, even if no
// pass has ended it yet.
bool TweenManager::IsTweening(const TweenTarget& target) const {
    for (Ref ref : _order) {
        const Record& r = *_records[ref.index];
        if (r.active && r.generation == ref.generation && r.target.Matches(target) && !TargetGone(r)) return true;
    }
    return false;
}

// Entries ended during a pass stay in _order until Compact, hence the check. Members of sequences
// and paused tweens are included.
int TweenManager::activeCount() const {
    int n = 0;
    for (Ref ref : _order) {
        const Record& r = *_records[ref.index];
        n += r.active && r.generation == ref.generation;
    }
    return n;
}

// ---- Handle ------------------------------------------------------------------------------

namespace {
TweenManager* ManagerOf() { return TweenManager::Current(); }
}  // namespace

// Declares `mgr` and `r` in the calling method; `r` is null when there is no manager or the handle
// is stale. Look it up anew after anything that runs callbacks, or check the generation as
// Complete does.
#define GV_TWEEN_RECORD(r)                              \
    TweenManager* mgr = ManagerOf();                    \
    TweenManager::Record* r = mgr ? mgr->Find(*this) : nullptr

bool Tween::IsActive() const {
    GV_TWEEN_RECORD(r);
    return r != nullptr;
}
bool Tween::IsPlaying() const {
    GV_TWEEN_RECORD(r);
    return r && !r->paused;
}
float Tween::Elapsed() const {
    GV_TWEEN_RECORD(r);
    return r ? static_cast<float>(r->elapsed) : 0.f;
}
int Tween::CompletedLoops() const {
    GV_TWEEN_RECORD(r);
    return r ? r->completedLoops : 0;
}
Tween& Tween::SetEase(Ease ease, float param) {
    GV_TWEEN_RECORD(r);
    // A shake's path is already its motion; an ease would distort the even time between its
    // points.
    if (r && r->kind != TweenManager::ValueKind::Shake) {
        r->ease = ease;
        r->easeParam = param;
    }
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    GV_TWEEN_RECORD(r);
    if (r) {
        // Any negative count becomes -1, which TotalOf reads as endless, and 0 becomes 1, so there
        // is at least one leg.
        r->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
        r->loopType = type;
    }
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    GV_TWEEN_RECORD(r);
    if (r) r->delay = seconds < 0.f ? 0.f : seconds;
    return *this;
}
Tween& Tween::SetUpdate(bool realTime) {
    GV_TWEEN_RECORD(r);
    if (r) r->realTime = realTime;
    return *this;
}
Tween& Tween::SetUpdate(TweenUpdate update, bool realTime) {
    GV_TWEEN_RECORD(r);
    if (r) {
        r->update = update;
        r->realTime = realTime;
    }
    return *this;
}
Tween& Tween::SetRelative(bool relative) {
    GV_TWEEN_RECORD(r);
    // Once started, the end has already been made absolute, and the flag would have no effect.
    if (r && !r->started) r->relative = relative;
    return *this;
}
Tween& Tween::SetTarget(TweenTarget target) {
    GV_TWEEN_RECORD(r);
    if (r) r->target = target;
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> fn) {
    GV_TWEEN_RECORD(r);
    if (r) r->onComplete = std::move(fn);
    return *this;
}
// All overloads store into start[0..3] through Color, used here just as four floats. Use the
// overload of the tween's own type: From(5.f) on a Vec3 tween starts it at (5, 0, 0).
Tween& Tween::From(float start) { return From(engine::Color{start, 0.f, 0.f, 0.f}); }
Tween& Tween::From(Vec2 start) { return From(engine::Color{start.x, start.y, 0.f, 0.f}); }
Tween& Tween::From(Vec3 start) { return From(engine::Color{start.x, start.y, start.z, 0.f}); }
Tween& Tween::From(engine::Color start) {
    GV_TWEEN_RECORD(r);
    if (r && !r->started) {
        r->hasFrom = true;
        r->start[0] = start.r;
        r->start[1] = start.g;
        r->start[2] = start.b;
        r->start[3] = start.a;
    }
    return *this;
}
void Tween::Pause() {
    GV_TWEEN_RECORD(r);
    if (r) r->paused = true;
}
void Tween::Play() {
    GV_TWEEN_RECORD(r);
    if (r) r->paused = false;
}
void Tween::TogglePause() {
    GV_TWEEN_RECORD(r);
    if (r) r->paused = !r->paused;
}
void Tween::Restart() {
    GV_TWEEN_RECORD(r);
    // Checked first because the render below calls the getter and setter at once, without waiting
    // for a pass.
    if (!r || mgr->TargetGone(*r)) return;
    if (r->kind == TweenManager::ValueKind::Sequence) {
        Log::Warning("Tween sequence: a sequence cannot restart; build a new one");
        return;
    }
    r->elapsed = 0.0;
    r->paused = false;
    ++mgr->_passing;  // a setter may kill tweens: recycle nothing while it runs
    mgr->Render(*r, false, true);  // back to the start value at once
    if (--mgr->_passing == 0) mgr->Compact();
}
void Tween::Complete() {
    GV_TWEEN_RECORD(r);
    if (!r) return;
    if (mgr->TargetGone(*r)) {
        mgr->Finish(*r, false);
        return;
    }
    // Render calls the setter, which may end this tween itself; the saved generation tells whether
    // it is still the same use when Finish is due.
    uint32_t gen = r->generation;
    ++mgr->_passing;
    mgr->Render(*r, true, true);
    if (r->active && r->generation == gen) mgr->Finish(*r, true);
    if (--mgr->_passing == 0) mgr->Compact();
}
void Tween::Kill(bool complete) {
    if (complete) {
        Complete();
        return;
    }
    GV_TWEEN_RECORD(r);
    if (r) mgr->Finish(*r, false);
}

#undef GV_TWEEN_RECORD

// The chaining methods return *this even when the manager refuses the item, so a failed add shows
// only as a warning in the log.
Sequence& Sequence::Append(Tween t) {
    if (TweenManager* m = ManagerOf())
        m->AddToSequence(_tween, &t, nullptr, TweenManager::SequencePlace::Append, 0.f);
    return *this;
}
Sequence& Sequence::Join(Tween t) {
    if (TweenManager* m = ManagerOf()) m->AddToSequence(_tween, &t, nullptr, TweenManager::SequencePlace::Join, 0.f);
    return *this;
}
Sequence& Sequence::Insert(float atSeconds, Tween t) {
    if (TweenManager* m = ManagerOf())
        m->AddToSequence(_tween, &t, nullptr, TweenManager::SequencePlace::Insert, atSeconds);
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    if (TweenManager* m = ManagerOf()) m->ExtendSequence(_tween, seconds);
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    if (TweenManager* m = ManagerOf())
        m->AddToSequence(_tween, nullptr, std::move(fn), TweenManager::SequencePlace::Append, 0.f);
    return *this;
}

}  // namespace engine
