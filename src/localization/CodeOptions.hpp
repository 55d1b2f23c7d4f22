#pragma once
// One localized entry of the localization file: its code and its text in
// each of the ten languages. The text of an entry in a language is the
// field named like the language in lower case.

#include <array>
#include <string>

#include "platform/PlatformHandlers.hpp"

struct CodeOptions {
    std::string code;
    std::string english;
    std::string portuguese;
    std::string japanese;
    std::string chinese;
    std::string korean;
    std::string german;
    std::string russian;
    std::string italian;
    std::string french;
    std::string spanish;

    /// One language field: its member name in the file and where it lives.
    struct LanguageField {
        Localization language;
        const char* name;
        std::string CodeOptions::*text;
    };
    /// The ten language fields in enumeration order (the one list every
    /// reader and writer of an entry walks).
    static const std::array<LanguageField, 10>& LanguageFields();

    const std::string& Text(Localization language) const;
    std::string& Text(Localization language);
};
