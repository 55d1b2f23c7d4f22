/*
 * Arithmetic on these types works by value, and most of it is constexpr; what needs a square root
 * is a plain function. A Vec2 turns into a Vec3 implicitly with z = 0, while the way back must be
 * asked for because it drops z. Containment differs by type: Rect leaves out its maximum edges,
 * Bounds includes all its faces. The Lerp members of the types do not clamp t, but math::Lerp
 * does. Angle, MoveTowards and SmoothDamp are defined in Vector.cpp.
 */
#pragma once
// Small value types shared by the whole engine: 2D and 3D vectors, colours,
// axis-aligned rectangles and bounds. Plain structs, no allocation.

#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0.f;
    float y = 0.f;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Exact comparison of each component, so results of different calculations may differ by
    // rounding; math::Approximately compares single floats with a tolerance.
    constexpr bool operator==(const Vec2&) const = default;

    float Length() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when only comparing distances; compare it with a squared limit, such
    // as 25 for a distance of 5.
    constexpr float SqrLength() const { return x * x + y * y; }
    Vec2 Normalized() const {
        float l = Length();
        // (3,4) has length 5 and gives (0.6,0.8). A length of 1e-5 or less gives the zero vector
        // instead of a division by almost nothing, so callers can't assume a length of 1.
        return l > 1e-5f ? Vec2{x / l, y / l} : Vec2{};
    }
    static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
    // t is not clamped: from (0,0) to (10,0), t = 1.5 gives (15,0).
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
    /// Angle between two directions in degrees, 0..180.
    static float Angle(Vec2 from, Vec2 to);

    static constexpr Vec2 Zero() { return {0.f, 0.f}; }
    static constexpr Vec2 One() { return {1.f, 1.f}; }
    static constexpr Vec2 Up() { return {0.f, 1.f}; }
    static constexpr Vec2 Down() { return {0.f, -1.f}; }
    static constexpr Vec2 Left() { return {-1.f, 0.f}; }
    static constexpr Vec2 Right() { return {1.f, 0.f}; }
};

constexpr Vec2 operator*(float s, Vec2 v) { return v * s; }

struct Vec3 {
    float x = 0.f;
    float y = 0.f;
    float z = 0.f;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0.f) : x(x_), y(y_), z(z_) {}
    // Lets a Vec2 be passed wherever a Vec3 is taken, for example to Bounds::Contains, where the
    // point then lies at z = 0.
    constexpr Vec3(Vec2 v) : x(v.x), y(v.y), z(0.f) {}  // NOLINT: implicit like a 2D engine's vectors

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vec3& operator-=(Vec3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr bool operator==(const Vec3&) const = default;

    constexpr Vec2 XY() const { return {x, y}; }
    // Explicit so that z is never dropped unnoticed.
    explicit constexpr operator Vec2() const { return {x, y}; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    static constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
    // Multiplies component by component; this is neither a dot nor a cross product.
    static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vec3 Zero() { return {0.f, 0.f, 0.f}; }
    static constexpr Vec3 One() { return {1.f, 1.f, 1.f}; }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }

/// RGBA colour, each channel 0..1.
struct Color {
    // The defaults make a default-constructed Color opaque white, not black or transparent.
    float r = 1.f;
    float g = 1.f;
    float b = 1.f;
    float a = 1.f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    // Blends alpha like the other channels and does not clamp t, so a t outside 0..1 can leave the
    // channel range.
    static constexpr Color Lerp(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                x.a + (y.a - x.a) * t};
    }
    static constexpr Color White() { return {1.f, 1.f, 1.f, 1.f}; }
    static constexpr Color Black() { return {0.f, 0.f, 0.f, 1.f}; }
    // Transparent black: blending from White to Clear darkens as well as fades, with
    // (0.5,0.5,0.5,0.5) halfway.
    static constexpr Color Clear() { return {0.f, 0.f, 0.f, 0.f}; }
};

/// Axis-aligned rectangle given by its minimum corner and size.
struct Rect {
    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;

    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    // Derived from x, so changing x moves the whole rectangle and keeps its width.
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    constexpr bool Contains(Vec2 p) const {
        // The maximum edges are outside: with x = 0 and width = 10, 0 is in and 10 is not.
        // Rectangles side by side therefore don't both claim a point on their shared edge, and a
        // zero or negative size contains nothing.
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    constexpr bool operator==(const Rect&) const = default;
};

/// Axis-aligned box given by centre and extents (half sizes).
struct Bounds {
    Vec3 center;
    Vec3 extents;

    constexpr Bounds() = default;
    // Takes the full size but stores half of it: size (2,4,0) becomes extents (1,2,0).
    constexpr Bounds(Vec3 center_, Vec3 size) : center(center_), extents(size * 0.5f) {}

    constexpr Vec3 size() const { return extents * 2.f; }
    constexpr Vec3 min() const { return center - extents; }
    constexpr Vec3 max() const { return center + extents; }
    constexpr void SetMinMax(Vec3 mn, Vec3 mx) {
        // The extents must be set first because the centre is computed from them: corners (0,0,0)
        // and (4,2,0) give extents (2,1,0) and centre (2,1,0). Each component of mn should not
        // exceed that of mx, or the extents turn negative and Contains fails for every point.
        extents = (mx - mn) * 0.5f;
        center = mn + extents;
    }
    /// Grows the box by `amount` in total on each axis (half on each side).
    constexpr void Expand(float amount) { extents = extents + Vec3{amount, amount, amount} * 0.5f; }
    // Grows by a separate total per axis: an amount of 2 on x adds 1 to each side. Negative
    // amounts shrink the box and can take the extents below zero.
    constexpr void Expand(Vec3 amount) { extents = extents + amount * 0.5f; }
    /// Inclusive containment test on all three axes.
    constexpr bool Contains(Vec3 p) const {
        // A flat box with z extent 0 contains only points whose z equals the centre's, so 2D tests
        // need matching z values.
        Vec3 mn = min(), mx = max();
        return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
    }
    constexpr bool Intersects(const Bounds& o) const {
        // Boxes overlap only if their ranges overlap on all three axes. Touching counts: x ranges
        // 0..1 and 1..2 intersect if y and z do too.
        Vec3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
        return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
    }
};

namespace math {
constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.f;
constexpr float kRad2Deg = 180.f / kPi;
// Expects lo <= hi. A NaN passes through unchanged because both comparisons are false.
constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float Clamp01(float v) { return Clamp(v, 0.f, 1.f); }
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Continues past a and b when t is outside 0..1, where Lerp stops at the ends.
constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
/// Inverse of Lerp: where `v` lies between a and b, clamped to 0..1.
constexpr float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.f; }
constexpr float Sign(float v) { return v >= 0.f ? 1.f : -1.f; }  // a 2D engine's Sign: 0 counts as positive
inline bool Approximately(float a, float b) {
    // The tolerance grows with the larger magnitude, about 0.001 for values near 1000. The fixed
    // floor of about 9.5e-7 takes over for small values, where a purely relative tolerance would
    // shrink to nothing and even 0 would not match 0 under the strict comparison.
    float m = std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::fmax(1e-6f * m, 1.1920929e-7f * 8.f);
}
float MoveTowards(float current, float target, float maxDelta);
/// Critically damped spring toward `target`; `currentVelocity` is carried
/// between calls. A `smoothTime` of 0 or less (or a zero `deltaTime`) jumps
/// to the target and clears the velocity instead of dividing by zero.
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                 float maxSpeed, float deltaTime);
// The caller keeps one velocity per moving value and starts it at zero for a start from rest. A
// maxSpeed of 0 or less means unlimited in this overload.
Vec2 SmoothDamp(Vec2 current, Vec2 target, Vec2& currentVelocity, float smoothTime, float maxSpeed,
                float deltaTime);
}  // namespace math

}  // namespace engine
