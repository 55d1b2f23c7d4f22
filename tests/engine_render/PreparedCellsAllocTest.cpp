// The render grid made ahead over a level's area: a renderer then moving
// into cells it never visited allocates nothing (this binary links the
// shared counting allocator); without the cells made ahead it does.
#include "AllocCounter.hpp"
#include "RenderFixture.hpp"

using namespace engine;

namespace {

class PreparedCells : public render_test::RenderFixture {
protected:
    /// A plain sprite (no probe: its notes would allocate themselves).
    SpriteRenderer* MakeMover() {
        auto* go = GameObject::Create("mover");
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->SetSprite("unit");
        return sr;
    }
    /// Frames of a sprite crossing 60 units to the right and 20 up, after
    /// a first frame that binned it; answers the allocations of those frames.
    uint64_t AllocationsOfACrossing(SpriteRenderer* sr) {
        rt.RunFrame();
        const uint64_t before = benchsupport::Allocations();
        benchsupport::TraceScope trace;
        for (int i = 1; i <= 120; ++i) {
            sr->transform().SetPosition({0.5f * i, i / 6.f, 0.f});
            rt.RunFrame();
        }
        return benchsupport::Allocations() - before;
    }
};

TEST_F(PreparedCells, ARendererEnteringCellsMadeAheadAllocatesNothing) {
    SpriteRenderer* sr = MakeMover();
    EXPECT_GT(render.PrepareCells(Rect{-4.f, -4.f, 70.f, 30.f}), 100);
    EXPECT_EQ(render.PrepareCells(Rect{-4.f, -4.f, 70.f, 30.f}), 0) << "cells are made once";
    EXPECT_EQ(AllocationsOfACrossing(sr), 0u);
}

TEST_F(PreparedCells, ACellCrowdedWithStandingSpritesStillHasRoomForTheMover) {
    // Eight sprites standing in one cell (2 units) where the mover passes:
    // as many as a cell first has room for.
    for (int i = 0; i < 8; ++i) MakeMover()->transform().SetPosition({10.2f + 0.1f * i, 3.f + 0.05f * i, 0.f});
    rt.RunFrame();
    SpriteRenderer* sr = MakeMover();
    render.PrepareCells(Rect{-4.f, -4.f, 70.f, 30.f});
    EXPECT_EQ(AllocationsOfACrossing(sr), 0u);
}

TEST_F(PreparedCells, WithoutThemTheSameCrossingAllocates) {
    SpriteRenderer* sr = MakeMover();
    EXPECT_GT(AllocationsOfACrossing(sr), 0u) << "each new cell is made as the sprite enters it";
}

TEST_F(PreparedCells, AnAreaTooLargeOrNotANumberMakesNone) {
    EXPECT_EQ(render.PrepareCells(Rect{0.f, 0.f, 1.0e6f, 1.0e6f}), 0);
    EXPECT_EQ(render.PrepareCells(Rect{0.f, 0.f, std::nanf(""), 4.f}), 0);
    EXPECT_EQ(render.PrepareCells(Rect{0.f, 0.f, 4.f, 4.f}, 4), 0) << "9 cells, limit 4";
    EXPECT_EQ(render.PrepareCells(Rect{0.f, 0.f, 4.f, 4.f}), 9);
}

}  // namespace
