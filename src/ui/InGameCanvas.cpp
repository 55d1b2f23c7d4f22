// The layout of the in-game screens: every element of "InGameCanvas", built
// once when the UIManager wakes. Canvas units (the 1280 x 720 game view,
// centred; see Canvas.hpp). Drawing order is the order below: the HUD, the
// dialog and pop-ups, the letterbox, the hints and logos, the slides, the
// curtains, and the pause menu over everything.

#include "core/frame/GameManager.hpp"
#include "core/utils/PlatformUtils.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Selectable.hpp"
#include "localization/HUDText.hpp"
#include "localization/HUDTextLanguageSetup.hpp"
#include "ui/UIManager.hpp"
#include "ui/UiMenuItem.hpp"
#include "ui/menu/MenuWidgets.hpp"
#include "ui/menu/OptionsScreen.hpp"

using engine::GameObject;
using engine::Vec2;
namespace ui = engine::ui;

namespace {

const engine::Color kPanel{0.06f, 0.05f, 0.1f, 0.86f};
const engine::Color kButton{0.22f, 0.2f, 0.32f, 1.f};
const engine::Color kInk{0.92f, 0.9f, 1.f, 1.f};
const engine::Color kDim{0.75f, 0.72f, 0.85f, 1.f};
const engine::Color kHighlight{1.f, 0.85f, 0.35f, 1.f};

ui::RectTransform* Element(GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                           Vec2 position, Vec2 size) {
    return MenuWidgets::Element(parent, name, position, size, anchorMin, anchorMax);
}

ui::RectTransform* Centred(GameObject* parent, const std::string& name, Vec2 position, Vec2 size) {
    return Element(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}

ui::RectTransform* Stretched(GameObject* parent, const std::string& name) {
    return Element(parent, name, {0.f, 0.f}, {1.f, 1.f}, {}, {0.f, 0.f});
}

ui::Image* Picture(ui::RectTransform* rt, const std::string& sprite, engine::Color color) {
    auto* image = rt->gameObject()->AddComponent<ui::Image>();
    image->sprite = sprite;
    image->color = color;
    image->raycastTarget = false;
    return image;
}

ui::Text* Label(GameObject* parent, const std::string& name, Vec2 position, Vec2 size, int fontSize,
                engine::Color color) {
    return MenuWidgets::FixedLabel(parent, name, position, size, fontSize, color);
}

void Localized(ui::Text* t, HUDTextMap code, const char* fallback) {
    t->SetText(fallback);
    t->gameObject()->AddComponent<HUDText>()->code = code;
}

/// A text box authored once per script family: the first child serves every
/// language without its own variant; the CJK variant sets its lines a little
/// apart. The panel's HUDTextLanguageSetup picks the child.
void LanguageVariants(GameObject* panel, Vec2 position, Vec2 size, int fontSize, engine::Color color) {
    panel->AddComponent<HUDTextLanguageSetup>();
    const char* names[] = {"Text", "Text_japanese", "Text_korean", "Text_chinese"};
    for (const char* n : names) {
        ui::Text* t = Label(panel, n, position, size, fontSize, color);
        t->wrap = true;
        t->bestFit = true;
        t->bestFitMin = fontSize / 2;
        t->bestFitMax = fontSize;
        if (std::string(n) != "Text") t->lineSpacing = 1.15f;
    }
}


struct SlideArt {
    const char* sprite;
    HUDTextMap caption;
};

/// One comic screen: a black backdrop, then each slide as a framed panel
/// with its caption under it.
UIManager::SlideScreen BuildSlides(GameObject* root, const std::string& name, std::initializer_list<SlideArt> art) {
    UIManager::SlideScreen screen;
    ui::RectTransform* parent = Stretched(root, name);
    Picture(parent, "", engine::Color{0.f, 0.f, 0.f, 1.f});
    int i = 0;
    for (const SlideArt& a : art) {
        ui::RectTransform* slide = Centred(parent->gameObject(), name + "Slide" + std::to_string(++i), {}, {1280.f, 720.f});
        Picture(Centred(slide->gameObject(), "Panel", {0.f, 70.f}, {920.f, 518.f}), a.sprite, engine::Color::White());
        ui::RectTransform* captionBox = Centred(slide->gameObject(), "CaptionBox", {0.f, -280.f}, {1000.f, 120.f});
        Picture(captionBox, "ui_panel_wide", engine::Color::White());
        ui::Text* caption = Label(captionBox->gameObject(), "Caption", {}, {960.f, 104.f}, 30, kInk);
        caption->bestFit = true;
        caption->bestFitMin = 16;
        caption->bestFitMax = 30;
        caption->gameObject()->AddComponent<HUDText>()->code = a.caption;
        slide->gameObject()->SetActive(false);
        screen.slides.emplace_back(slide->gameObject());
    }
    screen.slidesParent = parent->gameObject();
    parent->gameObject()->SetActive(false);
    return screen;
}

/// A hint panel: the pickup's picture, its name and what it does.
GameObject* BuildHint(GameObject* parent, const std::string& name, const char* icon, HUDTextMap title,
                      HUDTextMap desc) {
    ui::RectTransform* panel = Centred(parent, name, {0.f, 40.f}, {760.f, 300.f});
    Picture(panel, "ui_hint_panel", engine::Color::White());
    Picture(Centred(panel->gameObject(), "Icon", {-270.f, 0.f}, {128.f, 128.f}), icon, engine::Color::White());
    ui::Text* t = Label(panel->gameObject(), "Title", {80.f, 90.f}, {540.f, 60.f}, 40, kHighlight);
    t->gameObject()->AddComponent<HUDText>()->code = title;
    ui::Text* d = Label(panel->gameObject(), "Description", {80.f, -30.f}, {540.f, 170.f}, 28, kInk);
    d->bestFit = true;
    d->bestFitMin = 16;
    d->bestFitMax = 28;
    d->gameObject()->AddComponent<HUDText>()->code = desc;
    panel->gameObject()->SetActive(false);
    return panel->gameObject();
}

ui::Image* BuildLogo(GameObject* parent, const std::string& name, const char* sprite, const char* title,
                     engine::Color ink) {
    // The emblem above, the title on the ribbon at the bottom of the picture.
    ui::RectTransform* rt = Centred(parent, name, {0.f, 110.f}, {640.f, 280.f});
    ui::Image* image = Picture(rt, sprite, engine::Color::White());
    ui::Text* t = Label(rt->gameObject(), "Title", {0.f, -100.f}, {540.f, 70.f}, 52, ink);
    t->SetText(title);
    rt->gameObject()->SetActive(false);
    return image;
}

}  // namespace

void UIManager::Build() {
    GameObject* root = GameObject::Create("InGameCanvas");
    root->transform().SetParent(&transform(), false);
    root->AddComponent<ui::RectTransform>();
    _canvas = root->AddComponent<ui::Canvas>();
    _canvas->sortingOrder = 10;

    // Two filler panels over the window outside the game view.
    ui::RectTransform* checker = Stretched(root, "CheckerboardParent");
    _checkerboardParent = checker->gameObject();
    for (const char* n : {"Checkerboard0", "Checkerboard1"}) {
        ui::RectTransform* panel = Stretched(checker->gameObject(), n);
        Picture(panel, "ui_checker_flat", engine::Color::White());
        _checkerPanels.emplace_back(panel);
    }

    // The jetpack heat bar: a dark frame with the fill inside, placed over
    // the character (its anchored position is the offset from the view's
    // centre).
    _jetpackBar = Centred(root, "JetpackBar", {}, {64.f, 12.f});
    Picture(_jetpackBar.Get(), "ui_bar_back", engine::Color::White());
    ui::RectTransform* goo = Element(_jetpackBar->gameObject(), "JetpackGoo", {0.f, 0.f}, {1.f, 1.f}, {}, {-4.f, -4.f});
    _jetpackGoo = Picture(goo, "ui_bar_fill", engine::Color::White());
    _jetpackGoo->filled = true;
    _jetpackGoo->fillAmount = 1.f;
    _jetpackBar->gameObject()->SetActive(false);

    // The DVD pop-up, in the game view's upper left corner.
    ui::RectTransform* dvd = Centred(root, "DvdsCollected", {-470.f, 300.f}, {300.f, 76.f});
    Picture(dvd, "ui_panel_wide", engine::Color::White());
    Picture(Centred(dvd->gameObject(), "Icon", {-110.f, 0.f}, {56.f, 56.f}), "dvd", engine::Color::White());
    ui::RectTransform* dvdTextParent = Centred(dvd->gameObject(), "DvdText", {30.f, 0.f}, {220.f, 64.f});
    LanguageVariants(dvdTextParent->gameObject(), {}, {220.f, 64.f}, 30, kHighlight);
    _dvdsCollected = dvd->gameObject();
    _dvdsCollected->SetActive(false);

    // The save mark, in the game view's lower right corner; touch builds
    // keep that corner for the right touch button, and the mark goes up
    // beside the pause button.
    const bool touchLayout = Hob::PlataformUtils::PlatformUtils::IsMobileBuild();
    ui::RectTransform* save =
        Centred(root, "SaveIndicator", touchLayout ? Vec2{430.f, 310.f} : Vec2{520.f, -316.f}, {200.f, 56.f});
    Picture(save, "ui_panel_wide", engine::Color::White());
    Picture(Centred(save->gameObject(), "Icon", {-66.f, 0.f}, {40.f, 40.f}), "autosave", engine::Color::White());
    Label(save->gameObject(), "SaveText", {24.f, 0.f}, {130.f, 44.f}, 26, kHighlight)->SetText("Saved");
    _saveIndicator = save->gameObject();
    _saveIndicator->SetActive(false);

    // The on-screen pause button, in the game view's upper right corner.
    ui::RectTransform* pauseBtn = Centred(root, "IngamePauseBtn", {590.f, 310.f}, {72.f, 72.f});
    auto* pauseImage = pauseBtn->gameObject()->AddComponent<ui::Image>();
    pauseImage->sprite = "ui_pause";
    pauseBtn->gameObject()->AddComponent<ui::Button>()->onClick.Add([] {
        if (GameManager* gm = GameManager::Existing()) gm->PauseGameMenu();
    });
    _ingamePauseBtn = pauseBtn->gameObject();

    // The note dialog, low in the game view.
    ui::RectTransform* dialog = Centred(root, "DialogBG", {0.f, -210.f}, {960.f, 240.f});
    Picture(dialog, "ui_note_panel", engine::Color::White());
    LanguageVariants(dialog->gameObject(), {0.f, -6.f}, {880.f, 196.f}, 30, engine::Color{0.16f, 0.12f, 0.1f, 1.f});
    _dialogBG = dialog->gameObject();
    _dialogBG->SetActive(false);

    // The letterbox bars, at the top and bottom of the game view.
    ui::RectTransform* letterbox = Stretched(root, "Letterbox");
    _letterboxTop = Picture(Centred(letterbox->gameObject(), "LetterboxTop", {0.f, 316.f}, {1280.f, 88.f}), "",
                            engine::Color::Black());
    _letterboxBottom = Picture(Centred(letterbox->gameObject(), "LetterboxBottom", {0.f, -316.f}, {1280.f, 88.f}),
                               "", engine::Color::Black());

    // The power-up hints, one per kind that can be picked up.
    ui::RectTransform* pupInfo = Stretched(root, "PupInfo");
    pupHints = {
        {PUP_TYPE::BalletSuit, BuildHint(pupInfo->gameObject(), "HintBallet", "pickup_ballet",
                                         HUDTextMap::POWERUP_BALLET_TITLE, HUDTextMap::POWERUP_BALLET_DESC)},
        {PUP_TYPE::InvisbleGauntlets, BuildHint(pupInfo->gameObject(), "HintGauntlets", "pickup_gauntlet",
                                                HUDTextMap::POWERUP_GAUNTLET_TITLE, HUDTextMap::POWERUP_GAUNTLET_DESC)},
        {PUP_TYPE::JetPack, BuildHint(pupInfo->gameObject(), "HintJetpack", "pickup_jetpack",
                                      HUDTextMap::POWERUP_JETPACK_TITLE, HUDTextMap::POWERUP_JETPACK_DESC)},
        {PUP_TYPE::Armor, BuildHint(pupInfo->gameObject(), "HintArmor", "pickup_armor",
                                    HUDTextMap::POWERUP_ARMOR_TITLE, HUDTextMap::POWERUP_ARMOR_DESC)},
        {PUP_TYPE::EndlessJetpack, BuildHint(pupInfo->gameObject(), "HintEndless", "pickup_endless",
                                             HUDTextMap::POWERUP_ZEROPOINT_TITLE, HUDTextMap::POWERUP_ZEROPOINT_DESC)},
    };

    // The title logos.
    _gloomLogo = BuildLogo(root, "GloomLogo", "ui_logo_gloom", "GLOOMVAULT", kInk);
    _mabelsLogo = BuildLogo(root, "MabelsLogo", "ui_logo_mabels", "Mabel's Dream", engine::Color{1.f, 0.9f, 0.97f, 1.f});

    // The comic slides.
    introSlideScreen = BuildSlides(root, "IntroSlides",
                                   {{"comic_intro_1", HUDTextMap::COMIC_INTRO_1},
                                    {"comic_intro_2", HUDTextMap::COMIC_INTRO_2},
                                    {"comic_intro_3", HUDTextMap::COMIC_INTRO_3},
                                    {"comic_intro_4", HUDTextMap::COMIC_INTRO_4}});
    endgameSlideScreen = BuildSlides(root, "EndgameSlides",
                                     {{"comic_ending_1", HUDTextMap::COMIC_ENDING_1},
                                      {"comic_ending_2", HUDTextMap::COMIC_ENDING_2},
                                      {"comic_ending_3", HUDTextMap::COMIC_ENDING_3},
                                      {"comic_ending_4", HUDTextMap::COMIC_ENDING_4},
                                      {"comic_ending_5", HUDTextMap::COMIC_ENDING_5},
                                      {"comic_ending_6", HUDTextMap::COMIC_ENDING_6}});
    mabelsIntroSlideScreen = BuildSlides(root, "MabelsIntroSlides",
                                         {{"comic_dream_intro_1", HUDTextMap::COMIC_DREAM_INTRO_1},
                                          {"comic_dream_intro_2", HUDTextMap::COMIC_DREAM_INTRO_2}});
    mabelsEndgameSlideScreen = BuildSlides(root, "MabelsEndgameSlides",
                                           {{"comic_dream_ending_1", HUDTextMap::COMIC_DREAM_ENDING_1},
                                            {"comic_dream_ending_2", HUDTextMap::COMIC_DREAM_ENDING_2}});
    introSlideScreen.OnSlidesFinished = [this] { ResumeGameFromIntro(); };
    mabelsIntroSlideScreen.OnSlidesFinished = [this] { ResumeGameFromIntro(); };
    // The endings' themes: the warp before them faded the level's out.
    endgameSlideScreen.themeIntro = "Sounds/Level/endingintro";
    endgameSlideScreen.themeLoop = "Sounds/Level/endingloop";
    mabelsEndgameSlideScreen.themeIntro = "Sounds/Level/endingdreamintro";
    mabelsEndgameSlideScreen.themeLoop = "Sounds/Level/endingdreamloop";
    endgameSlideScreen.OnSlidesFinished = [this] { ShowEndgameCredits(); };
    mabelsEndgameSlideScreen.OnSlidesFinished = [this] { ShowMabelEndgameCredits(); };

    // The curtains, over the whole window.
    _whiteCourtain = Picture(Stretched(root, "WhiteCourtain"), "", engine::Color::White());
    _whiteCourtain->gameObject()->SetActive(false);
    _blackCourtain = Picture(Stretched(root, "BlackCourtain"), "", engine::Color::Black());

    // The warp text, over the curtain's black.
    ui::RectTransform* warp = Centred(root, "WarpTextHolder", {0.f, 0.f}, {1000.f, 240.f});
    LanguageVariants(warp->gameObject(), {}, {1000.f, 240.f}, 44, engine::Color{1.f, 1.f, 1.f, 0.f});
    _warpTextHolder = warp->gameObject();

    // The pause menu: a shade over the whole window, a panel in the middle,
    // and the button group of the build's kind.
    ui::RectTransform* shade = Stretched(root, "PauseMenu");
    Picture(shade, "", engine::Color{0.f, 0.f, 0.f, 0.55f})->raycastTarget = true;
    _pauseMenu = shade->gameObject();
    ui::RectTransform* panel = Centred(_pauseMenu, "PausePanel", {}, {560.f, 500.f});
    Picture(panel, "ui_pause_panel", engine::Color::White());
    GameObject* p = panel->gameObject();
    _pausePanel = p;
    Label(p, "PauseTitle", {0.f, 180.f}, {500.f, 70.f}, 54, kInk)->SetText("Paused");
    _reason = Label(p, "PauseReason", {0.f, 124.f}, {500.f, 36.f}, 22, kHighlight);
    _reason->gameObject()->SetActive(false);
    _timer = Label(p, "Timer", {0.f, 84.f}, {500.f, 40.f}, 30, kDim);
    _dvds = Label(p, "Dvds", {0.f, 42.f}, {500.f, 40.f}, 30, kDim);

    // Desktop: the navigator's items, walked with keys and pad.
    _standaloneBtns = Stretched(p, "StandalonePauseMenuBtns")->gameObject();
    UiMenuData data;
    data.menuSelectionClip = "Sounds/SFX/menumove";
    data.menuConfirmClip = "Sounds/SFX/menuconfirm";
    auto item = [&](const std::string& name, float y, HUDTextMap code, const char* fallback,
                    std::function<void()> onClick) {
        ui::RectTransform* rt = Centred(_standaloneBtns.Get(), name, {0.f, y}, {360.f, 58.f});
        rt->gameObject()->AddComponent<ui::Image>()->sprite = "ui_button";
        auto* b = rt->gameObject()->AddComponent<ui::Button>();
        b->onClick.Add(std::move(onClick));
        Localized(Label(rt->gameObject(), name + "Label", {}, {340.f, 54.f}, 32, kInk), code, fallback);
        auto* menuItem = rt->gameObject()->AddComponent<UiMenuItem>();
        menuItem->Button = b;
        ui::Text* arrow = Label(rt->gameObject(), name + "Arrow", {-205.f, 0.f}, {40.f, 54.f}, 36, kHighlight);
        arrow->SetText(">");
        menuItem->ArrowRefPos = arrow->rectTransform();
        arrow->gameObject()->SetActive(false);
        data.MenuItems.push_back(menuItem);
        return rt->gameObject();
    };
    _resume = item("Resume", -40.f, HUDTextMap::MENU_RESUME, "Resume", [this] { ResumeGame(); });
    // Item 1 is the options entry: the options screen selects it again when it closes.
    _options = item("Options", -110.f, HUDTextMap::MENU_OPTIONS, "Options", [this] { ShowOptionsScreen(); });
    _quit = item("Quit", -180.f, HUDTextMap::MENU_QUIT, "Quit", [this] { OnQuitGame(); });
    _giveUp = item("GiveUp", -180.f, HUDTextMap::MENU_GIVEUP, "Give up", [this] { LoadMainMenu(); });
    _giveUp->SetActive(false);
    data.CancelMenuItem = data.MenuItems.front();
    _pauseMenuHandler = std::make_unique<UiMenuHandler>(data);
    _pauseMenuHandler->SelectMenuItem(0, false);

    // Touch: large buttons pressed directly, and a close mark in the corner.
    _mobileBtns = Stretched(p, "MobilePauseMenuBtns")->gameObject();
    auto touch = [&](const std::string& name, Vec2 at, Vec2 size, const char* sprite, HUDTextMap code,
                     const char* fallback, std::function<void()> onClick) {
        ui::RectTransform* rt = Centred(_mobileBtns.Get(), name, at, size);
        rt->gameObject()->AddComponent<ui::Image>()->sprite = sprite;
        rt->gameObject()->AddComponent<ui::Button>()->onClick.Add(std::move(onClick));
        if (fallback) Localized(Label(rt->gameObject(), name + "Label", {}, size, 36, kInk), code, fallback);
        return rt->gameObject();
    };
    _mobileClose = touch("PauseClose", {236.f, 204.f}, {64.f, 64.f}, "ui_close", HUDTextMap::MENU_RESUME, nullptr,
                         [this] { ResumeGame(); });
    _mobileResume = touch("MobileResume", {0.f, -24.f}, {420.f, 72.f}, "ui_button", HUDTextMap::MENU_RESUME, "Resume",
                          [this] { ResumeGame(); });
    _mobileOptions = touch("MobileOptions", {0.f, -106.f}, {420.f, 72.f}, "ui_button", HUDTextMap::MENU_OPTIONS,
                           "Options", [this] { ShowOptionsScreen(); });
    _mobileQuit = touch("MobileQuit", {0.f, -188.f}, {420.f, 72.f}, "ui_button", HUDTextMap::MENU_QUIT, "Quit",
                        [this] { OnQuitGame(); });
    _mobileGiveUp = touch("MobileGiveUp", {0.f, -188.f}, {420.f, 72.f}, "ui_button", HUDTextMap::MENU_GIVEUP,
                          "Give up", [this] { LoadMainMenu(); });
    _mobileGiveUp->SetActive(false);

    // One live group per build.
    const bool mobile = Hob::PlataformUtils::PlatformUtils::IsMobileBuild();
    _standaloneBtns->SetActive(!mobile);
    _mobileBtns->SetActive(mobile);
    _pauseMenu->SetActive(false);

    // The options screen, over the pause menu while it is shown.
    OptionsScreen* options = OptionsScreen::Build(root);
    _optionsScreen = options;
    _optionsClosed = options->ListenOnClose.Connect([self = engine::Handle<UIManager>(this)] {
        if (UIManager* ui = self.Get()) ui->OnOptionsScreenClosed();
    });
}
