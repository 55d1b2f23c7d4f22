#include "engine/scene/level/PhysicsComponents.hpp"

#include <cmath>
#include <cstdio>

#include "engine/physics/Collider2D.hpp"
#include "engine/physics/LayerMasks.hpp"
#include "engine/scene/Reflect.hpp"

namespace engine {

Result<uint32_t> ReadLayerMask(const Value& v) {
    if (v.IsNumber()) {
        double d = v.AsNumber();
        if (d < 0 || d > 4294967295.0 || d != static_cast<double>(static_cast<uint32_t>(d)))
            return Error{"", "a layer mask must be a whole number from 0 to 4294967295"};
        return static_cast<uint32_t>(d);
    }
    if (v.IsString()) return LayerMaskFromText(v.AsString());
    if (v.IsArray()) {
        std::vector<std::string> names;
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].IsString()) return Error{"", "layer names must be strings (item " + std::to_string(i) + ")"};
            names.push_back(v[i].AsString());
        }
        return LayerMaskFromNames(names);
    }
    return Error{"", std::string("expected a layer mask (number, names), got ") + v.TypeName()};
}

namespace {

// Collider geometry is checked as it is read: a size of 1e30, a number that
// turns infinite as a float (1e39) or a negative box would reach Box2D,
// which asserts on it (Debian's build keeps its asserts) the first time the
// body is built or a ray meets it. Nothing in a level is anywhere near
// kMaxColliderExtent units across.
constexpr double kMaxColliderExtent = 10000.0;

std::string Number(double d) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", d);
    return text;
}

/// A 2-vector of collider geometry: [x, y] or {"x":, "y":}, each finite and
/// within the extent; `positive` also asks both to be above 0 (a size).
Result<void> ReadGeometry(const Value& v, Vec2& out, bool positive) {
    static const char* names[] = {"x", "y"};
    double d[2] = {out.x, out.y};
    if (v.IsArray()) {
        if (v.size() != 2) return Error{"", "expected an array of 2 numbers"};
        for (int i = 0; i < 2; ++i) {
            if (!v[i].IsNumber()) return Error{"", "item " + std::to_string(i) + " is not a number"};
            d[i] = v[i].AsNumber();
        }
    } else if (v.IsObject()) {
        for (int i = 0; i < 2; ++i)
            if (const Value* c = v.Find(names[i])) {
                if (!c->IsNumber()) return Error{"", std::string("member ") + names[i] + " is not a number"};
                d[i] = c->AsNumber();
            }
    } else {
        return Error{"", std::string("expected an array of 2 numbers, got ") + v.TypeName()};
    }
    for (int i = 0; i < 2; ++i) {
        if (!std::isfinite(d[i]) || std::fabs(d[i]) > kMaxColliderExtent)
            return Error{"", std::string(names[i]) + " = " + Number(d[i]) + " is out of range (at most " +
                                 Number(kMaxColliderExtent) + " units)"};
        if (positive && !(d[i] > 0.0))
            return Error{"", std::string(names[i]) + " = " + Number(d[i]) + " must be above 0"};
    }
    out = {static_cast<float>(d[0]), static_cast<float>(d[1])};
    return {};
}

Result<void> ReadPoints(const Value& v, std::vector<Vec2>& out) {
    if (!v.IsArray()) return Error{"", std::string("expected an array of points, got ") + v.TypeName()};
    std::vector<Vec2> points(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        if (Result<void> r = ReadGeometry(v[i], points[i], false); !r)
            return std::move(r).error().Within("item " + std::to_string(i));
    out = std::move(points);
    return {};
}

template <class T>
void ColliderFields(TypeBuilder<T>& b) {
    b.Custom("offset", "Vector2",
             [](T& c, const Value& v, LoadContext&) { return ReadGeometry(v, c.offset, false); });
    b.Field("isTrigger", static_cast<bool T::*>(&Collider2D::isTrigger));
}

template <class T>
void PointsField(TypeBuilder<T>& b) {
    b.Custom("points", "Vector2[]", [](T& c, const Value& v, LoadContext&) { return ReadPoints(v, c.points); });
}
}  // namespace

void RegisterPhysicsComponents() {
    ComponentRegistry& reg = ComponentRegistry::Get();
    reg.Register<Rigidbody2D>("Rigidbody2D").Field("bodyType", &Rigidbody2D::bodyType);
    auto box = reg.Register<BoxCollider2D>("BoxCollider2D");
    box.Custom("size", "Vector2",
               [](BoxCollider2D& c, const Value& v, LoadContext&) { return ReadGeometry(v, c.size, true); });
    ColliderFields(box);
    auto poly = reg.Register<PolygonCollider2D>("PolygonCollider2D");
    PointsField(poly);
    ColliderFields(poly);
    auto edge = reg.Register<EdgeCollider2D>("EdgeCollider2D");
    PointsField(edge);
    ColliderFields(edge);
    reg.Name<TilemapCollider2D>("TilemapCollider2D");  // made by the level build, not by content
    reg.Name<TileCellCollider2D>("TileCellCollider2D");  // the same (breakable tiles)
}

}  // namespace engine
