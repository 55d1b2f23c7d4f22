// Pointer hits in draw order, blocking panels, and what buttons, toggles
// and sliders do with the pointer and with calls.

#include <string>
#include <vector>

#include "UiFixture.hpp"

using namespace engine;
using namespace engine::ui;
using ui_test::UiFixture;

namespace {

// Drives the UiSystem with pointer positions and direct calls, then checks which Selectable is hit
// and which events its listeners receive. Elements are an image plus a control on a canvas that
// matches the window one to one, so expected positions can be read off the layout. Several tests
// carry state from one step to the next, such as which button is hovered or what value is set, so
// the order of their steps matters. Listeners write into local logs, which are compared as whole
// sequences to catch extra events as well as absent ones.
class UiPointerTest : public UiFixture {
protected:
    /// A button with an image of the given size at a canvas position
    /// (canvas and window are both 1280×720, window y down).
    Button* MakeButton(Component* parent, const char* name, Vec2 pos, Vec2 size = {100, 100}) {
        RectTransform* rt = Element(parent, name, pos, size);
        // The image is what the pointer meets: the hit test below takes a button out of reach by
        // changing nothing but its image's drawEnabled or raycastTarget.
        rt->gameObject()->AddComponent<Image>();
        return rt->gameObject()->AddComponent<Button>();
    }
    // Flips canvas y into window y, so (690, 380) becomes (690, 340). It holds while the canvas is
    // 720 high at scale 1.
    static Vec2 Pixel(float canvasX, float canvasY) { return {canvasX, 720.f - canvasY}; }
};

TEST_F(UiPointerTest, TheLastDrawnElementUnderThePointerIsHitAndAPanelBlocks) {
    Canvas* low = MakeCanvas("Low", 0);
    Canvas* high = MakeCanvas("High", 5);
    // Both buttons cover the canvas centre (640, 360); B is the later sibling.
    Button* a = MakeButton(low, "A", {0, 0});
    // A spans x 590 to 690 and B 620 to 720, so 640 lies in both while 600 lies in A alone.
    Button* b = MakeButton(low, "B", {30, 0});
    UiSystem& ui = UiSystem::Get();

    // The steps are cumulative: a change stays in force for the steps after it, so they can't be
    // reordered or run singly.
    struct Step {
        const char* what;
        std::function<void()> change;
        Vec2 at;
        Selectable* expected;
    };
    // Empty until the blocking step creates it. The lambdas capture the variable by reference, so
    // later steps see the panel made then.
    RectTransform* panel = nullptr;
    const Step steps[] = {
        {"the later sibling is drawn over the earlier", [] {}, Pixel(640, 360), b},
        {"only A is there", [] {}, Pixel(600, 360), a},
        {"nothing there", [] {}, Pixel(100, 100), nullptr},
        {"B not drawn", [&] { b->GetComponent<Image>()->drawEnabled = false; }, Pixel(640, 360), a},
        {"B drawn but taking no hits",
         [&] {
             b->GetComponent<Image>()->drawEnabled = true;
             b->GetComponent<Image>()->raycastTarget = false;
         },
         Pixel(640, 360), a},
        {"B back", [&] { b->GetComponent<Image>()->raycastTarget = true; }, Pixel(640, 360), b},
        {"B inactive", [&] { b->gameObject()->SetActive(false); }, Pixel(640, 360), a},
        {"a panel on the higher canvas blocks",
         [&] {
             b->gameObject()->SetActive(true);
             // Larger than the 1280×720 canvas, so it covers the whole window. It has an image but
             // no Selectable, so it stops the pointer and yields null.
             panel = Element(high, "Panel", {0, 0}, {2000, 2000});
             panel->gameObject()->AddComponent<Image>();
         },
         Pixel(640, 360), nullptr},
        {"a button on the panel is hit through it",
         [&] {
             MakeButton(panel, "OnPanel", {0, 0}, {10, 10});
         },
         Pixel(640, 360), nullptr /* set below */},
        {"the panel switched off lets the pointer through", [&] { panel->gameObject()->SetActive(false); },
         Pixel(640, 360), b},
        {"the higher canvas' order lowered below the other",
         [&] {
             panel->gameObject()->SetActive(true);
             // Written as a plain field with no call to re-sort, so the hit test has to read the
             // order afresh.
             high->sortingOrder = -1;
         },
         Pixel(640, 360), b},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        Selectable* expected = s.expected;
        // This button doesn't exist when the table is built, so it is looked up after the step's
        // change has run.
        if (std::string(s.what) == "a button on the panel is hit through it")
            expected = panel->FindChild("OnPanel")->GetComponent<Button>();
        EXPECT_EQ(ui.HitSelectable(s.at), expected);
    }
}

TEST_F(UiPointerTest, AClickIsADownAndAnUpOnTheSameInteractableButton) {
    Canvas* canvas = MakeCanvas();
    Button* a = MakeButton(canvas, "A", {-200, 0});
    Button* b = MakeButton(canvas, "B", {200, 0});
    std::vector<std::string> log;
    for (Button* btn : {a, b}) {
        // Copied into each listener by value, because this string ends with the loop pass while
        // the listeners run later.
        std::string n = btn->gameObject()->name();
        btn->onClick.Add([&log, n] { log.push_back(n + ".click"); });
        btn->onPointerDown.Add([&log, n](const PointerEvent&) { log.push_back(n + ".down"); });
        btn->onPointerUp.Add([&log, n](const PointerEvent&) { log.push_back(n + ".up"); });
        btn->onPointerEnter.Add(
            [&log, n](const PointerEvent& e) { log.push_back(n + ".enter" + (e.primaryHeld ? "(held)" : "")); });
        btn->onPointerExit.Add(
            [&log, n](const PointerEvent& e) { log.push_back(n + ".exit" + (e.primaryHeld ? "(held)" : "")); });
    }
    UiSystem& ui = UiSystem::Get();
    Vec2 atA = Pixel(440, 360), atB = Pixel(840, 360), nowhere = Pixel(640, 100);
    // Clears the log, runs the actions and returns what they logged, joined by spaces. Hover and
    // press state carry over between runs, and the expected strings rely on that.
    auto run = [&](std::function<void()> f) {
        log.clear();
        f();
        std::string out;
        for (auto& s : log) out += (out.empty() ? "" : " ") + s;
        return out;
    };
    // A press with no move before it still enters the button first. The pointer stays over A after
    // the release, which is why the next run starts with an exit.
    EXPECT_EQ(run([&] {
                  ui.PointerDown(atA);
                  ui.PointerUp(atA);
              }),
              "A.enter A.down A.up A.click");
    EXPECT_EQ(run([&] { ui.PointerMove(nowhere); }), "A.exit");
    // The button that took the press also gets the release, even with the pointer elsewhere. B
    // sees the pointer enter, marked as held, but gets neither a down nor an up, and stays hovered
    // for the next run.
    EXPECT_EQ(run([&] {
                  ui.PointerDown(atA);
                  ui.PointerMove(atB);
                  ui.PointerUp(atB);
              }),
              "A.enter A.down A.exit(held) B.enter(held) A.up")
        << "released over another button: no click";
    EXPECT_EQ(run([&] {
                  ui.PointerMove(atA);
                  ui.PointerMove(nowhere);
              }),
              "B.exit A.enter A.exit");
    a->interactable = false;
    EXPECT_EQ(run([&] {
                  ui.PointerDown(atA);
                  ui.PointerUp(atA);
              }),
              "A.enter A.down A.up")
        << "a button that is not interactable is not clicked";
    // Press() obeys interactable too. When it is allowed it raises the click alone, with no down
    // or up around it.
    EXPECT_EQ(run([&] { a->Press(); }), "");
    a->interactable = true;
    EXPECT_EQ(run([&] { a->Press(); }), "A.click");
    // A click whose own listener switches the button off still ends the press.
    a->onClick.Add([&] { a->interactable = false; });
    // There is no enter here because the pointer hasn't left A since its last press there.
    EXPECT_EQ(run([&] {
                  ui.PointerDown(atA);
                  ui.PointerUp(atA);
              }),
              "A.down A.up A.click");
    EXPECT_FALSE(a->pressed());
}

TEST_F(UiPointerTest, AToggleTellsOnlyOfChangesAndCanBeSetQuietly) {
    Canvas* canvas = MakeCanvas();
    RectTransform* rt = Element(canvas, "Toggle");
    rt->gameObject()->AddComponent<Image>();
    Toggle* t = rt->gameObject()->AddComponent<Toggle>();
    std::vector<bool> seen;
    t->onValueChanged.Add([&](bool on) { seen.push_back(on); });
    t->SetIsOn(true);
    t->SetIsOn(true);
    // The quiet call does change the stored value, so the SetIsOn(false) below finds nothing to
    // change and stays silent.
    t->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(t->isOn());
    t->SetIsOn(false);
    UiSystem::Get().PointerDown(Pixel(640, 360));
    UiSystem::Get().PointerUp(Pixel(640, 360));
    EXPECT_TRUE(t->isOn());
    // One entry from the first SetIsOn(true) and one from the click; the repeated and the quiet
    // calls add nothing.
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
}

TEST_F(UiPointerTest, ASliderClampsTellsOfChangesAndFollowsADrag) {
    Canvas* canvas = MakeCanvas();
    RectTransform* rt = Element(canvas, "Slider", {0, 0}, {200, 20});  // x 540..740
    rt->gameObject()->AddComponent<Image>();
    Slider* s = rt->gameObject()->AddComponent<Slider>();
    s->minValue = 0.f;
    s->maxValue = 10.f;
    std::vector<float> seen;
    s->onValueChanged.Add([&](float v) { seen.push_back(v); });
    struct Case {
        float set;
        float value;
    };
    // Out-of-range values are clamped before they are compared with the current one. The second 5
    // changes nothing, and NaN ends at the 0 already held, so five calls produce three events.
    for (Case c : {Case{5.f, 5.f}, Case{5.f, 5.f}, Case{12.f, 10.f}, Case{-3.f, 0.f}, Case{NAN, 0.f}}) {
        s->SetValue(c.set);
        EXPECT_FLOAT_EQ(s->value(), c.value);
    }
    EXPECT_EQ(seen, (std::vector<float>{5.f, 10.f, 0.f}));
    seen.clear();
    UiSystem& ui = UiSystem::Get();
    // The box's width is the track: (590 - 540) / 200 = 0.25, and a quarter of 0 to 10 is 2.5.
    ui.PointerDown(Pixel(590, 360));  // a quarter along
    EXPECT_FLOAT_EQ(s->value(), 2.5f);
    // y 380 is above the box, which spans 350 to 370, but the slider holds the drag from the
    // press. (690 - 540) / 200 gives 0.75.
    ui.PointerMove(Pixel(690, 380));  // dragged off the box vertically: still follows
    EXPECT_FLOAT_EQ(s->value(), 7.5f);
    ui.PointerMove(Pixel(900, 360));
    EXPECT_FLOAT_EQ(s->value(), 10.f);
    ui.PointerUp(Pixel(900, 360));
    // The track's left end, which would set 0 if the drag were still running.
    ui.PointerMove(Pixel(540, 360));
    EXPECT_FLOAT_EQ(s->value(), 10.f) << "no drag after the release";
    s->wholeNumbers = true;
    // 3.4 is rounded to 3, and listeners are told the rounded value.
    s->SetValue(3.4f);
    EXPECT_FLOAT_EQ(s->value(), 3.f);
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.3f);
    EXPECT_EQ(seen, (std::vector<float>{2.5f, 7.5f, 10.f, 3.f}));
}

TEST_F(UiPointerTest, TheCursorHookIsToldOfEveryChange) {
    std::vector<bool> seen;
    UiSystem::Get().cursorHook = [&](bool v) { seen.push_back(v); };
    UiSystem::Get().SetCursorVisible(false);
    EXPECT_FALSE(UiSystem::Get().cursorVisible());
    UiSystem::Get().SetCursorVisible(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    // The UiSystem outlives this test, and the hook refers to the local `seen`, so it must be
    // removed before the test returns.
    UiSystem::Get().cursorHook = nullptr;
}

}  // namespace

namespace {

TEST_F(UiPointerTest, ElementsTellWhenTheyStartAndStopBeingActive) {
    Canvas* canvas = MakeCanvas();
    RectTransform* panel = Element(canvas, "Panel");
    Button* b = MakeButton(panel, "B", {0, 0});
    Image* img = b->GetComponent<Image>();
    std::string log;
    // Connections end before `log` does (the elements outlive the test body).
    Connection c[] = {
        img->onEnabled.Connect([&] { log += "image+ "; }), img->onDisabled.Connect([&] { log += "image- "; }),
        b->onEnabled.Connect([&] { log += "button+ "; }), b->onDisabled.Connect([&] { log += "button- "; })};
    // Switching off the parent reaches the components of its child. The image reports before the
    // button, in the order they were added, both going off and coming on.
    panel->gameObject()->SetActive(false);
    panel->gameObject()->SetActive(true);
    img->SetEnabled(false);
    // Already disabled, so nothing is logged. Disabling the image by itself doesn't touch the
    // button's state either.
    img->SetEnabled(false);
    img->SetEnabled(true);
    EXPECT_EQ(log, "image- button- image+ button+ image- image+ ");
}

}  // namespace
