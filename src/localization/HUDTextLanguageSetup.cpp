/*
 * Shows one child of an element and hides the others, choosing by the language at the end of the
 * child's name. OnEnable takes the language from the manager if one exists, else English, and
 * passes it to Setup.
 */
#include "localization/HUDTextLanguageSetup.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>
#include <string_view>
#include <vector>

#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "localization/LocalizationManager.hpp"

namespace {
// The cast matters because tolower is undefined for negative values, which a plain char can hold
// for bytes above 127.
char LowerChar(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
/// Whether `s` ends with `end`, letters compared without case.
bool EndsWithNoCase(std::string_view s, std::string_view end) {
    if (s.size() < end.size()) return false;
    // For "Title_english" and "English" the tail starts at 13 - 7 = 6 and is "english", which
    // matches.
    const std::string_view tail = s.substr(s.size() - end.size());
    for (size_t i = 0; i < end.size(); ++i)
        if (LowerChar(tail[i]) != LowerChar(end[i])) return false;
    return true;
}
}  // namespace

void HUDTextLanguageSetup::Setup(const std::string& language) {
    engine::Transform& t = transform();
    if (t.childCount() == 0) return;
    // The fallback is fixed before any child is switched off, since handlers may change the child
    // list later.
    engine::GameObject* chosen = t.GetChild(0)->gameObject();
    if (gameObject()->name().find("ConfirmationDialog") != std::string::npos)
        Log.Debug("this:{0} language:{1}", gameObject()->name(), language);
    engine::GameObject* match = nullptr;
    // Copy the list: switching a child off may run handlers that reparent.
    // A panel's few children are copied onto the stack (a panel shown in
    // play makes no list).
    constexpr size_t kOnStack = 16;
    std::array<engine::Transform*, kOnStack> few{};
    std::vector<engine::Transform*> many;
    const std::vector<engine::Transform*>& live = t.children();
    std::span<engine::Transform*> children;
    if (live.size() <= kOnStack) {
        std::copy(live.begin(), live.end(), few.begin());
        // The span covers only the slots that were filled, so the loop never meets the null
        // pointers left in the array.
        children = std::span<engine::Transform*>(few.data(), live.size());
    } else {
        many = live;
        children = many;
    }
    for (engine::Transform* c : children) {
        if (EndsWithNoCase(c->gameObject()->name(), language)) match = c->gameObject();
        // The match is switched off too and comes back on after the loop, so only one of these
        // children is activated, and last.
        c->gameObject()->SetActive(false);
    }
    (match ? match : chosen)->SetActive(true);
}

void HUDTextLanguageSetup::OnEnable() {
    if (LocalizationManager* m = LocalizationManager::Existing())
        Setup(m->Language());
    else
        Setup(LocalizationLanguage::LowerName(Localization::ENGLISH));
}

void HUDTextLanguageSetup::Register() {
    engine::ComponentRegistry::Get().Register<HUDTextLanguageSetup>("HUDTextLanguageSetup");
}
