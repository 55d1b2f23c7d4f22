#include "engine/scene/level/PhysicsComponents.hpp"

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
template <class T>
void ColliderFields(TypeBuilder<T>& b) {
    b.Field("offset", static_cast<Vec2 T::*>(&Collider2D::offset));
    b.Field("isTrigger", static_cast<bool T::*>(&Collider2D::isTrigger));
}
}  // namespace

void RegisterPhysicsComponents() {
    ComponentRegistry& reg = ComponentRegistry::Get();
    reg.Register<Rigidbody2D>("Rigidbody2D").Field("bodyType", &Rigidbody2D::bodyType);
    auto box = reg.Register<BoxCollider2D>("BoxCollider2D");
    box.Field("size", &BoxCollider2D::size);
    ColliderFields(box);
    auto poly = reg.Register<PolygonCollider2D>("PolygonCollider2D");
    poly.Field("points", static_cast<std::vector<Vec2> PolygonCollider2D::*>(&PointsCollider2D::points));
    ColliderFields(poly);
    auto edge = reg.Register<EdgeCollider2D>("EdgeCollider2D");
    edge.Field("points", static_cast<std::vector<Vec2> EdgeCollider2D::*>(&PointsCollider2D::points));
    ColliderFields(edge);
    reg.Name<TilemapCollider2D>("TilemapCollider2D");  // made by the level build, not by content
    reg.Name<TileCellCollider2D>("TileCellCollider2D");  // the same (breakable tiles)
}

}  // namespace engine
