#pragma once
// The interface language and its texts. A singleton component on the
// persistent application object.
//
// At start-up (the singleton's awake) it reads the resource "localization"
// (content/localization.json) once per run into the two static tables,
// HudCodes (texts by code) and notesDictionary (notes by position); see
// LocalizationJsonParser for the file and how bad content is answered.
// Without the resource every lookup yields no text.
//
// The language itself is kept by the LocalizationLanguage component on the
// same object (authored as `localizationLanguage`, else the one on the
// object, else one is added).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame/Singleton.hpp"
#include "localization/LocalizationJsonParser.hpp"
#include "localization/LocalizationLanguage.hpp"

class LocalizationManager : public Singleton<LocalizationManager> {
public:
    static inline const Hob::LogSystem::HobLog<LocalizationManager> Log{};
    static constexpr const char* LOCALIZATION_FILE = "localization";

    /// Texts by code (comic, powerups, hud, credits). Filled once per run.
    static inline HudCodeTable HudCodes;
    /// Notes by their position in the file's notes list, from 0. The golden
    /// notes take their places in the same list.
    static inline NotesTable notesDictionary;

    engine::Handle<LocalizationLanguage> localizationLanguage;

    /// The parsed file, or none when the resource is missing.
    static const LocalizationJsonParser* LocalizationFile() { return _file.get(); }

    /// Lower-case name of the current language ("french").
    std::string Language();
    /// Sets the language named `name` (any letter case). A name that is none
    /// of the ten is logged with the list and changes nothing; false then.
    bool SetLanguage(std::string_view name);
    /// "english" ... "spanish", in enumeration order.
    static std::vector<std::string> GetLanguageNames();
    /// Forgets the cached language and derives it again.
    virtual void ResetLanguage();

    /// The live manager's language; ENGLISH while no manager exists.
    static Localization CurrentLanguage();
    /// Reads the resource into the tables unless that was done already in
    /// this run. True when the file was read (now or before).
    static bool LoadLocalizationFile();

    /// The language component (found or added on first use).
    LocalizationLanguage* LanguageComponent() { return FindLanguage(); }

    /// Registers this component and the language components.
    static void Register();

protected:
    void SingletonAwake() override;

private:
    LocalizationLanguage* FindLanguage();
    static inline std::unique_ptr<LocalizationJsonParser> _file;
    static inline bool _loadTried = false;
};
