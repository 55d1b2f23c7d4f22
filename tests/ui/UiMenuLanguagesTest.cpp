// One menu (title, four entries, the new-game question and its two answers)
// drawn in each of the ten languages at 1280×720 and at 4:3 (1024×768)
// through the UI's SDL drawer and the text renderer: every text is drawn
// whole (no line cut off), every line fits its box, and the face of each
// language has every glyph. With GV_UI_SHOTS set to a folder, each picture
// is written there as PNG for a look.

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>

#include "MenuFixture.hpp"
#include "engine/render/sdl/TextRenderer.hpp"
#include "engine/ui/sdl/UiSdlRenderer.hpp"
#include "localization/HUDText.hpp"
#include "localization/LocalizationManager.hpp"

namespace {

// Adds to the menu fixture a way to build labels and a list of them. The test lays the menu out
// once, then changes just the language and window size and checks the listed labels against the
// drawer's last command list.
class UiMenuLanguagesTest : public MenuFixture {
protected:
    // No text is set here. The HUDText component carries the code of the phrase, and the label's
    // words come from it in the language chosen later. The object is named after the code, so a
    // failure's trace tells which label it was.
    engine::ui::Text* Label(engine::GameObject* parent, HUDTextMap code, engine::Vec2 pos, engine::Vec2 size, int px) {
        engine::ui::RectTransform* rt = Element(parent, HUDTextMapName(code));
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        auto* t = rt->gameObject()->AddComponent<engine::ui::Text>();
        t->fontSize = px;
        t->align = engine::TextAlign::Center;
        t->verticalAlign = engine::ui::VerticalAlign::Middle;
        t->color = engine::Color{0.95f, 0.92f, 0.85f, 1.f};
        rt->gameObject()->AddComponent<HUDText>()->code = code;
        texts.push_back(t);
        return t;
    }
    // Plain pointers to components that belong to their game objects; the list does not keep them
    // alive.
    std::vector<engine::ui::Text*> texts;
};

TEST_F(UiMenuLanguagesTest, TheMenuIsDrawnWholeInEveryLanguageAtSixteenByNineAndFourByThree) {
    LocalizationManager* m = LocalizationManager::Existing();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(LocalizationManager::LocalizationFile(), nullptr);

    // The menu: a dark panel in the middle of the 16:9 view.
    engine::ui::RectTransform* panel = Element(canvas, "Panel");
    panel->sizeDelta = {760, 640};
    panel->gameObject()->AddComponent<engine::ui::Image>()->color = engine::Color{0.12f, 0.1f, 0.16f, 1.f};
    Label(panel->gameObject(), HUDTextMap::MENU_TITLE, {0, 250}, {700, 90}, 64);
    Label(panel->gameObject(), HUDTextMap::MENU_RESUME, {0, 150}, {600, 56}, 40);
    Label(panel->gameObject(), HUDTextMap::MENU_OPTIONS, {0, 90}, {600, 56}, 40);
    Label(panel->gameObject(), HUDTextMap::MENU_SAVEQUIT, {0, 30}, {600, 56}, 40);
    Label(panel->gameObject(), HUDTextMap::MENU_LANGUAGE_LOCALIZED, {0, -30}, {600, 56}, 40);
    Label(panel->gameObject(), HUDTextMap::MENU_NEWGAMECONFIRM, {0, -140}, {680, 120}, 32);
    // The two answers share a row: with centres at -160 and 160 and a width of 260 they span -290
    // to -30 and 30 to 290, which leaves a gap of 60.
    Label(panel->gameObject(), HUDTextMap::MENU_NEWGAMEYES, {-160, -260}, {260, 56}, 40);
    Label(panel->gameObject(), HUDTextMap::MENU_NEWGAMENO, {160, -260}, {260, 56}, 40);

    const char* shots = std::getenv("GV_UI_SHOTS");
    if (shots) std::filesystem::create_directories(shots);
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{1024, 768}}) {
        // The software renderer draws into this surface in memory, so no window is needed and the
        // same pixels can be written out as a picture.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(surface, nullptr);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr);
        {
            // The text renderer and the drawer are built on `renderer`. The inner block ends their
            // lives before SDL_DestroyRenderer is called below.
            engine::TextRenderer text(renderer);
            engine::ui::UiSdlRenderer drawer(renderer, text);
            engine::ui::UiSystem& ui = engine::ui::UiSystem::Get();
            drawer.Install(ui);
            ui.SetScreenSize(w, h);
            for (const std::string& language : LocalizationManager::GetLanguageNames()) {
                SCOPED_TRACE(language + " at " + std::to_string(w) + "x" + std::to_string(h));
                // The language must be set before the frame is drawn, since the checks below read
                // the command list of that frame.
                ASSERT_TRUE(m->SetLanguage(language));
                SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
                SDL_RenderClear(renderer);
                drawer.DrawFrame(ui);
                SDL_RenderPresent(renderer);
                for (engine::ui::Text* t : texts) {
                    SCOPED_TRACE(t->gameObject()->name() + ": " + t->text());
                    ASSERT_FALSE(t->text().empty());
                    int drawn = 0;
                    // A command's text is a view into its label's own string, so the label is
                    // found by address, not by content. Two labels with equal words are not
                    // confused, but the strings must not change between DrawFrame and this loop.
                    for (const engine::ui::UiDrawCommand& c : drawer.lastList().commands)
                        if (c.kind == engine::ui::UiDrawCommand::Kind::Text && c.text.data() >= t->text().data() &&
                            c.text.data() < t->text().data() + t->text().size()) {
                            ++drawn;
                            EXPECT_LE(text.Size(c.text, c.pixelSize, c.face).x, c.rect.width + 0.5f)
                                << "\"" << c.text << "\" is wider than its box";
                        }
                    // Each line that is drawn gives one command. A label broken into three lines
                    // with two commands has lost a line.
                    EXPECT_EQ(drawn, int(t->lines().size())) << "a line of the text was cut off";
                    // Every glyph of the text is in the face it is drawn with.
                    for (size_t i = 0; i < t->text().size();) {
                        unsigned char ch = static_cast<unsigned char>(t->text()[i]);
                        // The first byte tells the length of the UTF-8 sequence, and its remaining
                        // bits start the code point; each following byte adds six. For C3 A9, C3
                        // >> 5 is 6, so n is 2; C3 & 1f is 3, and (3 << 6) | 29 gives E9, the
                        // letter é.
                        int n = ch < 0x80 ? 1 : (ch >> 5) == 6 ? 2 : (ch >> 4) == 14 ? 3 : 4;
                        uint32_t cp = n == 1 ? ch : n == 2 ? (ch & 0x1f) : n == 3 ? (ch & 0x0f) : (ch & 0x07);
                        for (int k = 1; k < n; ++k)
                            cp = (cp << 6) | (static_cast<unsigned char>(t->text()[i + k]) & 0x3f);
                        // Text whose face is left on Auto is checked against the Latin face.
                        EXPECT_TRUE(
                            text.HasGlyph(t->face == engine::FontFace::Auto ? engine::FontFace::Latin : t->face, cp))
                            << "U+" << std::hex << cp;
                        i += size_t(n);
                    }
                }
                if (shots) {
                    std::string file = std::string(shots) + "/menu-" + language + "-" + std::to_string(w) + "x" +
                                       std::to_string(h) + ".png";
                    // Saved inside the language loop, because the next round clears the surface
                    // and draws over it.
                    EXPECT_EQ(IMG_SavePNG(surface, file.c_str()), 0) << IMG_GetError();
                }
            }
            // The UI system outlives this block, so it must let go of the measurer before the
            // objects made here are destroyed.
            ui.SetMeasurer(nullptr);
        }
        // The renderer goes first, because it draws into the surface.
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
}

}  // namespace
