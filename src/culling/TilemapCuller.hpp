#pragma once
// Tilemap collider blocks switched by the camera: every 0.3 s, with the
// camera's view grown by 30 units, each collider's object is active exactly
// when the collider is near the view (rectangle overlap, so a block larger
// than the view or straddling its edge stays on). StartCulling first takes
// the player's box collider.

#include <vector>

#include "culling/PollingCuller.hpp"
#include "engine/object/Object.hpp"
#include "engine/physics/Collider2D.hpp"


class TilemapCuller : public PollingCuller {
public:
    static inline const Hob::LogSystem::HobLog<TilemapCuller> Log{};
    static constexpr float kPeriod = 0.3f;
    static constexpr float kGrow = 30.f;

    std::vector<engine::Handle<engine::BoxCollider2D>> _colliders;
    engine::Bounds cameraBounds;

    void StartCulling() override;
    void Pass(const engine::Bounds& camera);
    engine::BoxCollider2D* playerCollider() const { return _playerCollider.Get(); }
    static void Register();

protected:
    engine::Routine Run() override;
    void RestoreAll() override;

private:
    engine::Handle<engine::BoxCollider2D> _playerCollider;
    CulledMarks _marks;
    /// Each collider's bounds, taken when culling starts (the blocks are static).
    std::vector<engine::Bounds> _bounds;
};
