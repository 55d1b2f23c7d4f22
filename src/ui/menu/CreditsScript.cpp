/*
 * Builds the ending credits as one tall column of text and moves it up by its parent object. Awake
 * calls Build, which lays out the rows and works out where the roll stops; Start fills in the
 * numbers, places the roll under the window and starts the music; Update then moves it once a
 * frame until the stop, after which a press leaves. The rows with numbers are made empty and
 * reached later through handles, so Build has to run before Start, and a row that was not made is
 * simply skipped.
 */
#include "ui/menu/CreditsScript.hpp"

#include <cstdio>

#include "audio/SoundManager.hpp"
#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/utils/Utils.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/time/Time.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "leaderboard/RunRecorder.hpp"
#include "leaderboard/Splits.hpp"
#include "localization/LocalizationJsonParser.hpp"
#include "player/PlayerController.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "ui/menu/MenuWidgets.hpp"

using engine::GameObject;
using engine::Vec2;
namespace ui = engine::ui;
namespace W = MenuWidgets;

void CreditsScript::Register() {
    engine::ComponentRegistry::Get()
        .Register<CreditsScript>("CreditsScript")
        .Field("creditsIntro", &CreditsScript::creditsIntro)
        .Field("creditsLoop", &CreditsScript::creditsLoop)
        .Field("showDvds", &CreditsScript::showDvds)
        .Field("scrollSpeed", &CreditsScript::scrollSpeed);
}

ui::RectTransform* CreditsScript::roll() const { return _roll.Get(); }

void CreditsScript::Awake() {
    if (!GetComponent<ui::RectTransform>()) gameObject()->AddComponent<ui::RectTransform>();
    // The sorting order is set only on a canvas added here; one that is already on the object
    // keeps its own.
    if (!GetComponent<ui::Canvas>()) gameObject()->AddComponent<ui::Canvas>()->sortingOrder = 30;
    Build();
}

// Rows are placed by a running y that starts at 0 and goes down, so a new row needs its label and
// its own step. With the DVD line and no splits table the steps add up to 1646, which becomes the
// end position.
void CreditsScript::Build() {
    auto* back = W::Stretch(gameObject(), "CreditsBackground")->gameObject()->AddComponent<ui::Image>();
    back->color = {0.078f, 0.071f, 0.122f, 1.f};  // ink
    // The roll starts below the view's bottom edge and moves up.
    ui::RectTransform* roll = W::Element(gameObject(), "CreditsRoll", {0.f, -400.f}, {900.f, 10.f});
    // The rows are children of the roll, so moving this one transform moves them together and
    // their own positions stay fixed after Build.
    GameObject* r = roll->gameObject();
    float y = 0.f;
    auto heading = [&](HUDTextMap code, const char* fallback) {
        W::Localize(W::Label(r, std::string("H") + fallback, {0.f, y}, {860.f, 48.f}, 34, W::kHighlight), code,
                    fallback);
        y -= 52.f;
    };
    // With a text code the words are only the fallback of a localized label; with a null code they
    // are set as they stand, as for names and for numbers that Start fills in.
    auto line = [&](const std::string& name, const std::string& words, HUDTextMap* code) {
        ui::Text* t = W::Label(r, name, {0.f, y}, {860.f, 44.f}, 30, W::kInk);
        if (code)
            W::Localize(t, *code, words.c_str());
        else
            t->SetText(words);
        y -= 48.f;
        return t;
    };
    auto gap = [&](float g) { y -= g; };
    W::Localize(W::Label(r, "CreditsTitle", {0.f, y}, {860.f, 110.f}, 84, W::kInk), HUDTextMap::MENU_TITLE,
                "Gloomvault");
    y -= 140.f;
    heading(HUDTextMap::CREDITS_INGAMETIME, "Time played");
    time = line("Time", "", nullptr);
    gap(20.f);
    // Without this row the dvds handle stays empty, and Start then skips the DVD text.
    if (showDvds) {
        heading(HUDTextMap::CREDITS_DVDS, "DVDs found");
        dvds = line("Dvds", "", nullptr);
        gap(20.f);
    }
    heading(HUDTextMap::CREDITS_RESPAWNCOUNT, "Respawns");
    respawn = line("Respawn", "", nullptr);
    gap(20.f);
    // The table has no fixed height, so it hands back the y below its last row; without a table
    // that is the y it was given and the rows that follow close up.
    y = BuildSplits(r, y);
    gap(40.f);
    heading(HUDTextMap::CREDITS_GAMEBY, "A game by");
    line("GameBy", "Hob Wicketis", nullptr);
    gap(30.f);
    heading(HUDTextMap::CREDITS_PROG, "Programming");
    line("Prog", "Hob Wicketis", nullptr);
    gap(30.f);
    heading(HUDTextMap::CREDITS_ART, "Art");
    line("Art", "Hob Wicketis", nullptr);
    gap(30.f);
    heading(HUDTextMap::CREDITS_MUSIC, "Music");
    line("Music", "Hob Wicketis", nullptr);
    gap(30.f);
    heading(HUDTextMap::CREDITS_SOUNDS, "Sound effects");
    line("Sounds", "Hob Wicketis", nullptr);
    gap(30.f);
    heading(HUDTextMap::CREDITS_THANKS1, "Special thanks");
    {
        HUDTextMap c = HUDTextMap::CREDITS_PEOPLE;
        line("People", "Everyone who played the early builds", &c);
        c = HUDTextMap::CREDITS_HOBSDOGS;
        line("Dogs", "Hob's dogs", &c);
    }
    gap(60.f);
    {
        HUDTextMap c = HUDTextMap::CREDITS_INMEMORY;
        line("InMemory", "In memory of the little video shop on the corner", &c);
    }
    gap(200.f);
    W::Localize(W::Label(r, "Thanks", {0.f, y}, {860.f, 60.f}, 44, W::kHighlight), HUDTextMap::CREDITS_THANKS2,
                "Thank you for playing!");
    // The roll ends when its last line stands in the middle of the view.
    _rollEnd = -y;
    _roll = roll;
}

// Adds a header, an optional assists note and one row of three labels per split, and returns the
// next free y. Five splits without assists take 52 + 5 * 40 = 252 units.
float CreditsScript::BuildSplits(GameObject* r, float y) {
    if (!showDvds) return y;  // the bonus mode keeps no splits
    // The recorder is asked only when no run was set beforehand, and then both runs are replaced
    // together, so a run is not compared with a best run from another source.
    if (!splitsRun)
        if (const leaderboard::RunRecorder* rec = leaderboard::RunRecorder::Current(); rec && rec->Finished()) {
            splitsRun = rec->Finished();
            splitsBest = rec->FinishedAgainst();
        }
    if (!splitsRun || splitsRun->splits.empty()) return y;
    const leaderboard::RunLog& run = *splitsRun;
    W::Localize(W::Label(r, "HSplits", {0.f, y}, {860.f, 48.f}, 34, W::kHighlight), HUDTextMap::CREDITS_SPLITS,
                "Splits against the best run");
    y -= 52.f;
    // Assists are named above the times so that the comparison is read with them in mind.
    if (run.assists.Changed()) {
        W::Localize(W::Label(r, "SplitsAssists", {0.f, y}, {860.f, 36.f}, 24, W::kDim), HUDTextMap::CREDITS_ASSISTS,
                    "Played with assists");
        y -= 40.f;
    }
    const engine::Color ahead{0.40f, 0.85f, 0.45f, 1.f}, behind{0.93f, 0.36f, 0.32f, 1.f};
    for (size_t i = 0; i < run.splits.size(); ++i) {
        const std::string n = "Split" + std::to_string(i);
        ui::Text* name = W::Label(r, n + "Name", {-180.f, y}, {480.f, 36.f}, 24, W::kInk);
        name->align = engine::TextAlign::Left;
        name->SetText(leaderboard::SplitLabel(run.splits, i));
        ui::Text* at = W::Label(r, n + "Time", {170.f, y}, {180.f, 36.f}, 24, W::kInk);
        at->SetText(leaderboard::SplitClock(run.splits[i].playTime));
        ui::Text* delta = W::Label(r, n + "Delta", {350.f, y}, {160.f, 36.f}, 24, W::kDim);
        // There is no difference without a best run, and SplitAgainst may give none for a single
        // split; such a row shows a dash in the dim colour.
        const std::optional<float> d =
            splitsBest ? leaderboard::SplitAgainst(splitsBest->splits, run.splits, i) : std::nullopt;
        if (d) {
            char b[32];
            // The plus flag writes the sign of gains and losses alike: -0.25 becomes "-0.250" and
            // 1.5 becomes "+1.500".
            std::snprintf(b, sizeof(b), "%+.3f", static_cast<double>(*d));
            delta->SetText(b);
            // An equal time counts as ahead, so exactly 0 is green.
            delta->color = *d <= 0.f ? ahead : behind;
        } else {
            delta->SetText("-");
        }
        // Both lists grow once per pass, so index i in either of them belongs to split i of the
        // run.
        splitTimes.emplace_back(at);
        splitDeltas.emplace_back(delta);
        y -= 40.f;
    }
    return y;
}

void CreditsScript::Start() {
    // The game stays paused under the credits (the ending paused it): the
    // play time they show stays the finishing time, and the roll runs on
    // real time.
    GameManager* gm = GameManager::Existing();
    // Without a game manager the credits still run, and the statistics below show zero.
    if (gm)
        if (PlayerController* p = gm->PlayerController.Get()) p->LockInput();
    if (SoundManager* sm = SoundManager::Existing()) sm->PlayMusicTheme(creditsIntro, creditsLoop);
    creditsOver = false;
    // The roll starts just under the window's bottom edge (a 4:3 window shows
    // more of the canvas than 16:9).
    if (ui::Canvas* canvas = GetComponent<ui::Canvas>())
        if (ui::RectTransform* r = _roll.Get()) r->anchoredPosition.y = -canvas->size().y * 0.5f - 60.f;
    if (ui::Text* t = time.Get()) t->SetText(Utils::FormatTime(gm ? gm->playTime : 0.f));
    if (ui::Text* t = dvds.Get()) {
        // The translated format has to hold the {0} placeholder for the count; a text without it
        // is replaced by the English one, or the number would be lost.
        std::string format = LocalizationJsonParser::RetrieveLocalizedHUDText("credits_dvds_of");
        if (format.find("{0}") == std::string::npos) format = "{0} of 20";
        t->SetText(LocalizationJsonParser::ReplacePlaceholder(format, std::to_string(gm ? gm->DvdsCollected() : 0)));
    }
    if (ui::Text* t = respawn.Get()) t->SetText(std::to_string(gm ? gm->deathCounter : 0));
}

void CreditsScript::Update() {
    // Once the way back is chosen, nothing more is read, so the main menu is loaded once.
    if (_left) return;
    ApplicationManager* app = ApplicationManager::Existing();
    GeneralControlActions* in = app ? app->Input() : nullptr;
    if (!creditsOver) {
        _speed = in && in->Any.IsPressed() ? kFastForward : 1.f;
        if (ui::RectTransform* r = _roll.Get()) {
            // At the default 70 units a second, a frame of 0.02 s moves the roll 1.4 units, or 5.6
            // while a button is held.
            const float y = r->anchoredPosition.y + scrollSpeed * _speed * engine::Time::unscaledDeltaTime();
            // The position is held at the end value, so a long frame cannot carry the last line
            // past the middle.
            r->anchoredPosition.y = y < _rollEnd ? y : _rollEnd;
            if (y >= _rollEnd) OnCreditsEnd();
        }
        // The frame that ends the roll stops here too, so the press that leaves is looked for from
        // the next frame on.
        return;
    }
    // This asks for a new press, not a held button, so holding one to speed up the roll does not
    // also leave the credits.
    if (in && in->Any.WasPressed()) {
        _left = true;
        if (LevelManager* lm = LevelManager::instance()) lm->LoadMainMenu();
        SetEnabled(false);
    }
}

void CreditsScript::OnCreditsEnd() {
    creditsOver = true;
    // The factor goes back to 1 because Update no longer sets it after the end, and
    // animationSpeed() would go on reporting 4.
    _speed = 1.f;
}
