// The shipped localization file: it reads without a problem, every code the
// game asks for and every note has a text in every language, no language
// holds an English text it should have translated, and the face each
// language is drawn with has a glyph for every character of its texts.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "engine/log/Log.hpp"
#include "engine/render/sdl/TextRenderer.hpp"
#include "engine/scene/Resources.hpp"
#include "localization/HUDTextMap.hpp"
#include "localization/LocalizationFonts.hpp"
#include "localization/LocalizationJsonParser.hpp"

namespace {

class LocalizationContentTest : public ::testing::Test {
protected:
    // Parses the shipped file before each test. The parser fills the two tables passed to it and
    // keeps its list of problems, so the tests read all three.
    void SetUp() override {
        engine::Result<std::string> text = engine::Resources::ReadText("localization.json");
        ASSERT_TRUE(text) << text.error().ToString();
        parser = std::make_unique<LocalizationJsonParser>(*text, hud, notes, "localization.json");
    }
    // As a member it exists before SetUp runs, so what is logged while parsing can be shown with a
    // failure.
    engine::LogCapture capture{true};
    // The tables are declared before the parser that was given them, so they are destroyed after
    // it.
    HudCodeTable hud;
    NotesTable notes;
    std::unique_ptr<LocalizationJsonParser> parser;
};

/// The code points of a UTF-8 text (the file is valid UTF-8: the parser
/// reports nothing to repair).
std::vector<uint32_t> CodePoints(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes; 0xE3 >> 4
        // is 14, so three.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
        // Each following byte adds six bits. For C3 A9 the first byte leaves 0x03, and (0x03 << 6)
        // | 0x29 gives U+00E9. The index is not checked against the end, so a text cut inside a
        // character must not come here.
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        out.push_back(cp);
        i += n;
    }
    return out;
}

TEST_F(LocalizationContentTest, TheFileReadsWithoutAProblemAndHoldsTheSixteenNotes) {
    EXPECT_TRUE(parser->problems.empty()) << capture.Dump();
    EXPECT_EQ(notes.size(), 16u);
    // Together with the size of 16 this leaves no room for an index outside 0 to 15.
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(notes.count(i), 1u) << "note " << i;
}

TEST_F(LocalizationContentTest, EveryCodeAndEveryNoteHasATextInEveryLanguage) {
    // Goes by the codes the game knows rather than by the entries of the file, so a code missing
    // from the file is found.
    for (const HUDTextMapInfo& info : AllHUDTextMap()) {
        std::string code = HUDTextMapCode(info.value);
        SCOPED_TRACE(code);
        auto it = hud.find(code);
        // Has to stop the test here, since the next loop reads through the iterator.
        ASSERT_NE(it, hud.end()) << info.name << " has no entry";
        // f.text is a pointer to a member, so one loop reaches the text of each language in turn.
        for (const CodeOptions::LanguageField& f : CodeOptions::LanguageFields())
            EXPECT_FALSE((it->second.*f.text).empty()) << f.name;
    }
    for (const auto& [index, note] : notes)
        for (const CodeOptions::LanguageField& f : CodeOptions::LanguageFields())
            EXPECT_FALSE((note.*f.text).empty()) << "note " << index << " " << f.name;
}

TEST_F(LocalizationContentTest, TheDvdFormatsHoldTheirPlaceholderInEveryLanguage) {
    for (HUDTextMap code : {HUDTextMap::MENU_DVDS, HUDTextMap::CREDITS_DVDS_OF}) {
        const CodeOptions& e = hud.at(HUDTextMapCode(code));
        for (const CodeOptions::LanguageField& f : CodeOptions::LanguageFields()) {
            SCOPED_TRACE(HUDTextMapCode(code) + " " + f.name);
            const std::string& t = e.*f.text;
            EXPECT_NE(t.find("{0}"), std::string::npos) << t;
            // The total is written into the text itself, and only the number in front of it is
            // filled in.
            EXPECT_NE(t.find("20"), std::string::npos) << t;
        }
    }
}

TEST_F(LocalizationContentTest, NoLanguageRepeatsTheEnglishTextExceptWhereItIsTheSameWord) {
    // Words that these languages write as English does.
    const std::set<std::pair<std::string, std::string>> same = {
        {"menu_dvds", "portuguese"},       {"menu_dvds", "german"},
        {"menu_newgameno", "italian"},     {"menu_newgameno", "spanish"},
        {"menu_options", "french"},        {"menu_vibrate", "german"},
        {"menu_title", "portuguese"},      {"menu_title", "german"},
        {"menu_title", "italian"},         {"menu_title", "french"},
        {"menu_title", "spanish"},         {"credits_hobwicketis", "portuguese"},
        {"credits_hobwicketis", "german"}, {"credits_hobwicketis", "italian"},
        {"credits_hobwicketis", "french"}, {"credits_hobwicketis", "spanish"},
    };
    auto check = [&](const std::string& code, const CodeOptions& e) {
        for (const CodeOptions::LanguageField& f : CodeOptions::LanguageFields()) {
            // English would be compared with itself and fail.
            if (f.language == Localization::ENGLISH) continue;
            if (same.count({code, f.name})) continue;
            EXPECT_NE(e.*f.text, e.english) << code << " " << f.name << " is the English text";
        }
    };
    for (const auto& [code, e] : hud) check(code, e);
    // Notes go in under names such as "note 3", which are not in the set above, so no note is
    // exempt.
    for (const auto& [index, e] : notes) check("note " + std::to_string(index), e);
}

TEST_F(LocalizationContentTest, TheFaceOfEachLanguageHasAGlyphForEveryCharacterOfItsTexts) {
    // Nothing is drawn here. The renderer is only asked about glyphs, so it is built with a null
    // argument.
    engine::TextRenderer text(nullptr);
    for (const CodeOptions::LanguageField& f : CodeOptions::LanguageFields()) {
        engine::FontFace face = FontFaceFor(f.language);
        // A set, so that a character used in many texts is looked up once per language.
        std::set<uint32_t> chars;
        for (const auto& [code, e] : hud)
            for (uint32_t cp : CodePoints(e.*f.text)) chars.insert(cp);
        for (const auto& [index, e] : notes)
            for (uint32_t cp : CodePoints(e.*f.text)) chars.insert(cp);
        SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(chars.size()) + " characters");
        // With hardly any characters collected, the glyph check would pass without having tested
        // anything.
        ASSERT_GT(chars.size(), 20u);
        // Gathers the missing characters first, so that one failure names them all for a language.
        std::string missing;
        for (uint32_t cp : chars)
            if (!text.HasGlyph(face, cp)) {
                // Large enough for any 32-bit value: " U+" and eight digits take 11 characters,
                // plus the terminator.
                char buf[16];
                std::snprintf(buf, sizeof buf, " U+%04X", static_cast<unsigned>(cp));
                missing += buf;
            }
        EXPECT_TRUE(missing.empty()) << "no glyph for" << missing << "\n" << capture.Dump();
    }
}

}  // namespace
