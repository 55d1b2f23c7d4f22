/*
 * Decides which language the interface uses and carries each change to the settings store and the
 * objects on screen. Reading and setting are joined: the first read derives a language and passes
 * it through SetLanguage, so even a read can write the store and raise the event. Later reads come
 * from the cache alone.
 */
#include "localization/LocalizationLanguage.hpp"

#include <cctype>
#include <vector>

#include "core/frame/GameSettings.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/object/World.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/store/SettingsStore.hpp"
#include "localization/HUDTextLanguageSetup.hpp"
#include "platform/PlatformManager.hpp"

std::optional<Localization> LocalizationLanguage::ParseName(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return LocalizationFromName(upper);
}

std::string LocalizationLanguage::LowerName(Localization language) {
    std::string s = LocalizationName(language);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string LocalizationLanguage::NameList() {
    std::string out;
    // The bound is the number of languages and relies on their values running from 0 to 9; it has
    // to grow with the enumeration.
    for (int i = 0; i < 10; ++i) {
        if (i) out += ", ";
        out += LowerName(static_cast<Localization>(i));
    }
    return out;
}

Localization LocalizationLanguage::GetPlatformLanguage() {
    PlatformManager* pm = PlatformManager::Existing();
    if (!pm || !pm->Plataform) {
        Log.Warning("no platform handler to ask for the device language; using {0}", "ENGLISH");
        return Localization::ENGLISH;
    }
    return pm->Plataform->GetSystemLanguage();
}

Localization LocalizationLanguage::Language() {
    if (_language) return *_language;
    engine::SettingsStore& store = Prefs::Store();
    std::optional<Localization> chosen;
    if (store.Has(GameSettings::Keys::GameLanguage)) {
        std::string stored = store.GetString(GameSettings::Keys::GameLanguage);
        chosen = ParseName(stored);
        if (!chosen)
            Log.Warning("stored {0} \"{1}\" is not a language (one of {2}); using the device language",
                        GameSettings::Keys::GameLanguage, stored, NameList());
    }
    if (!chosen) chosen = GetPlatformLanguage();
    // The cache is still empty here, so SetLanguage does its full work even when the store already
    // holds this very name.
    SetLanguage(*chosen);
    return *chosen;
}

void LocalizationLanguage::SetLanguage(Localization value) {
    // An empty optional equals no value, so the first set after start or reset always gets
    // through.
    if (_language == value) return;
    engine::SettingsStore& store = Prefs::Store();
    store.SetString(GameSettings::Keys::GameLanguage, LocalizationName(value));
    store.Flush();
    // Must be set before the refresh: a listener that calls Language() then gets the new value
    // from the cache instead of deriving one again.
    _language = value;
    RefreshLanguageItens(value);
}

void LocalizationLanguage::RefreshLanguageItens(Localization newLanguage) {
    std::string lower = LowerName(newLanguage);
    // Without a current world there are no set-ups to run, but the event below is still raised.
    if (engine::World* w = engine::World::Current()) {
        std::vector<HUDTextLanguageSetup*> setups;
        w->FindObjectsOfType<HUDTextLanguageSetup>(setups);
        for (HUDTextLanguageSetup* s : setups)
            if (s->isActiveAndEnabled()) s->Setup(lower);
    }
    OnLanguageChanged.Raise(newLanguage);
}

// The stored name is not erased, so a valid one is chosen again: with "FRENCH" in the store the
// result is FRENCH, whatever the device language.
void LocalizationLanguage::ResetLanguage() {
    _language.reset();
    // Deriving the language sets it, and setting it refreshes the items on
    // screen (once).
    Language();
}

void LocalizationLanguage::Register() {
    engine::ComponentRegistry::Get().Register<LocalizationLanguage>("LocalizationLanguage");
}
