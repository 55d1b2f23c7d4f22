/*
 * Ties the localization parts to the running game: it registers their components, loads the text
 * file once and passes language requests on to a LocalizationLanguage component. On waking, the
 * manager secures that component and then fills the tables. Lookups that name no language come
 * through here too, taking the current one from the manager and the text from the parser's
 * explicit overloads.
 */
#include "localization/LocalizationManager.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/scene/Resources.hpp"
#include "localization/HUDText.hpp"
#include "localization/HUDTextLanguageSetup.hpp"
#include "localization/LocalizedItem.hpp"

// Also registers the components the manager works with, so this one call covers the whole group.
void LocalizationManager::Register() {
    engine::ComponentRegistry::Get()
        .Register<LocalizationManager>("LocalizationManager")
        .Field("LocalizationLanguage", &LocalizationManager::localizationLanguage);
    LocalizationLanguage::Register();
    HUDTextLanguageSetup::Register();
    HUDText::Register();
    LocalizedItem::Register();
}

void LocalizedItem::Register() {
    engine::ComponentRegistry::Get()
        .Register<LocalizedItem>("LocalizedItem")
        .Field("DefaultItem", &LocalizedItem::DefaultItem)
        .Field("ChinaItem", &LocalizedItem::ChinaItem);
}

void LocalizationManager::SingletonAwake() {
    Singleton<LocalizationManager>::SingletonAwake();
    // Keeps the object, and with it the language component and the loaded file, across scene
    // changes.
    engine::DontDestroyOnLoad(gameObject());
    FindLanguage();
    LoadLocalizationFile();
}

bool LocalizationManager::LoadLocalizationFile() {
    if (_loadTried) return _file != nullptr;
    // Set before any work, so a failed load is not tried again; later calls just report whether
    // the file was read.
    _loadTried = true;
    std::string name = std::string(LOCALIZATION_FILE) + ".json";
    if (!engine::Resources::Exists(name)) {
        Log.Error("the resource {0} ({1}) does not exist; no texts are shown", LOCALIZATION_FILE, name);
        return false;
    }
    engine::Result<std::string> text = engine::Resources::ReadText(name);
    if (!text) {
        Log.Error("cannot read the resource {0}: {1}", LOCALIZATION_FILE, text.error().ToString());
        return false;
    }
    // The constructor fills both tables; the object is kept for its counts and problems. A true
    // result means the text was read and handed to the parser, while what was wrong inside it is
    // found in problems. Passing name as the source puts the file name in front of each message.
    _file = std::make_unique<LocalizationJsonParser>(*text, HudCodes, notesDictionary, name);
    Log.Debug("read {0} texts and {1} notes from {2}", _file->hudEntries, _file->noteEntries, name);
    return true;
}

// Tries the reference set in the scene, then a component on the same object, and adds one as a
// last resort, so callers can use the result without a null check. The find is saved in the field,
// which makes later calls return at the first line.
LocalizationLanguage* LocalizationManager::FindLanguage() {
    if (LocalizationLanguage* l = localizationLanguage.Get()) return l;
    LocalizationLanguage* l = gameObject()->GetComponent<LocalizationLanguage>();
    if (!l) l = gameObject()->AddComponent<LocalizationLanguage>();
    localizationLanguage = l;
    return l;
}

std::string LocalizationManager::Language() { return LocalizationLanguage::LowerName(FindLanguage()->Language()); }

// An unknown name changes nothing and returns false. Letter case does not matter, so "french" and
// "French" both select FRENCH.
bool LocalizationManager::SetLanguage(std::string_view name) {
    std::optional<Localization> l = LocalizationLanguage::ParseName(name);
    if (!l) {
        Log.Error("\"{0}\" is not a language; the languages are {1}", std::string(name),
                  LocalizationLanguage::NameList());
        return false;
    }
    FindLanguage()->SetLanguage(*l);
    return true;
}

std::vector<std::string> LocalizationManager::GetLanguageNames() {
    std::vector<std::string> names;
    // The position in the list equals the numeric value of the language.
    for (int i = 0; i < 10; ++i) names.push_back(LocalizationLanguage::LowerName(static_cast<Localization>(i)));
    return names;
}

void LocalizationManager::ResetLanguage() { FindLanguage()->ResetLanguage(); }

// The first call may derive and store the language, as LocalizationLanguage::Language does. With
// no manager the answer is English and nothing is stored.
Localization LocalizationManager::CurrentLanguage() {
    LocalizationManager* m = Existing();
    return m ? m->FindLanguage()->Language() : Localization::ENGLISH;
}

// The parser's lookups in the current language live here, with the tables
// they read, so the parser itself stays free of the game's managers.
const std::string& LocalizationJsonParser::GetLocalizedText(const CodeOptions& entry) {
    return GetLocalizedText(entry, LocalizationManager::CurrentLanguage());
}

const std::string& LocalizationJsonParser::RetrieveLocalizedHUDText(std::string_view entryCode) {
    // HudCodes is static, so the lookup needs no manager instance; without one it answers in
    // English from whatever the table holds.
    return RetrieveLocalizedHUDText(LocalizationManager::HudCodes, entryCode, LocalizationManager::CurrentLanguage());
}
