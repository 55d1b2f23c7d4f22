#include "localization/HUDTextLanguageSetup.hpp"

#include <cctype>

#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "localization/LocalizationManager.hpp"

namespace {
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

void HUDTextLanguageSetup::Setup(const std::string& language) {
    engine::Transform& t = transform();
    if (t.childCount() == 0) return;
    engine::GameObject* chosen = t.GetChild(0)->gameObject();
    if (gameObject()->name().find("ConfirmationDialog") != std::string::npos)
        Log.Debug("this:{0} language:{1}", gameObject()->name(), language);
    std::string lang = Lower(language);
    engine::GameObject* match = nullptr;
    // Copy the list: switching a child off may run handlers that reparent.
    std::vector<engine::Transform*> children = t.children();
    for (engine::Transform* c : children) {
        if (EndsWith(Lower(c->gameObject()->name()), lang)) match = c->gameObject();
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
