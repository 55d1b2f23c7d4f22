/*
 * Fills a text element with the localized entry for its code and keeps it current while enabled.
 * OnEnable writes the text and subscribes to language changes, each of which runs Refresh again,
 * until OnDisable ends the subscription.
 */
#include "localization/HUDText.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "localization/LocalizationFonts.hpp"
#include "localization/LocalizationJsonParser.hpp"
#include "localization/LocalizationManager.hpp"

void HUDText::Refresh() {
    engine::ui::Text* text = GetComponent<engine::ui::Text>();
    if (!text) return;
    text->SetText(LocalizationJsonParser::RetrieveLocalizedHUDText(HUDTextMapCode(code)));
    text->face = FontFaceFor(LocalizationManager::CurrentLanguage());
}

void HUDText::Prepare() {
    engine::ui::Text* text = GetComponent<engine::ui::Text>();
    if (!text) return;
    // The lookup uses the same lower-case code as Refresh. An unknown code reserves nothing.
    const auto it = LocalizationManager::HudCodes.find(std::string_view(HUDTextMapCode(code)));
    if (it != LocalizationManager::HudCodes.end()) text->Reserve(LocalizationJsonParser::LongestText(it->second));
}

void HUDText::OnEnable() {
    // A change of language made while this was disabled went unheard, so the text is written anew
    // before subscribing.
    Refresh();
    _languageChanged = LocalizationLanguage::OnLanguageChanged.Connect([this](Localization) { Refresh(); });
}

// The handler captures this object, so it must not stay connected once the element is disabled.
void HUDText::OnDisable() { _languageChanged.Disconnect(); }

void HUDText::ApplyAuthoringDefaults(engine::ui::Text& text) {
    text.transform().SetLocalScale({0.2f, 0.2f, 0.2f});
    // At the scale of 0.2 set above, 2000 units cover 400 in the parent's space.
    if (engine::ui::RectTransform* rt = text.rectTransform()) rt->sizeDelta = {2000.f, 2000.f};
    text.color = engine::Color::Black();
    text.align = engine::TextAlign::Center;
    text.verticalAlign = engine::ui::VerticalAlign::Middle;
    text.wrap = true;
    text.truncate = true;
    text.fontSize = 180;
    text.bestFit = false;
    text.bestFitMin = 170;
    text.bestFitMax = 190;
}

void HUDText::Register() {
    engine::ComponentRegistry::Get().Register<HUDText>("HUDText").Field("code", &HUDText::code);
}
