// The UI tween targets move what they name, on game or real time, and end
// with their element.

#include "UiFixture.hpp"
#include "engine/time/Time.hpp"
#include "engine/ui/UiTweens.hpp"

using namespace engine;
using namespace engine::ui;
using ui_test::UiFixture;

namespace {

// Runs UI tweens frame by frame and checks that they reach their targets on the right clock.
// Tweens and the time scale are global, so they are set up and put back around each test.
class UiTweenTest : public UiFixture {
protected:
    UiTweenTest() { tween::Init(); }
    ~UiTweenTest() override {
        // Runs before the base fixture is destroyed, so no tween is left pointing at its elements.
        tween::KillAll();
        Time::SetTimeScale(1.f);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.RunFrame();
    }
};

TEST_F(UiTweenTest, EachTargetReachesItsEndOnItsClock) {
    Canvas* canvas = MakeCanvas();
    RectTransform* panel = Element(canvas, "Panel", {0, 0}, {200, 200});
    // The scale makes the world y target need converting: 300 is 60 below the centre at 360, which
    // is -120 in the panel's units.
    panel->transform().SetLocalScale({0.5f, 0.5f, 1.f});
    RectTransform* e = Element(panel, "E", {10, 20});
    Image* img = e->gameObject()->AddComponent<Image>();
    img->color = Color{1, 1, 1, 1};
    struct Case {
        const char* name;
        bool realTime;
        std::function<Tween()> start;
        std::function<bool()> reached;
    };
    // The cases share one element, and the alpha check expects the green of 0.5 left by the colour
    // case, so their order matters.
    const Case cases[] = {
        {"colour", false,
         [&] {
             return ColorTo(*img, Color{0, 0.5f, 1, 0.25f}, 0.5f);
         },
         [&] {
             return img->color == Color{0, 0.5f, 1, 0.25f};
         }},
        {"alpha on real time", true, [&] { return FadeTo(*img, 0.f, 0.5f); },
         [&] { return img->color.a == 0.f && img->color.g == 0.5f; }},
        {"local x on real time", true, [&] { return LocalXTo(*e, 15.f, 0.5f); },
         [&] { return e->anchoredPosition.x == 15.f; }},
        {"world y", false, [&] { return WorldYTo(*e, 300.f, 0.5f); },
         [&] { return std::abs(e->WorldY() - 300.f) < 1e-3f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Time::SetTimeScale(0.f);  // paused: only real-time tweens move
        Tween t = c.start();
        if (c.realTime) t.SetUpdate(true);
        Frames(40);
        EXPECT_EQ(c.reached(), c.realTime);
        Time::SetTimeScale(1.f);
        Frames(40);
        EXPECT_TRUE(c.reached());
    }
    // A tween on an element that goes ends with it.
    Tween t = LocalXTo(*e, 100.f, 1.f);
    // Two frames leave the one-second tween unfinished, so its end must come from destroying the
    // element.
    Frames(2);
    Destroy(e->gameObject());
    Frames(2);
    EXPECT_FALSE(t.IsActive());
}

}  // namespace
