#pragma once
// A simple particle effect: sprites emitted from the object's position,
// moving in a straight line under gravity, shrinking or growing and fading
// from a start colour to an end colour over their life.
//
// Play / Stop / Pause act on this system and, unless told otherwise, on the
// particle systems of its children. Stop ends emission and lets live
// particles finish (or clears them at once); Pause freezes everything where
// it is; Play resumes a paused system or restarts a stopped one.
//
// The render world advances every playing system once per frame with the
// scaled frame time. Particles live in a pool of `maxParticles` allocated
// when the settings are applied: a playing system allocates nothing per
// frame. Random numbers come from a generator seeded per system, so a run
// is the same every time.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/ArtLibrary.hpp"
#include "engine/render/Renderer.hpp"

namespace engine {

struct ParticleSettings {
    float duration = 1.f;          ///< seconds of one emission cycle
    bool loop = false;             ///< start the next cycle when one ends
    bool playOnAwake = true;
    float emissionRate = 10.f;     ///< particles per second during a cycle
    int burstCount = 0;            ///< emitted at once at the start of each cycle
    float lifetimeMin = 0.5f, lifetimeMax = 1.f;  ///< seconds
    float speedMin = 1.f, speedMax = 2.f;         ///< world units per second
    float directionDegrees = 90.f; ///< 0 right, 90 up
    float spreadDegrees = 360.f;   ///< full width of the emission cone
    float gravity = 0.f;           ///< world units per second², pulls down
    float sizeMin = 0.1f, sizeMax = 0.2f;         ///< world units (the sprite's larger side)
    float endSizeFactor = 1.f;     ///< size at death / size at birth
    Color startColor = Color::White();
    Color endColor = {1.f, 1.f, 1.f, 0.f};
    int maxParticles = 64;
    std::string sprite = "particle_dot";
    /// Particles keep the place they were emitted at (true) or follow the
    /// object (false).
    bool worldSpace = true;
    uint32_t seed = 1;
};

class ParticleSystem : public Renderer {
public:

    const ParticleSettings& settings() const { return _settings; }
    /// Applies new settings: the pool is resized here, the live particles
    /// cleared and the system stopped (Play starts it).
    void SetSettings(const ParticleSettings& s);
    /// The duration of one cycle in seconds.
    float duration() const { return _settings.duration; }

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, bool clear = false);
    void Pause(bool withChildren = true);
    void Clear(bool withChildren = true);
    /// Emits `count` particles now (also while stopped).
    void Emit(int count);

    bool isPlaying() const { return _state == State::Playing; }
    bool isPaused() const { return _state == State::Paused; }
    bool isStopped() const { return _state == State::Stopped; }
    /// Playing, or stopped with particles still alive.
    bool IsAlive() const { return isPlaying() || (_state != State::Paused && _count > 0); }
    int particleCount() const { return _count; }

    /// Advances the system by dt seconds (the render world calls it).
    void Simulate(float dt);

    Bounds bounds() const override;
    void EmitDraw(DrawList& out) const override;

    void Awake() override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    enum class State : uint8_t { Stopped, Playing, Paused };
    struct Particle {
        Vec2 pos, vel;
        float age, life, size;
    };
    float Random01();
    void SpawnOne();
    void RecomputeBounds();
    template <class F> void ForTree(bool withChildren, F&& f);

    ParticleSettings _settings;
    std::vector<Particle> _pool;
    int _count = 0;
    State _state = State::Stopped;
    float _cycleTime = 0.f;
    float _emitAccum = 0.f;
    uint32_t _rng = 1;
    const Sprite* _sprite = nullptr;
    Vec2 _min{}, _max{};  ///< live particles' extent (world)
    bool _awoken = false;
};

}  // namespace engine
