#pragma once
// Flips through a list of sprites at a fixed rate, without an animation
// state machine: decorations and simple level objects.
//
// Timeline. PlayByIndex(i) starts animation i with currentFrame −1 and the
// next flip due now. Each frame, while `animate` and playing, when the game
// time (Time::time(), standing still at time scale 0) has reached
// nextFrameTime: currentFrame += 1; past the last frame a looping animation
// goes back to 0 and a non-looping one stops on its last sprite (`done`);
// the sprite shown is frames[currentFrame] and nextFrameTime advances by one
// period (1 / framesPerSec). At most one flip per engine frame: a slow frame
// rate delays the animation, it never skips sprites.
//
// Cullable: switched off while unseen, it stops flipping; switched on again
// it goes on from the next frame, now (the missed flips are not replayed).
//
// Idle cases (no error): no animations, an index out of range, an animation
// with 0 frames, a rate that is not a positive number, no sprite renderer.

#include <string>
#include <vector>

#include "culling/CullableMonobehaviour.hpp"
#include "engine/object/Object.hpp"

namespace engine {
class SpriteRenderer;
class Sprite;
}  // namespace engine

class SimpleAnimator : public CullableMonobehaviour {
public:
    static inline const Hob::LogSystem::HobLog<SimpleAnimator> Log{};

    struct Anim {
        std::string name;
        /// Sprite names as authored; resolved into `frames` at creation.
        std::vector<std::string> frameNames;
        std::vector<const engine::Sprite*> frames;
        float framesPerSec = 5.f;
        bool loop = true;
    };

    // ---- Authored ------------------------------------------------------------
    std::vector<Anim> animations;
    /// Master switch.
    bool animate = true;

    // ---- State ---------------------------------------------------------------
    /// Index of the sprite shown; −1 before the first flip.
    int currentFrame = -1;
    /// 1 / framesPerSec of the animation when it was started (seconds).
    float secsPerFrame = 0.f;
    /// Game time of the next flip (seconds).
    float nextFrameTime = 0.f;

    bool playing() const { return _playing; }
    /// currentFrame has reached the number of frames of the current animation.
    bool done() const;
    /// The animation being played (none before the first PlayByIndex).
    const Anim* current() const;
    int currentIndex() const { return _current; }
    engine::SpriteRenderer* spriteRenderer() const { return _renderer.Get(); }

    void PlayByIndex(int index);
    /// The first animation named exactly `name`; nothing if none is.
    void Play(const std::string& name);
    void Stop() { _playing = false; }
    void Resume();
    /// Sorts the frames of every animation by sprite name (authoring).
    void DoSort();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void Update() override;
    static void Register();

private:
    void ResolveFrames();
    int _current = -1;
    bool _playing = false;
    engine::Handle<engine::SpriteRenderer> _renderer;
};
