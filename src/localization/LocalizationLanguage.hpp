#pragma once
// The chosen interface language: cached, kept in the settings store under
// "GameLanguage" (the enumeration name, "FRENCH"), and announced to the
// language-dependent objects on screen when it changes.
//
// Reading the language the first time (or after ResetLanguage):
//   1. the stored "GameLanguage" when it is one of the ten names, in any
//      letter case ("french" reads as FRENCH);
//   2. otherwise the device language from the platform handler (a stored
//      value that is no language, "Klingon" or "3", is warned about first);
//      with no platform handler, ENGLISH;
//   3. the result is set as the language, so it is stored (normalised to
//      the enumeration name) and survives restarts.
//
// Setting a language other than the current one stores it, saves the
// store, then runs the set-up of every active HUDTextLanguageSetup and
// raises OnLanguageChanged (HUDText listens, so every visible text changes
// at once). Setting the current language does nothing.

#include <optional>
#include <string>
#include <string_view>

#include "core/log/HobLog.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Event.hpp"
#include "platform/PlatformHandlers.hpp"

class LocalizationLanguage : public engine::Component {
public:
    static inline const Hob::LogSystem::HobLog<LocalizationLanguage> Log{};

    /// Authored for the editor; never read.
    Localization DebugLanguage = Localization::ENGLISH;

    /// Raised after a change of language, with the new language, once the
    /// language set-ups on screen have run. Listeners must not set the
    /// language again from inside the call.
    static inline engine::Event<Localization> OnLanguageChanged;

    Localization Language();
    void SetLanguage(Localization value);
    /// The device language from the platform handler; ENGLISH without one.
    Localization GetPlatformLanguage();
    /// Runs Setup(lower-case name) on every active HUDTextLanguageSetup in
    /// the loaded scenes, then raises OnLanguageChanged.
    void RefreshLanguageItens(Localization newLanguage);
    /// Forgets the cached language and refreshes with the one derived anew.
    void ResetLanguage();
    /// The cached language, without deriving one (tests, the state dump).
    std::optional<Localization> CachedLanguage() const { return _language; }

    /// The language named `name` in any letter case, or none.
    static std::optional<Localization> ParseName(std::string_view name);
    /// "english" ... "spanish".
    static std::string LowerName(Localization language);
    /// "english, portuguese, ..., spanish" (for messages that list the choices).
    static std::string NameList();

    static void Register();

private:
    std::optional<Localization> _language;
};
