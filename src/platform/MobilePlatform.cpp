/*
 * Starts the analytics SDK and the game-service client, then installs the achievement reporter
 * that sends through that client, and works out the interface language. The language is found in
 * steps: an environment variable gives a POSIX locale, the locale gives a system-language name
 * such as "German", and the upper-cased name is looked up among the Localization names. A name
 * without a match ends as ENGLISH, so unsupported languages get an answer too.
 */
#include "platform/MobilePlatform.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "platform/GameServiceClient.hpp"
#include "platform/MobileServiceAchievement.hpp"

namespace {

// Indexed by the numeric value of Localization, so the order must follow the enum: entry 2 is
// JAPANESE in both. The names are also the persisted form, so renaming one would leave saved
// values unmatched.
const char* const kLocalizationNames[] = {"ENGLISH", "PORTUGUESE", "JAPANESE", "CHINESE", "KOREAN",
                                          "GERMAN",  "RUSSIAN",    "ITALIAN",  "FRENCH",  "SPANISH"};

// Codes are compared exactly with a lower-cased locale, so they must be written in lower case.
// Several codes may share a name, as "he" and "iw" do. Chinese is absent because "zh" is settled
// before the table is searched.
struct LanguageCode {
    const char* code;
    const char* name;
};
// ISO 639-1 codes of the engine's system-language list.
const LanguageCode kLanguages[] = {
    {"af", "Afrikaans"},     {"ar", "Arabic"},     {"eu", "Basque"},        {"be", "Belarusian"},
    {"bg", "Bulgarian"},     {"ca", "Catalan"},    {"cs", "Czech"},         {"da", "Danish"},
    {"nl", "Dutch"},         {"en", "English"},    {"et", "Estonian"},      {"fo", "Faroese"},
    {"fi", "Finnish"},       {"fr", "French"},     {"de", "German"},        {"el", "Greek"},
    {"he", "Hebrew"},        {"iw", "Hebrew"},     {"hu", "Hungarian"},     {"is", "Icelandic"},
    {"id", "Indonesian"},    {"in", "Indonesian"}, {"it", "Italian"},       {"ja", "Japanese"},
    {"ko", "Korean"},        {"lv", "Latvian"},    {"lt", "Lithuanian"},    {"nb", "Norwegian"},
    {"nn", "Norwegian"},     {"no", "Norwegian"},  {"pl", "Polish"},        {"pt", "Portuguese"},
    {"ro", "Romanian"},      {"ru", "Russian"},    {"sh", "SerboCroatian"}, {"hr", "SerboCroatian"},
    {"sr", "SerboCroatian"}, {"sk", "Slovak"},     {"sl", "Slovenian"},     {"es", "Spanish"},
    {"sv", "Swedish"},       {"th", "Thai"},       {"tr", "Turkish"},       {"uk", "Ukrainian"},
    {"vi", "Vietnamese"},    {"hi", "Hindi"},
};

std::string Lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter matters: std::tolower is undefined for negative char values.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

/// Enum-style parse of a language name: throws std::invalid_argument (the
/// argument error) when the name is none of the values.
Localization ParseLocalization(const std::string& name) {
    if (std::optional<Localization> l = LocalizationFromName(name)) return *l;
    throw std::invalid_argument("Requested value '" + name + "' was not found.");
}

}  // namespace

const char* LocalizationName(Localization l) {
    int i = static_cast<int>(l);
    // A value outside 0 to 9, such as a bad cast, reads as ENGLISH instead of indexing past the
    // table.
    return (i >= 0 && i < 10) ? kLocalizationNames[i] : "ENGLISH";
}

std::optional<Localization> LocalizationFromName(std::string_view name) {
    for (int i = 0; i < 10; ++i)
        if (name == kLocalizationNames[i]) return static_cast<Localization>(i);
    return std::nullopt;
}

void MobilePlatform::Init() {
    AnalyticsSdk::Settings analytics;
    analytics.crashReporting = true;
    analytics.verboseLogging = true;
    analytics.messaging = true;
    AnalyticsSdk::Start(analyticsAppKey, analytics);
    GameServiceClient::Configuration config = GameServiceClient::DefaultConfiguration();
    // A broken file is logged and moved aside by the client; play goes on.
    (void)GameServiceClient::Initialize(config);
    GameServiceClient::SetDebugLog(true);
    GameServiceClient::Activate();
    AchievementController::PlatformAchievement = std::make_unique<MobileServiceAchievement>();
}

bool MobilePlatform::IsReady() {
    Log.Error("IsReady is not implemented by this platform handler");
    return false;
}

std::string MobilePlatform::SystemLanguageFromLocale(std::string_view locale) {
    // "ll_CC.codeset@modifier"; "C" and "POSIX" name no language.
    std::string l = Lower(locale);
    // The cut comes before the test for empty and "c", so "C.UTF-8" shortens to "c" and gives
    // Unknown, as does ".UTF-8".
    size_t cut = l.find_first_of(".@");
    if (cut != std::string::npos) l.resize(cut);
    if (l.empty() || l == "c" || l == "posix") return "Unknown";
    // "pt_BR.UTF-8" is "pt_br" by now and splits into lang "pt" and rest "br". Without a
    // separator, rest stays empty.
    std::string lang = l.substr(0, l.find_first_of("_-"));
    std::string rest = l.size() > lang.size() ? l.substr(lang.size() + 1) : std::string();
    if (lang == "zh") {
        // Script tags match by prefix, so "zh-Hant-TW" with rest "hant-tw" is Traditional, while
        // regions must match whole. A bare "zh" falls through to plain Chinese.
        if (rest == "tw" || rest == "hk" || rest == "mo" || rest.rfind("hant", 0) == 0) return "ChineseTraditional";
        if (rest == "cn" || rest == "sg" || rest.rfind("hans", 0) == 0) return "ChineseSimplified";
        return "Chinese";
    }
    for (const LanguageCode& c : kLanguages)
        if (lang == c.code) return c.name;
    return "Unknown";
}

std::string MobilePlatform::DeviceLanguage() {
    // An empty variable counts as unset. The first non-empty one decides, even when it names no
    // language: LC_ALL=C gives Unknown whatever LANG holds.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return SystemLanguageFromLocale(v);
    return "Unknown";
}

Localization MobilePlatform::LocalizationForSystemLanguage(const std::string& systemLanguage) {
    // "ChineseSimplified" ends as CHINESE through this step. "Dutch" becomes DUTCH, which no
    // Localization has, and takes the ENGLISH fallback below.
    std::string name = systemLanguage == "ChineseSimplified" ? std::string("Chinese") : systemLanguage;
    std::string upper = Upper(name);
    try {
        return ParseLocalization(upper);
    } catch (const std::invalid_argument& e) {
        Log.Warning("Could not find localization for system language:{0}, will use default:{1}. Exception:{2}", upper,
                    "ENGLISH", e.what());
        return Localization::ENGLISH;
    }
}

Localization MobilePlatform::GetSystemLanguage() { return LocalizationForSystemLanguage(DeviceLanguage()); }
