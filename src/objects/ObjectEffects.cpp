// The authored fields of particle effects, so that the objects' effects (a
// zombie's blood, a DVD's burst, a destroying bubble's pop) are content:
//
//   {"type": "ParticleSystem", "sprite": "particle_blood", "duration": 0.6,
//    "burstCount": 14, "emissionRate": 0, "lifetime": [0.3, 0.55],
//    "speed": [1.2, 2.6], "direction": 90, "spread": 140, "gravity": 9,
//    "size": [0.04, 0.08], "endSizeFactor": 0.5, "startColor": "#a8323a",
//    "endColor": "#a8323a00", "maxParticles": 16, "sortingOrder": 16}
//
// Ranges are [min, max] (or one number for both); angles are degrees (0
// right, 90 up); lengths are world units. The sprite must be one of the art
// library's.

#include <string>

#include "engine/render/ArtLibrary.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/scene/Reflect.hpp"
#include "objects/ObjectEffects.hpp"

namespace {

using engine::LoadContext;
using engine::ParticleSettings;
using engine::ParticleSystem;
using engine::Result;
using engine::Value;

/// A field that changes one part of the settings.
template <class Change>
auto Setting(Change change) {
    // The change works on a copy of the settings, and the copy is written back only if the change
    // succeeds. A refused value therefore leaves the component as it was, even when the change had
    // already written into the copy. Since each field starts from the current settings, fields can
    // be read in any order without losing one another's values.
    return [change](ParticleSystem& p, const Value& v, LoadContext& ctx) -> Result<void> {
        ParticleSettings s = p.settings();
        if (Result<void> r = change(s, v, ctx); !r) return r;
        p.SetSettings(s);
        return {};
    };
}

Result<void> ReadNumber(const Value& v, float& out, LoadContext& ctx) {
    return engine::FieldTraits<float>::Read(v, out, ctx);
}

Result<void> ReadNonNegative(const Value& v, float& out, LoadContext& ctx) {
    // Read into a local first, so that `out` keeps its old value on failure.
    float f = 0.f;
    if (Result<void> r = ReadNumber(v, f, ctx); !r) return r;
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused along with negative numbers.
    if (!(f >= 0.f)) return engine::Error{"", "expected a number of at least 0, got " + std::to_string(f)};
    out = f;
    return {};
}

/// [min, max] with min <= max, or one number for both.
Result<void> ReadRange(const Value& v, float& lo, float& hi, LoadContext& ctx) {
    // The array [0.3, 0.55] gives lo 0.3 and hi 0.55, while the single number 0.5 gives 0.5 for
    // both. Both outputs are written only after the order check, so a failed read changes neither.
    float r[2] = {0.f, 0.f};
    if (v.IsArray()) {
        if (Result<void> read = engine::detail::ReadVec(v, r, 2); !read) return read;
    } else {
        if (Result<void> read = ReadNumber(v, r[0], ctx); !read) return read;
        r[1] = r[0];
    }
    // Equal ends pass, which the single-number form relies on; [3, 1] is refused, and so is a NaN
    // at either end.
    if (!(r[0] <= r[1]))
        return engine::Error{"", "expected [min, max] with min <= max, got [" + std::to_string(r[0]) + ", " +
                                     std::to_string(r[1]) + "]"};
    lo = r[0];
    hi = r[1];
    return {};
}

Result<void> ReadCount(const Value& v, int& out, LoadContext& ctx) {
    int n = 0;
    if (Result<void> r = engine::FieldTraits<int>::Read(v, n, ctx); !r) return r;
    // Zero is a valid count: an effect can leave out its burst and rely on its emission rate.
    if (n < 0) return engine::Error{"", "expected a count of at least 0, got " + std::to_string(n)};
    out = n;
    return {};
}

}  // namespace

void RegisterEffectComponents() {
    // Extend adds these fields to the entry named "ParticleSystem". All but the sorting order go
    // through Setting, so their checks run before the component is touched.
    auto ps = engine::ComponentRegistry::Get().Extend<ParticleSystem>("ParticleSystem");
    // The return type is spelled out because the returns have different types (a Result, an Error
    // and an empty brace), from which a lambda cannot deduce one.
    ps.Custom("duration", "float", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) -> Result<void> {
        float d = 0.f;
        if (Result<void> r = ReadNumber(v, d, ctx); !r) return r;
        // Zero is refused here, unlike in ReadNonNegative, and NaN fails the test too.
        if (!(d > 0.f)) return engine::Error{"", "expected a duration above 0 seconds, got " + std::to_string(d)};
        s.duration = d;
        return {};
    }));
    ps.Custom("loop", "bool", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) {
        return engine::FieldTraits<bool>::Read(v, s.loop, ctx);
    }));
    ps.Custom("playOnAwake", "bool", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) {
        return engine::FieldTraits<bool>::Read(v, s.playOnAwake, ctx);
    }));
    ps.Custom("worldSpace", "bool", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) {
        return engine::FieldTraits<bool>::Read(v, s.worldSpace, ctx);
    }));
    // Zero is accepted, as an effect that only bursts needs it.
    ps.Custom("emissionRate", "float", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) {
        return ReadNonNegative(v, s.emissionRate, ctx);
    }));
    ps.Custom("burstCount", "int", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) {
        return ReadCount(v, s.burstCount, ctx);
    }));
    ps.Custom("maxParticles", "int", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) {
        return ReadCount(v, s.maxParticles, ctx);
    }));
    ps.Custom("lifetime", "float[2]", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) -> Result<void> {
        // The range goes straight into `s` before the next check; that does no harm, because `s`
        // is Setting's copy and is dropped on an error.
        if (Result<void> r = ReadRange(v, s.lifetimeMin, s.lifetimeMax, ctx); !r) return r;
        // Checking the minimum is enough, since ReadRange has ensured that the maximum is not
        // below it. The range [0, 0.5] passes ReadRange but is refused here.
        if (!(s.lifetimeMin > 0.f)) return engine::Error{"", "a particle lives more than 0 seconds"};
        return {};
    }));
    // Only the order of the ends is checked, so negative speeds such as [-1, 2] are accepted.
    ps.Custom("speed", "float[2]", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) {
        return ReadRange(v, s.speedMin, s.speedMax, ctx);
    }));
    ps.Custom("size", "float[2]", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) -> Result<void> {
        if (Result<void> r = ReadRange(v, s.sizeMin, s.sizeMax, ctx); !r) return r;
        // Unlike a lifetime, a size may start at zero, so [0, 0.1] is valid.
        if (!(s.sizeMin >= 0.f)) return engine::Error{"", "a particle's size is at least 0"};
        return {};
    }));
    // Any angle is taken as written, negative ones included; nothing wraps it into one turn.
    ps.Custom("direction", "float", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) {
        return ReadNumber(v, s.directionDegrees, ctx);
    }));
    ps.Custom("spread", "float", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) {
        return ReadNonNegative(v, s.spreadDegrees, ctx);
    }));
    // The sign is free here too, so the pull can be authored in either direction.
    ps.Custom("gravity", "float", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) {
        return ReadNumber(v, s.gravity, ctx);
    }));
    // There is no upper limit, so factors above 1 are accepted as well as 0.
    ps.Custom("endSizeFactor", "float", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) {
        return ReadNonNegative(v, s.endSizeFactor, ctx);
    }));
    ps.Custom("startColor", "Color", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) {
        return engine::FieldTraits<engine::Color>::Read(v, s.startColor, ctx);
    }));
    ps.Custom("endColor", "Color", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) {
        return engine::FieldTraits<engine::Color>::Read(v, s.endColor, ctx);
    }));
    ps.Custom("seed", "int", Setting([](ParticleSettings& s, const Value& v, LoadContext& ctx) {
        return engine::FieldTraits<uint32_t>::Read(v, s.seed, ctx);
    }));
    ps.Custom("sprite", "Sprite", Setting([](ParticleSettings& s, const Value& v, LoadContext&) -> Result<void> {
        // The type is checked first, because the lookup and the error text below both use the
        // value as a string.
        if (!v.IsString()) return engine::Error{"", std::string("expected a sprite name, got ") + v.TypeName()};
        // Looking the name up while the content is read turns a misspelled sprite into a load
        // error that quotes the name. The sprite found is not kept; the settings store just its
        // name.
        if (!engine::Sprite::Find(v.AsString()))
            return engine::Error{"", "no sprite named \"" + v.AsString() + "\" in the art"};
        s.sprite = v.AsString();
        return {};
    }));
    // The sorting order has its own setter on the component and is not changed through
    // ParticleSettings, so this field bypasses Setting. It is still read into a local first, and
    // negative orders are allowed.
    ps.Custom("sortingOrder", "int", [](ParticleSystem& p, const Value& v, LoadContext& ctx) -> Result<void> {
        int o = 0;
        if (Result<void> r = engine::FieldTraits<int>::Read(v, o, ctx); !r) return r;
        p.SetSortingOrder(o);
        return {};
    });
}
