// The localization file is content anyone can edit: any bytes must read
// into sound tables or be refused with a named problem, never crash. Every
// text that comes out is valid UTF-8, no code is empty, the notes are
// numbered 0..n-1 without gaps, and the placeholder replacement and the
// lookups answer for every entry.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/log/Log.hpp"
#include "localization/LocalizationJsonParser.hpp"

namespace {

void CheckUtf8(const std::string& s) {
    if (LocalizationJsonParser::SanitizeUtf8(s) != s) std::abort();
}

void CheckEntry(const CodeOptions& e) {
    for (const CodeOptions::LanguageField& f : CodeOptions::LanguageFields()) {
        CheckUtf8(e.*f.text);
        std::string shown = LocalizationJsonParser::GetLocalizedText(e, f.language);
        if (!(e.*f.text).empty() && shown != e.*f.text) std::abort();
        if ((e.*f.text).empty() && shown != e.english) std::abort();
        (void)LocalizationJsonParser::ReplacePlaceholder(shown, "20");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Log::SetStderrEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    HudCodeTable hud;
    NotesTable notes;
    LocalizationJsonParser p(text, hud, notes, "fuzz");
    if (p.hudEntries != static_cast<int>(hud.size())) std::abort();
    if (p.noteEntries != static_cast<int>(notes.size())) std::abort();
    for (const auto& [code, e] : hud) {
        if (code.empty() || e.code != code) std::abort();
        CheckUtf8(code);
        CheckEntry(e);
        if (LocalizationJsonParser::RetrieveLocalizedHUDText(hud, code, Localization::ENGLISH) != e.english)
            std::abort();
    }
    for (int32_t i = 0; i < static_cast<int32_t>(notes.size()); ++i) {
        auto it = notes.find(i);
        if (it == notes.end()) std::abort();
        CheckEntry(it->second);
    }
    return 0;
}
