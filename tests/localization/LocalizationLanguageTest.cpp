// How the interface language is chosen: the stored choice in any case, the
// device language behind it (through the platform manager's handler and the
// desktop locale), a restart keeping the choice, the language-dependent
// panels and the lookups of the real file.

#include <cstdlib>
#include <optional>

#include "common/ScopedEnv.hpp"
#include "../world/WorldFixture.hpp"
#include "core/frame/GameSettings.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/object/GameObject.hpp"
#include "localization/HUDTextLanguageSetup.hpp"
#include "localization/HUDTextMap.hpp"
#include "localization/LocalizationManager.hpp"
#include "platform/PlatformManager.hpp"

namespace {

using gvtest::ScopedEnv;

// Runs the real localization and platform components in the world fixture, with its settings store
// and log capture. Tests set the device language through LC_ALL before MakeApplication, because
// the first question for the language settles and stores it.
class LocalizationLanguageTest : public WorldFixture {
protected:
    LocalizationLanguageTest() {
        LocalizationManager::Register();
        RegisterPlatformComponents();
        // The real manager is under test: the fixture's recording one goes.
        if (LocalizationManager* recording = LocalizationManager::Existing()) engine::Destroy(recording);
        // The destroyed manager goes away with a frame, so one is run before checking that none is
        // left; a leftover would stand in for the real manager made later.
        rt.RunFrame();
        EXPECT_EQ(LocalizationManager::Existing(), nullptr);
    }
    // The factory is static and would outlast this fixture, so it is cleared for the tests that
    // follow.
    ~LocalizationLanguageTest() override { PlatformManager::createPlatformService = nullptr; }
    /// The application object with the platform manager (the desktop
    /// handler, which reads the locale) and the localization manager.
    LocalizationManager* MakeApplication(bool withPlatform = true) {
        engine::GameObject* app = engine::GameObject::Create("Application");
        if (withPlatform) {
            // The platform manager comes first, so the device language can be had by the time the
            // localization manager is there to ask for it.
            app->AddComponent<PlatformManager>();
            EXPECT_NE(PlatformManager::Existing(), nullptr);
        }
        app->AddComponent<LocalizationManager>();
        return LocalizationManager::instance();
    }
};

TEST_F(LocalizationLanguageTest, TheLanguageComesFromTheStoredChoiceInAnyCaseElseFromTheDevice) {
    struct Case {
        std::optional<std::string> stored;
        std::optional<std::string> locale;  ///< LC_ALL; none: no platform handler
        Localization expected;
        bool warned;  ///< the stored value was refused
    };
    // A valid stored name wins over the locale. A refused one, such as "3" or the empty string,
    // gives a warning and falls back to the locale, while nothing stored falls back without a
    // warning. Of the Chinese locales, zh and zh_CN give CHINESE but zh_TW and zh_HK give ENGLISH.
    // With no platform handler the answer is ENGLISH.
    const Case cases[] = {
        {"FRENCH", "de_DE.UTF-8", Localization::FRENCH, false},
        {"french", "de_DE.UTF-8", Localization::FRENCH, false},
        {"GeRmAn", "fr_FR", Localization::GERMAN, false},
        {"3", "de_DE.UTF-8", Localization::GERMAN, true},
        {"Klingon", "ja_JP.UTF-8", Localization::JAPANESE, true},
        {"", "ko_KR", Localization::KOREAN, true},
        {std::nullopt, "zh_CN.UTF-8", Localization::CHINESE, false},
        {std::nullopt, "zh_TW.UTF-8", Localization::ENGLISH, false},
        {std::nullopt, "zh_HK", Localization::ENGLISH, false},
        {std::nullopt, "zh", Localization::CHINESE, false},
        {std::nullopt, "pt_BR.UTF-8", Localization::PORTUGUESE, false},
        {std::nullopt, "ru_RU", Localization::RUSSIAN, false},
        {std::nullopt, "C", Localization::ENGLISH, false},
        {std::nullopt, std::nullopt, Localization::ENGLISH, false},
        {"Klingon", std::nullopt, Localization::ENGLISH, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stored ") + (c.stored ? "\"" + *c.stored + "\"" : "none") + ", locale " +
                     (c.locale ? *c.locale : "none (no platform handler)"));
        // Each case ends with its choice written to the store, which the next case would otherwise
        // find as a stored language.
        store->DeleteAll();
        if (c.stored) store->SetString(GameSettings::Keys::GameLanguage, *c.stored);
        // The other two variables are given no value, so the locale of the machine that runs the
        // tests cannot decide a case.
        ScopedEnv all("LC_ALL", c.locale), messages("LC_MESSAGES", std::nullopt), lang("LANG", std::nullopt);
        // Drops the messages of earlier cases, so a warning found below belongs to this one.
        capture.Clear();
        {
            engine::GameObject* app = engine::GameObject::Create("Application");
            if (c.locale) app->AddComponent<PlatformManager>();
            LocalizationLanguage* l = app->AddComponent<LocalizationLanguage>();
            // Adding the component settles nothing yet; the first call of Language() works out the
            // answer.
            EXPECT_FALSE(l->CachedLanguage().has_value());
            EXPECT_EQ(l->Language(), c.expected);
            // The choice is stored under the enumeration name, normalised.
            EXPECT_EQ(store->GetString(GameSettings::Keys::GameLanguage), LocalizationName(c.expected));
            // Comparing the two truth values checks both ways: a missing warning fails, and so
            // does one that was not expected.
            EXPECT_EQ(capture.Dump().find("is not a language") != std::string::npos, c.warned) << capture.Dump();
            // The frame after this completes the removal, so the next case starts with a new
            // component and an empty cache.
            engine::Destroy(app);
            rt.RunFrame();
        }
    }
}

TEST_F(LocalizationLanguageTest, ARestartKeepsTheChosenLanguageWhateverTheDeviceSays) {
    ScopedEnv all("LC_ALL", std::string("de_DE.UTF-8"));
    {
        LocalizationManager* m = MakeApplication();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->Language(), "german");  // first run: the device language becomes the choice
        EXPECT_TRUE(m->SetLanguage("French"));
        EXPECT_EQ(m->Language(), "french");
        // A refused name returns false and leaves the current language alone; the log then lists
        // the names that can be used.
        EXPECT_FALSE(m->SetLanguage("klingon"));
        EXPECT_EQ(m->Language(), "french");
        EXPECT_NE(capture.Dump().find("\"klingon\" is not a language; the languages are english, portuguese, japanese, "
                                      "chinese, korean, german, russian, italian, french, spanish"),
                  std::string::npos)
            << capture.Dump();
    }
    // The next run reads the store file from disk.
    std::unique_ptr<engine::SettingsStore> next = ReopenStore();
    EXPECT_EQ(next->GetString(GameSettings::Keys::GameLanguage), "FRENCH");
    // The new component reads its settings through Prefs, so pointing Prefs at the reopened store
    // makes it see what is on disk, as after a restart.
    Prefs::SetStore(next.get());
    engine::GameObject* app = engine::GameObject::Create("Application2");
    // A new component has no cached language, so FRENCH can only come from the store; the device
    // would have given German.
    LocalizationLanguage* l = app->AddComponent<LocalizationLanguage>();
    EXPECT_EQ(l->Language(), Localization::FRENCH);
    // The reopened store is destroyed at the end of this test, so Prefs must not be left pointing
    // at it.
    Prefs::SetStore(store.get());
}

TEST_F(LocalizationLanguageTest, ResetForgetsTheCacheAndReadsTheStoreAgain) {
    ScopedEnv all("LC_ALL", std::string("it_IT"));
    LocalizationManager* m = MakeApplication();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Language(), "italian");
    // Written straight to the store, past SetLanguage, so the manager has no word of the change.
    store->SetString(GameSettings::Keys::GameLanguage, "SPANISH");
    EXPECT_EQ(m->Language(), "italian") << "the cached language holds until reset";
    int raised = 0;
    // The event is static while the listener refers to a local counter, so the listener has to be
    // removed before the test returns.
    int id = LocalizationLanguage::OnLanguageChanged.Add([&](Localization) { ++raised; });
    m->ResetLanguage();
    EXPECT_EQ(m->Language(), "spanish");
    EXPECT_EQ(raised, 1) << "the items on screen are set up once";
    LocalizationLanguage::OnLanguageChanged.Remove(id);
}

TEST_F(LocalizationLanguageTest, APanelShowsTheChildOfTheLanguageAndItsFirstChildWithoutOne) {
    ScopedEnv all("LC_ALL", std::string("en_GB"));
    LocalizationManager* m = MakeApplication();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Language(), "english");

    // The children are attached before the setup component is added, because the component chooses
    // among them as it is added: the checks below follow with no frame in between.
    auto panel = [](const char* name, std::initializer_list<const char*> children) {
        engine::GameObject* p = engine::GameObject::Create(name);
        for (const char* c : children) engine::GameObject::Create(c)->transform().SetParent(&p->transform());
        p->AddComponent<HUDTextLanguageSetup>();
        return p;
    };
    // Joins the names of all active children with commas, so a panel that shows two at once fails
    // the comparison too.
    auto shown = [](engine::GameObject* p) {
        std::string out;
        for (engine::Transform* c : p->transform().children())
            if (c->gameObject()->activeSelf()) out += (out.empty() ? "" : ",") + c->gameObject()->name();
        return out;
    };
    // The endings differ in case on purpose: "Label_FRENCH" has to match as "A_french" does.
    engine::GameObject* two = panel("Two", {"Label_english", "Label_FRENCH"});
    engine::GameObject* none = panel("None", {"Plain", "Other"});
    // Has two children for French, to settle which one is shown when several match.
    engine::GameObject* late = panel("Late", {"A_french", "B_english", "C_french"});
    EXPECT_EQ(shown(two), "Label_english");
    EXPECT_EQ(shown(none), "Plain");
    EXPECT_EQ(shown(late), "B_english");

    int raised = 0;
    int id = LocalizationLanguage::OnLanguageChanged.Add([&](Localization l) {
        ++raised;
        EXPECT_EQ(l, Localization::FRENCH);
    });
    ASSERT_TRUE(m->SetLanguage("french"));
    EXPECT_EQ(shown(two), "Label_FRENCH");
    // No child of this panel carries a language, so the first one stays through the change.
    EXPECT_EQ(shown(none), "Plain");
    EXPECT_EQ(shown(late), "C_french") << "the last matching child wins";
    EXPECT_EQ(raised, 1);
    // The other spelling names the language already set. The call still succeeds but raises no
    // event, so the count stays at 1.
    ASSERT_TRUE(m->SetLanguage("FRENCH"));
    EXPECT_EQ(raised, 1) << "setting the current language changes nothing";
    LocalizationLanguage::OnLanguageChanged.Remove(id);
}

TEST_F(LocalizationLanguageTest, TheRealFileAnswersInTheCurrentLanguage) {
    ScopedEnv all("LC_ALL", std::string("ja_JP.UTF-8"));
    LocalizationManager* m = MakeApplication();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(LocalizationManager::LocalizationFile(), nullptr) << capture.Dump();
    // The manager reads the file itself, so its parser is asked for problems before the texts are
    // relied on.
    EXPECT_TRUE(LocalizationManager::LocalizationFile()->problems.empty()) << capture.Dump();
    EXPECT_EQ(m->Language(), "japanese");
    const CodeOptions& dvds = LocalizationManager::HudCodes.at(HUDTextMapCode(HUDTextMap::MENU_DVDS));
    EXPECT_EQ(LocalizationJsonParser::RetrieveLocalizedHUDText("menu_dvds"), dvds.japanese);
    // Without this difference the check above would also pass if the lookup gave the English text.
    EXPECT_NE(dvds.japanese, dvds.english);
    EXPECT_EQ(
        LocalizationJsonParser::ReplacePlaceholder(LocalizationJsonParser::RetrieveLocalizedHUDText("menu_dvds"), "7"),
        "DVD 7/20");
    // An unknown code gives an empty text, not the code itself or an error.
    EXPECT_EQ(LocalizationJsonParser::RetrieveLocalizedHUDText("no_such_code"), "");
    ASSERT_TRUE(m->SetLanguage("russian"));
    // The same lookup now answers in Russian, so the language is taken at the time of the call and
    // not when the file was read.
    EXPECT_EQ(LocalizationJsonParser::GetLocalizedText(LocalizationManager::notesDictionary.at(0)),
              LocalizationManager::notesDictionary.at(0).russian);
    // The order counts as well: the comparison is of whole vectors, and it is the order in which
    // the refusal messages list the names.
    EXPECT_EQ(LocalizationManager::GetLanguageNames(),
              (std::vector<std::string>{"english", "portuguese", "japanese", "chinese", "korean", "german", "russian",
                                        "italian", "french", "spanish"}));
}

}  // namespace

#include "game/GameApp.hpp"

namespace {

// The flag is checked while the options are parsed, before any game runs. An accepted name comes
// back in capitals, the form the settings store holds.
TEST(LanguageFlagTest, TheFlagTakesAnyCaseAsTheStoredNameAndRefusesUnknownNamesWithTheList) {
    struct Case {
        const char* value;
        const char* stored;  ///< nullptr: refused
    };
    // Only full names pass. The short form "fr", a number and an empty value are refused like an
    // unknown name, so none of them quietly falls back to a default.
    const Case cases[] = {
        {"french", "FRENCH"}, {"JAPANESE", "JAPANESE"}, {"PortuGuese", "PORTUGUESE"},
        {"klingon", nullptr}, {"3", nullptr},           {"", nullptr},
        {"fr", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The first entry stands for the program name, as in main, so the flag and its value are
        // arguments 1 and 2.
        std::vector<const char*> args = {"gv", "--language", c.value};
        // The parser takes main's char** while the literals are const, hence the cast.
        auto r = ParseGameOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()));
        if (c.stored) {
            ASSERT_TRUE(r) << r.error().ToString();
            EXPECT_EQ(r->language, c.stored);
        } else {
            ASSERT_FALSE(r);
            std::string e = r.error().ToString();
            // The message repeats the value in quotes as it was given, so an empty one shows as
            // "".
            EXPECT_NE(e.find(std::string("--language: \"") + c.value +
                             "\" is not a language; use one of english, portuguese, japanese, chinese, korean, "
                             "german, russian, italian, french, spanish"),
                      std::string::npos)
                << e;
        }
    }
}

}  // namespace

#include "localization/LocalizedItem.hpp"

namespace {

TEST_F(LocalizationLanguageTest, AChinaVariantIsSwitchedOffAtCreationAndAPanelSetsItselfUpWhenShown) {
    ScopedEnv all("LC_ALL", std::string("ko_KR"));
    LocalizationManager* m = MakeApplication();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Language(), "korean");

    engine::GameObject* holder = engine::GameObject::Create("Logo");
    // The holder is switched off before the component is added, so that the item's creation waits
    // until both of its fields are set. On an active holder it would run with them unset.
    holder->SetActive(false);
    engine::GameObject* def = engine::GameObject::Create("Default");
    engine::GameObject* china = engine::GameObject::Create("China");
    def->transform().SetParent(&holder->transform());
    china->transform().SetParent(&holder->transform());
    auto* item = holder->AddComponent<LocalizedItem>();
    item->DefaultItem = def;
    item->ChinaItem = china;
    holder->SetActive(true);  // created now
    // The language is Korean here, so the default item is shown and the China one is not.
    EXPECT_TRUE(def->activeSelf());
    EXPECT_FALSE(china->activeSelf());

    // A panel that was hidden during a change of language shows the right child when shown.
    engine::GameObject* panel = engine::GameObject::Create("Panel");
    for (const char* n : {"Text_english", "Text_korean", "Text_german"})
        engine::GameObject::Create(n)->transform().SetParent(&panel->transform());
    panel->AddComponent<HUDTextLanguageSetup>();
    // Switched off while Korean is shown, so the panel misses the change to German that follows.
    panel->SetActive(false);
    ASSERT_TRUE(m->SetLanguage("german"));
    // Child 1 is Text_korean: the change of language did not reach the hidden panel, so its old
    // choice still stands.
    EXPECT_TRUE(panel->transform().GetChild(1)->gameObject()->activeSelf()) << "hidden panels are left alone";
    // Showing the panel makes it choose again, and child 2, Text_german, takes over from the
    // Korean one.
    panel->SetActive(true);
    EXPECT_FALSE(panel->transform().GetChild(1)->gameObject()->activeSelf());
    EXPECT_TRUE(panel->transform().GetChild(2)->gameObject()->activeSelf());
}

}  // namespace
