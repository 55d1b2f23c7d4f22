// A tile layer with parallax: it scrolls at its factor times the camera's
// speed, lies as placed when the view is centred on its origin, and repeats
// beyond its edges so it fills any view; a plain layer is unchanged.
#include <algorithm>
#include <cmath>

#include "RenderFixture.hpp"
#include "engine/render/DrawList.hpp"
#include "engine/render/TilemapRenderer.hpp"

using namespace engine;

namespace {

class TilemapParallaxTest : public render_test::RenderFixture {
protected:
    /// A 4×2 layer of 1-unit cells, top-left at (0, 2), one cell set at (1, 0).
    TilemapRenderer* MakeLayer() {
        auto* go = GameObject::Create("Backdrop");
        auto* layer = go->AddComponent<TilemapRenderer>();
        layer->SetGrid(4, 2, {1.f, 1.f}, {0.f, 2.f});
        EXPECT_TRUE(layer->MapVisual(1, "unit"));
        layer->SetCell(1, 0, 1);
        return layer;
    }
    /// Draws the layer for a view of `w`×`h` units centred on (cx, cy), 10 px a unit.
    static DrawList Draw(const TilemapRenderer& layer, float cx, float cy, float w = 4.f, float h = 2.f) {
        DrawList out;
        out.view.world = Rect{cx - w / 2, cy - h / 2, w, h};
        out.view.viewport = Rect{0.f, 0.f, w * 10.f, h * 10.f};
        out.view.pixelsPerUnit = 10.f;
        layer.EmitDraw(out);
        return out;
    }
    /// World x of the left edges of the drawn cells, sorted.
    static std::vector<float> Lefts(const DrawList& d) {
        std::vector<float> xs;
        for (const DrawCmd& c : d.cmds) xs.push_back(d.view.world.x + c.x / 10.f);
        std::sort(xs.begin(), xs.end());
        return xs;
    }
};

TEST_F(TilemapParallaxTest, APlainLayerMovesWithTheWorldAndEndsAtItsEdges) {
    TilemapRenderer* layer = MakeLayer();
    EXPECT_EQ(Lefts(Draw(*layer, 2.f, 1.f)), std::vector<float>{1.f});
    EXPECT_EQ(Lefts(Draw(*layer, 12.f, 1.f)), std::vector<float>{}) << "nothing beyond its edge";
}

TEST_F(TilemapParallaxTest, AHalfSpeedLayerShiftsByHalfTheCameraMoveAndRepeats) {
    TilemapRenderer* layer = MakeLayer();
    layer->SetParallax({0.5f, 1.f}, {2.f, 1.f});
    // Centred on the origin: as placed.
    EXPECT_EQ(Lefts(Draw(*layer, 2.f, 1.f)), std::vector<float>{1.f});
    // The camera 4 units right: the layer 2 units right, so the cell at 3;
    // its copy one layer width (4) further left shows at -1, out of view.
    EXPECT_EQ(Lefts(Draw(*layer, 6.f, 1.f)), std::vector<float>{7.f}) << "the repeat one layer further on";
    // View 4..7 centred on 5.5: the layer shifted by 1.75, its cell at
    // 2.75..3.75 out of view, the copy at 6.75 in (cells land on whole pixels).
    const std::vector<float> moved = Lefts(Draw(*layer, 5.5f, 1.f, 3.f));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_NEAR(moved[0], 6.75f, 0.051f) << "shifted by half the move";
    // Far beyond the layer's own extent the view is still filled with it.
    DrawList far = Draw(*layer, 102.f, 1.f, 16.f);
    EXPECT_EQ(far.cmds.size(), 4u) << "one set cell per 4-unit repeat across a 16-unit view";
    // Rows do not repeat (factor 1 upright): above the layer nothing.
    EXPECT_TRUE(Draw(*layer, 2.f, 5.f).cmds.empty());
}

TEST_F(TilemapParallaxTest, AParallaxLayerIsAlwaysInTheVisibleSet) {
    TilemapRenderer* layer = MakeLayer();
    layer->SetParallax({0.25f, 0.25f});
    MoveCamera(500.f, -300.f);
    rt.RunFrame();
    EXPECT_TRUE(layer->isVisible()) << "where it shows depends on the camera";
    const Bounds b = layer->bounds();
    EXPECT_LT(b.min().x, -1000.f);
    EXPECT_GT(b.max().y, 1000.f);
}

}  // namespace
