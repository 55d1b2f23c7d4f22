/*
 * Maps each language to the string member that holds its text, through one table of member
 * pointers. Both Text overloads index that table by the language's numeric value.
 */
#include "localization/CodeOptions.hpp"

const std::array<CodeOptions::LanguageField, 10>& CodeOptions::LanguageFields() {
    // Row n must belong to the language whose value is n, because Text picks by position and does
    // not check the row's language.
    static const std::array<LanguageField, 10> fields = {{
        {Localization::ENGLISH, "english", &CodeOptions::english},
        {Localization::PORTUGUESE, "portuguese", &CodeOptions::portuguese},
        {Localization::JAPANESE, "japanese", &CodeOptions::japanese},
        {Localization::CHINESE, "chinese", &CodeOptions::chinese},
        {Localization::KOREAN, "korean", &CodeOptions::korean},
        {Localization::GERMAN, "german", &CodeOptions::german},
        {Localization::RUSSIAN, "russian", &CodeOptions::russian},
        {Localization::ITALIAN, "italian", &CodeOptions::italian},
        {Localization::FRENCH, "french", &CodeOptions::french},
        {Localization::SPANISH, "spanish", &CodeOptions::spanish},
    }};
    return fields;
}

const std::string& CodeOptions::Text(Localization language) const {
    int i = static_cast<int>(language);
    // A value outside the table falls back to row 0, English, so the caller gets a valid reference
    // in every case.
    if (i < 0 || i >= 10) i = 0;
    return this->*(LanguageFields()[static_cast<size_t>(i)].text);
}

std::string& CodeOptions::Text(Localization language) {
    int i = static_cast<int>(language);
    if (i < 0 || i >= 10) i = 0;
    return this->*(LanguageFields()[static_cast<size_t>(i)].text);
}
