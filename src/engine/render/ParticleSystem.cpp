/*
 * Runs a particle emitter on a fixed pool whose first _count slots are the live particles:
 * spawning appends, and a death moves the last one into the gap. Simulate emits, ages and moves
 * particles, then refreshes the extent that bounds() reports, while EmitDraw turns them into
 * sprites. The system registers with the render world when played, emitted from or enabled with
 * something to show, and leaves when disabled or once stopped and empty. Settings must be applied
 * before the first spawn, since that sizes the pool; Awake or an earlier Emit does so.
 */
#include "engine/render/ParticleSystem.hpp"

#include <algorithm>
#include <cmath>

#include "engine/object/GameObject.hpp"
#include "engine/render/RenderWorld.hpp"

namespace engine {

void ParticleSystem::Awake() {
    _awoken = true;
    SetSettings(_settings);
    if (_settings.playOnAwake) Play(false);
}

void ParticleSystem::OnEnable() {
    Renderer::OnEnable();
    if (_state != State::Stopped || _count > 0)
        if (RenderWorld* w = RenderWorld::Current()) w->AddParticleSystem(this);
}

void ParticleSystem::OnDisable() {
    Renderer::OnDisable();
    if (RenderWorld* w = RenderWorld::Current()) w->RemoveParticleSystem(this);
}

void ParticleSystem::SetSettings(const ParticleSettings& s) {
    _settings = s;
    _settings.maxParticles = std::max(0, s.maxParticles);
    _pool.assign(static_cast<size_t>(_settings.maxParticles), Particle{});
    _count = 0;
    // Zero is replaced because xorshift maps 0 to 0 and would return the same number forever.
    _rng = s.seed ? s.seed : 1;
    _sprite = Sprite::Find(_settings.sprite);
    _cycleTime = 0.f;
    _emitAccum = 0.f;
    _state = State::Stopped;
    MarkBoundsChanged();
}

void ParticleSystem::RecomputeBounds() {
    // The old extent may stay, as bounds() ignores it while no particle is alive.
    if (_count == 0) return;
    Vec2 mn{1e30f, 1e30f}, mx{-1e30f, -1e30f};
    for (int i = 0; i < _count; ++i) {
        const Vec2& p = _pool[static_cast<size_t>(i)].pos;
        mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
        mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
    }
    // Size changes linearly over life, so its largest value lies at birth or death. With sizeMax
    // 0.2 and endSizeFactor 2 the pad is 0.2, half the final size.
    float pad = std::max(_settings.sizeMax, _settings.sizeMax * _settings.endSizeFactor) * 0.5f;
    _min = mn - Vec2{pad, pad};
    _max = mx + Vec2{pad, pad};
}

template <class F>
void ParticleSystem::ForTree(bool withChildren, F&& f) {
    f(*this);
    if (!withChildren) return;
    gameObject()->ForEachComponentInChildren<ParticleSystem>(
        [this, &f](ParticleSystem& p) {
            // Keeps f from running twice on this system if the walk also visits it.
            if (&p != this) f(p);
        },
        true);
}

// A paused system resumes with its timers and particles untouched. A stopped one restarts its
// cycle and emits the burst, beside any particles still alive.
void ParticleSystem::Play(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& p) {
        if (p._state == State::Playing) return;
        if (p._state == State::Stopped) {
            p._cycleTime = 0.f;
            p._emitAccum = 0.f;
            p._state = State::Playing;
            p.Emit(p._settings.burstCount);
        }
        // Needed again after Emit: on a system not yet awake, Emit applies the settings, which
        // sets the state back to Stopped.
        p._state = State::Playing;
        if (p.isActiveAndEnabled())
            if (RenderWorld* w = RenderWorld::Current()) w->AddParticleSystem(&p);
    });
}

// The system stays registered, so Simulate can age the remaining particles and then unregister it.
void ParticleSystem::Stop(bool withChildren, bool clear) {
    ForTree(withChildren, [clear](ParticleSystem& p) {
        p._state = State::Stopped;
        if (clear) p._count = 0;
        p.MarkBoundsChanged();
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& p) {
        // A stopped system with live particles is paused too, freezing them; an empty stopped one
        // stays stopped.
        if (p._state == State::Playing || p._count > 0) p._state = State::Paused;
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForTree(withChildren, [](ParticleSystem& p) {
        p._count = 0;
        p.MarkBoundsChanged();
    });
}

float ParticleSystem::Random01() {
    // xorshift32: small, fast and the same on every machine.
    _rng ^= _rng << 13;
    _rng ^= _rng >> 17;
    _rng ^= _rng << 5;
    // The top 24 bits fit a float exactly, so the result is at least 0 and below 1.
    return (_rng >> 8) * (1.f / 16777216.f);
}

void ParticleSystem::SpawnOne() {
    // With a full pool the particle is dropped and no random number is drawn.
    if (_count >= static_cast<int>(_pool.size())) return;
    const ParticleSettings& s = _settings;
    Particle& p = _pool[static_cast<size_t>(_count++)];
    // The cone is centred on the direction: 90 with a spread of 60 gives angles from 60 to 120.
    float ang = (s.directionDegrees + (Random01() - 0.5f) * s.spreadDegrees) * math::kDeg2Rad;
    float speed = s.speedMin + (s.speedMax - s.speedMin) * Random01();
    p.pos = s.worldSpace ? transform().position().XY() : Vec2{};
    p.vel = {std::cos(ang) * speed, std::sin(ang) * speed};
    p.age = 0.f;
    // The floor keeps EmitDraw from dividing by a zero life.
    p.life = std::max(0.01f, s.lifetimeMin + (s.lifetimeMax - s.lifetimeMin) * Random01());
    p.size = s.sizeMin + (s.sizeMax - s.sizeMin) * Random01();
}

void ParticleSystem::Emit(int count) {
    if (!_awoken) SetSettings(_settings), _awoken = true;
    for (int i = 0; i < count; ++i) SpawnOne();
    RecomputeBounds();
    MarkBoundsChanged();
    if (count > 0 && isActiveAndEnabled() && RenderWorld::Current()) RenderWorld::Current()->AddParticleSystem(this);
}

void ParticleSystem::Simulate(float dt) {
    if (_state == State::Paused || dt <= 0.f) return;
    if (_state == State::Playing) {
        _cycleTime += dt;
        _emitAccum += dt * _settings.emissionRate;
        // The fraction carries over: at rate 10 and dt 0.25, the first step emits 2 and keeps 0.5,
        // the next emits 3.
        int n = static_cast<int>(_emitAccum);
        _emitAccum -= n;
        for (int i = 0; i < n; ++i) SpawnOne();
        if (_cycleTime >= _settings.duration) {
            if (_settings.loop) {
                // Subtracting keeps the overshoot: a cycle of 1 second reached at 1.25 starts the
                // next at 0.25.
                _cycleTime -= _settings.duration;
                for (int i = 0; i < _settings.burstCount; ++i) SpawnOne();
            } else {
                _state = State::Stopped;
            }
        }
    }
    // Age, move, and drop the dead (swap with the last live one).
    for (int i = 0; i < _count;) {
        Particle& p = _pool[static_cast<size_t>(i)];
        p.age += dt;
        if (p.age >= p.life) {
            // i stays put, because the particle moved into this slot has not been advanced in this
            // step yet.
            p = _pool[static_cast<size_t>(--_count)];
            continue;
        }
        p.vel.y -= _settings.gravity * dt;
        p.pos += p.vel * dt;
        ++i;
    }
    RecomputeBounds();
    MarkBoundsChanged();
    if (_state == State::Stopped && _count == 0) {
        if (RenderWorld* w = RenderWorld::Current()) w->RemoveParticleSystem(this);
    }
}

Bounds ParticleSystem::bounds() const {
    Vec3 p = transform().position();
    if (_count == 0) return Bounds({p.x, p.y, 0.f}, {0.f, 0.f, 0.f});
    Vec2 mn = _min, mx = _max;
    // Without worldSpace, positions are offsets from the object, so its current position is added
    // here and in EmitDraw.
    if (!_settings.worldSpace) mn += p.XY(), mx += p.XY();
    Bounds b;
    b.SetMinMax({mn.x, mn.y, 0.f}, {mx.x, mx.y, 0.f});
    return b;
}

void ParticleSystem::EmitDraw(DrawList& out) const {
    if (!_sprite || _count == 0) return;
    Vec2 base = _settings.worldSpace ? Vec2{} : transform().position().XY();
    Vec2 ss = _sprite->size();
    float longest = std::max(ss.x, ss.y);
    Color mc = material().color();
    for (int i = 0; i < _count; ++i) {
        const Particle& p = _pool[static_cast<size_t>(i)];
        float t = p.age / p.life;
        float size = p.size * (1.f + (_settings.endSizeFactor - 1.f) * t);
        // Scales the longer side to size and keeps the proportions: a 2×1 sprite at size 0.5
        // becomes 0.5×0.25.
        Vec2 sz = longest > 0.f ? ss * (size / longest) : Vec2{size, size};
        Color c = Color::Lerp(_settings.startColor, _settings.endColor, t);
        c = {c.r * mc.r, c.g * mc.g, c.b * mc.b, c.a * mc.a};
        Vec2 pos = base + p.pos;
        out.AddSprite(_sprite, pos - sz * 0.5f, sz, c, material().flashAmount(), 0);
    }
}

}  // namespace engine
