// The carousel's wrapping and its set-up faults, the pressed look of a
// button's label, the selection arrow's real-time tween, and texts that
// follow the language.

#include <string>
#include <vector>

#include "MenuFixture.hpp"
#include "core/frame/GameSettings.hpp"
#include "engine/time/Time.hpp"
#include "localization/HUDText.hpp"
#include "localization/LocalizationManager.hpp"
#include "ui/TextSnapOnMouseDown.hpp"

namespace {

// Puts menu widgets on the fixture's canvas, drives them through their own calls or simulated
// pointer events, and reads back text, position, log lines and sound calls. Sounds are looked up
// in StandIns and log lines in capture, which are shared records, so a test clears them just
// before the step it measures. Motion is stepped with rt.RunFrame(), and the language is switched
// through the one LocalizationManager.
class UiWidgetsTest : public MenuFixture {
protected:
    // The listener is added before the caller runs Setup, so the starting value is recorded too.
    // It keeps the seen pointer, so the vector must outlive the carousel's use; null means no
    // listener.
    OneItemCarousel* MakeCarousel(std::vector<std::string>* seen) {
        engine::ui::RectTransform* rt = Element(canvas, "Carousel");
        auto* c = rt->gameObject()->AddComponent<OneItemCarousel>();
        c->CurrentText = Element(rt->gameObject(), "Value")->gameObject()->AddComponent<engine::ui::Text>();
        if (seen) c->OnValueChanged.Add([seen](const std::string& v) { seen->push_back(v); });
        return c;
    }
};

TEST_F(UiWidgetsTest, TheCarouselWrapsBothWaysAndShowsItsValue) {
    std::vector<std::string> seen;
    OneItemCarousel* c = MakeCarousel(&seen);
    c->Setup({"english", "french", "german"}, 0);
    c->SelectLeft();
    EXPECT_EQ(c->index(), 2) << "at the first value, Left goes to the last";
    EXPECT_EQ(c->CurrentText->text(), "german");
    // From index 2, Right wraps to 0 (english), and the second Right goes on to 1 (french).
    c->SelectRight();
    c->SelectRight();
    EXPECT_EQ(c->CurrentValue(), "french");
    // Three moves give four entries, because Setup itself reports the starting value.
    EXPECT_EQ(seen, (std::vector<std::string>{"english", "german", "english", "french"}));
}

TEST_F(UiWidgetsTest, TheCarouselsSetUpFaultsAreLoggedAndSelectTheFirstValue) {
    struct Case {
        const char* name;
        // A function, so that a case can pick the Setup overload: an int is a start index, a
        // std::string is a default value to search for.
        std::function<void(OneItemCarousel&)> setup;
        int index;
        // Null means that nothing at all may be logged.
        const char* logged;
    };
    const std::vector<std::string> values = {"a", "b", "c"};
    const Case cases[] = {
        {"start index -1", [&](OneItemCarousel& c) { c.Setup(values, -1); }, 0, "index -1 is outside the 3 values"},
        {"start index past the end", [&](OneItemCarousel& c) { c.Setup(values, 3); }, 0, "index 3 is outside"},
        {"default not in the list", [&](OneItemCarousel& c) { c.Setup(values, std::string("z")); }, 0,
         "Could not find default value! Object:Carousel"},
        {"default in the list", [&](OneItemCarousel& c) { c.Setup(values, std::string("c")); }, 2, nullptr},
        {"no values",
         [&](OneItemCarousel& c) {
             // With no values the wrap has a count of zero to deal with; both moves must leave the
             // index at 0.
             c.Setup(std::vector<std::string>{}, 0);
             c.SelectLeft();
             c.SelectRight();
         },
         0, "has no values to select"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Lines left from an earlier case would break the check for an empty log.
        capture.Clear();
        OneItemCarousel* c = MakeCarousel(nullptr);
        k.setup(*c);
        EXPECT_EQ(c->index(), k.index);
        if (k.logged)
            EXPECT_TRUE(capture.Contains(k.logged)) << capture.Dump();
        else
            EXPECT_TRUE(capture.Lines().empty()) << capture.Dump();
        // The carousels are not destroyed between cases, so each is switched off before the next
        // is made.
        c->gameObject()->SetActive(false);
    }
}

TEST_F(UiWidgetsTest, TheLabelSnapsDownWhileHeldAndAlwaysComesBack) {
    // A button with one label per language; the French one is shown.
    engine::ui::RectTransform* rt = Element(canvas, "Button");
    // Centred on (640, 360), the button spans x 540 to 740 and y 320 to 400, so the away point
    // (10, 10) is off it.
    rt->sizeDelta = {200, 80};
    rt->gameObject()->AddComponent<engine::ui::Image>();
    auto* button = rt->gameObject()->AddComponent<engine::ui::Button>();
    engine::ui::RectTransform* en = Element(rt->gameObject(), "Label_english");
    en->gameObject()->AddComponent<engine::ui::Text>();
    // The two labels rest at different heights, 10 and 20, so a label put back to the other's
    // height would show.
    en->anchoredPosition = {0, 10};
    engine::ui::RectTransform* fr = Element(rt->gameObject(), "Label_french");
    fr->gameObject()->AddComponent<engine::ui::Text>();
    fr->anchoredPosition = {0, 20};
    en->gameObject()->SetActive(false);
    auto* snap = rt->gameObject()->AddComponent<TextSnapOnMouseDown>();
    snap->buttonDownClip = "down";
    snap->buttonUpClip = "up";
    // The fixture's canvas is 1280×720: the button sits at its centre, (640, 360).
    this->rt.RunFrame();
    engine::ui::UiSystem& ui = engine::ui::UiSystem::Get();
    const engine::Vec2 at{640, 360}, away{10, 10};
    auto y = [](engine::ui::RectTransform* l) { return l->anchoredPosition.y; };

    StandIns::Clear();
    ui.PointerDown(at);
    EXPECT_TRUE(snap->held);
    // The press moves the label down by 2 units, from 20 to 18.
    EXPECT_FLOAT_EQ(y(fr), 18.f);
    EXPECT_TRUE(StandIns::Called("SoundManager.PlayAndDestroy(down,0.5)")) << StandIns::Calls().size();
    ui.PointerUp(at);
    EXPECT_FALSE(snap->held);
    EXPECT_FLOAT_EQ(y(fr), 20.f);

    // After a change of language the label shown is the one that moves.
    fr->gameObject()->SetActive(false);
    en->gameObject()->SetActive(true);
    ui.PointerDown(at);
    // The same 2 units from its own height, 10 to 8, while the hidden French label stays at 20.
    EXPECT_FLOAT_EQ(y(en), 8.f);
    EXPECT_FLOAT_EQ(y(fr), 20.f);
    ui.PointerUp(at);
    EXPECT_FLOAT_EQ(y(en), 10.f);

    // Switched off while held: the release still puts the label back.
    ui.PointerDown(at);
    button->interactable = false;
    ui.PointerUp(at);
    EXPECT_FALSE(snap->held);
    EXPECT_FLOAT_EQ(y(en), 10.f);
    // The press is ignored, but its release still follows so that the next block starts with the
    // pointer up.
    ui.PointerDown(at);
    EXPECT_FALSE(snap->held) << "a button that is not interactable does not snap";
    ui.PointerUp(at);

    // The button's own click switches it off.
    button->interactable = true;
    // The click comes with the release, so the button stops being interactable while PointerUp is
    // still at work.
    button->onClick.Add([button] { button->interactable = false; });
    ui.PointerDown(at);
    ui.PointerUp(at);
    EXPECT_FALSE(snap->held);
    EXPECT_FLOAT_EQ(y(en), 10.f);

    // Dragged off while held: released with the release sound.
    button->onClick.Clear();
    button->interactable = true;
    // The earlier releases may have left the same "up" call, which would satisfy the check below.
    StandIns::Clear();
    ui.PointerDown(at);
    ui.PointerMove(away);
    EXPECT_FALSE(snap->held);
    EXPECT_FLOAT_EQ(y(en), 10.f);
    EXPECT_TRUE(StandIns::Called("SoundManager.PlayAndDestroy(up,0.5)"));
    ui.PointerMove(at);  // back on with the button still down: pressed again
    EXPECT_TRUE(snap->held);
    EXPECT_FLOAT_EQ(y(en), 8.f);
    ui.PointerUp(at);
    EXPECT_FLOAT_EQ(y(en), 10.f);
}

TEST_F(UiWidgetsTest, TheSelectionArrowSwingsFiveUnitsOnRealTimeWhileTheGameIsPaused) {
    UiMenuItem* item = ButtonItem("Item", nullptr);
    engine::ui::RectTransform* arrow = item->ArrowRefPos.Get();
    // Set before the item is selected, because the swing is measured from the arrow's resting
    // place: -120 to -115.
    arrow->anchoredPosition = {-120, 0};
    // At scale 0 a tween on game time would stay at -120 and fail the check of the upper end.
    engine::Time::SetTimeScale(0.f);
    item->SelectItem();
    EXPECT_TRUE(arrow->gameObject()->activeSelf());
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 60; ++i) {
        rt.RunFrame();
        lo = std::min(lo, arrow->anchoredPosition.x);
        hi = std::max(hi, arrow->anchoredPosition.x);
    }
    // Frames sample the swing at separate moments and can miss its exact ends, hence the tolerance
    // of half a unit.
    EXPECT_NEAR(lo, -120.f, 0.5f);
    EXPECT_NEAR(hi, -115.f, 0.5f);
    item->DeselectItem();
    EXPECT_FALSE(arrow->gameObject()->activeSelf());
    item->SelectItem();  // the same tween again, not a second one on top
    // hi keeps its value from the first loop, so the check after this one can fail only by
    // overshoot, as a second tween starting from a displaced arrow would cause.
    for (int i = 0; i < 60; ++i) {
        rt.RunFrame();
        hi = std::max(hi, arrow->anchoredPosition.x);
    }
    EXPECT_NEAR(hi, -115.f, 0.5f);
    // The time scale is global and would stay at 0 for whatever runs next.
    engine::Time::SetTimeScale(1.f);
}

TEST_F(UiWidgetsTest, AShownTextChangesWithTheLanguageAndAHiddenOneWhenShownAgain) {
    LocalizationManager* m = LocalizationManager::Existing();
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->SetLanguage("french"));
    engine::ui::RectTransform* rt = Element(canvas, "Options");
    auto* text = rt->gameObject()->AddComponent<engine::ui::Text>();
    HUDText::ApplyAuthoringDefaults(*text);
    EXPECT_EQ(text->fontSize, 180);
    auto* hud = rt->gameObject()->AddComponent<HUDText>();
    // The code is set before Refresh, which looks the text up by it.
    hud->code = HUDTextMap::MENU_OPTIONS;
    hud->Refresh();
    EXPECT_EQ(text->text(), "Options");
    ASSERT_TRUE(m->SetLanguage("german"));
    EXPECT_EQ(text->text(), "Optionen") << "a shown text changes at once";
    rt->gameObject()->SetActive(false);
    ASSERT_TRUE(m->SetLanguage("japanese"));
    // The hidden text still holds the German word; Japanese is picked up when the object is
    // activated.
    EXPECT_EQ(text->text(), "Optionen");
    rt->gameObject()->SetActive(true);
    EXPECT_EQ(text->text(), "オプション");
    // The font face has to change along with the words.
    EXPECT_EQ(text->face, engine::FontFace::Japanese);
    ASSERT_TRUE(m->SetLanguage("chinese"));
    EXPECT_EQ(text->text(), "选项");
    EXPECT_EQ(text->face, engine::FontFace::ChineseSimplified);
}

}  // namespace
