/*
 * Loads named sprite lists, resolves the names to sprites at creation and flips through them on
 * game time. PlayByIndex sets the frame, period and due time, and Update then advances at most one
 * frame per call and hands the sprite to the renderer. Those three values are public state that
 * other components may overwrite between updates, so Update brings the frame into range before
 * using it. An animation that cannot run is left idle.
 */
#include "culling/SimpleAnimator.hpp"

#include <algorithm>
#include <cmath>

#include "engine/object/GameObject.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/time/Time.hpp"

namespace {

engine::Result<void> ReadAnimations(SimpleAnimator& a, const engine::Value& v, engine::LoadContext&) {
    // Null keeps whatever list the component already has, while an empty array clears it.
    if (v.IsNull()) return {};
    if (!v.IsArray()) return engine::Error{"", std::string("expected a list of animations, got ") + v.TypeName()};
    // The old list goes before the entries are checked, so an error at entry 2 leaves entries 0
    // and 1 in place.
    a.animations.clear();
    for (size_t i = 0; i < v.size(); ++i) {
        const engine::Value& e = v[i];
        const std::string where = "animation " + std::to_string(i);
        if (!e.IsObject()) return engine::Error{where, "expected { \"name\", \"frames\", \"framesPerSec\", \"loop\" }"};
        SimpleAnimator::Anim anim;
        for (const auto& [key, val] : e.members()) {
            if (key == "name") {
                if (!val.IsString()) return engine::Error{where + ".name", "expected a string"};
                anim.name = val.AsString();
            } else if (key == "frames") {
                if (!val.IsArray()) return engine::Error{where + ".frames", "expected a list of sprite names"};
                for (const engine::Value& f : val.items()) {
                    if (!f.IsString()) return engine::Error{where + ".frames", "expected a sprite name"};
                    anim.frameNames.push_back(f.AsString());
                }
            } else if (key == "framesPerSec") {
                if (!val.IsNumber()) return engine::Error{where + ".framesPerSec", "expected a number"};
                // Zero and negative rates are accepted here; PlayByIndex turns them into a period
                // of 0, which Update treats as idle.
                anim.framesPerSec = static_cast<float>(val.AsNumber());
            } else if (key == "loop") {
                if (!val.IsBool()) return engine::Error{where + ".loop", "expected a boolean"};
                anim.loop = val.AsBool();
            } else {
                // An unknown key fails the load, so a misspelt field cannot silently fall back to
                // its default.
                return engine::Error{where, "unknown field \"" + key + "\""};
            }
        }
        a.animations.push_back(std::move(anim));
    }
    return {};
}

float Now() { return engine::Time::time(); }

}  // namespace

void SimpleAnimator::Register() {
    auto b = engine::ComponentRegistry::Get()
                 .Register<SimpleAnimator>("SimpleAnimator")
                 .Custom("animations", "SimpleAnimator.Anim[]", ReadAnimations)
                 .Field("animate", &SimpleAnimator::animate);
    AddCullableFields(b);
}

void SimpleAnimator::ResolveFrames() {
    for (Anim& a : animations) {
        // Lists that already hold sprites are skipped, so a second call adds no duplicates and
        // frames set by code are kept.
        if (!a.frames.empty() || a.frameNames.empty()) continue;
        for (const std::string& n : a.frameNames) {
            const engine::Sprite* s = engine::Sprite::Find(n);
            if (!s) {
                Log.Warning("\"{0}\": animation \"{1}\" names the sprite \"{2}\", which the art does not have; "
                            "the frame is left out",
                            gameObject()->Path(), a.name, n);
                // Later sprites move up: names A, B, C without B give frames A, C, and index 1
                // shows C. An index into frames therefore need not match the same index in
                // frameNames.
                continue;
            }
            a.frames.push_back(s);
        }
    }
}

void SimpleAnimator::Awake() {
    CullableMonobehaviour::Awake();
    ResolveFrames();
}

void SimpleAnimator::Start() {
    _renderer = gameObject()->GetComponentInChildren<engine::SpriteRenderer>(true);
    if (!animations.empty()) PlayByIndex(0);
}

// Update adds just one period per flip, so an old due time would cause a flip on every frame until
// it caught up. After 10 seconds off at 5 frames per second, that would be about 50 rapid flips.
void SimpleAnimator::OnEnable() { nextFrameTime = Now(); }

const SimpleAnimator::Anim* SimpleAnimator::current() const {
    // The list is public and may shrink after an animation was started, so the stored index is
    // checked on every call.
    return _current >= 0 && _current < static_cast<int>(animations.size()) ? &animations[size_t(_current)] : nullptr;
}

bool SimpleAnimator::done() const {
    const Anim* a = current();
    // The cast keeps the comparison signed; otherwise −1 would count as a huge number and an
    // unstarted animation as done. With 3 frames the last sprite is index 2 and done begins at 3.
    return a && currentFrame >= static_cast<int>(a->frames.size());
}

void SimpleAnimator::PlayByIndex(int index) {
    // A bad index changes nothing, so the animation already playing goes on.
    if (index < 0 || index >= static_cast<int>(animations.size())) return;
    _current = index;
    const Anim& a = animations[size_t(index)];
    // Update adds one before showing, so −1 makes frame 0 the first sprite.
    currentFrame = -1;
    // A rate that is not a positive number would make the period infinite
    // or negative: such an animation stays on its first call, idle.
    secsPerFrame = a.framesPerSec > 0.f && std::isfinite(a.framesPerSec) ? 1.f / a.framesPerSec : 0.f;
    _playing = true;
    nextFrameTime = Now();
}

void SimpleAnimator::Play(const std::string& name) {
    for (size_t i = 0; i < animations.size(); ++i)
        if (animations[i].name == name) {
            PlayByIndex(static_cast<int>(i));
            return;
        }
}

void SimpleAnimator::Resume() {
    _playing = true;
    // The sprite on screen gets a full period more, unlike in PlayByIndex, where the flip is due
    // at once. Resuming a finished non-looping animation does not replay it: with 3 frames, Update
    // takes the index from 3 to 2, back to 3, and stops again.
    nextFrameTime = Now() + secsPerFrame;
}

void SimpleAnimator::DoSort() {
    for (Anim& a : animations) {
        std::vector<size_t> order(a.frameNames.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        // Names compare as plain text, so "walk10" sorts before "walk2".
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t x, size_t y) { return a.frameNames[x] < a.frameNames[y]; });
        std::vector<std::string> names;
        for (size_t i : order) names.push_back(a.frameNames[i]);
        a.frameNames = std::move(names);
        // The sprites are sorted by their own names and not through the order above, because
        // frames can be shorter than frameNames or still empty.
        std::stable_sort(a.frames.begin(), a.frames.end(),
                         [](const engine::Sprite* x, const engine::Sprite* y) { return x->name() < y->name(); });
    }
}

void SimpleAnimator::Update() {
    if (!animate || !_playing) return;
    const Anim* a = current();
    // The negated test also stops a NaN period, which would make nextFrameTime NaN and let every
    // later frame flip.
    if (!a || a->frames.empty() || !(secsPerFrame > 0.f)) return;
    engine::SpriteRenderer* sr = _renderer.Get();
    if (!sr || Now() < nextFrameTime) return;
    const int n = static_cast<int>(a->frames.size());
    // A start frame set from outside may lie anywhere; bring it into range.
    if (currentFrame < -1 || currentFrame >= n) currentFrame = a->loop ? -1 : n - 1;
    currentFrame += 1;
    if (currentFrame >= n) {
        if (!a->loop) {
            _playing = false;
            // The index equal to the frame count is what done() looks for; the renderer is not
            // touched, and _playing is off so later updates return early.
            currentFrame = n;  // done; the last sprite stays
            return;
        }
        currentFrame = 0;
    }
    sr->SetSprite(a->frames[size_t(currentFrame)]);
    // The period is added to the due time and not to the current time, so small delays do not
    // build up. At 5 frames per second a flip due at 1.0 but made at 1.03 is followed by one due
    // at 1.2, not 1.23.
    nextFrameTime += secsPerFrame;
}
