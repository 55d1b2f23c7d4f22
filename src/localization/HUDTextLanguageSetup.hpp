#pragma once
// An element authored once per language as sibling objects ("Title_english",
// "Title_japanese", ...): Setup switches on the child whose name ends with
// the language and switches every other child off; with no match the first
// child is shown. Runs with the current language each time it is enabled,
// and again on every change of language (LocalizationLanguage).

#include <string>

#include "core/log/HobLog.hpp"
#include "engine/object/Component.hpp"

class HUDTextLanguageSetup : public engine::Component {
public:
    static inline const Hob::LogSystem::HobLog<HUDTextLanguageSetup> Log{};

    /// `language`: a lower-case language name ("french"); compared without
    /// regard to case with the end of each child's name. The last matching
    /// child wins.
    void Setup(const std::string& language);

    void OnEnable() override;
    static void Register();
};
