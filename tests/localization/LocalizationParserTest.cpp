// The localization file reader on one small file holding each kind of bad
// content, the text that is no JSON at all, the UTF-8 repair and the
// literal placeholder.

#include <gtest/gtest.h>

#include <string>

#include "common/FixtureFile.hpp"
#include "engine/log/Log.hpp"
#include "localization/LocalizationJsonParser.hpp"

namespace {

// Matches a fragment of the printed error, so a caller can leave out the source name and the rest
// of the text. It says that some problem contains the part, not which one or how many.
bool HasProblem(const LocalizationJsonParser& p, const std::string& part) {
    for (const engine::Error& e : p.problems)
        if (e.ToString().find(part) != std::string::npos) return true;
    return false;
}

// Joins the printed problems one per line. The result goes into a trace message, so a failed check
// shows the whole list the parser made.
std::string AllProblems(const LocalizationJsonParser& p) {
    std::string out;
    for (const engine::Error& e : p.problems) out += e.ToString() + "\n";
    return out;
}

TEST(LocalizationJsonParserTest, EachFaultOfTheSmallFileIsNamedAndTheSoundEntriesAreKept) {
    // The capture has to exist before the parser is built, because the parser reports its problems
    // while it is being constructed.
    engine::LogCapture capture(true);
    // Each line of the file is one case: a member name in another case, a
    // member that is not a string, an entry without code, one with an empty
    // code, one that is no object, a duplicate code across arrays, a note
    // that is no object between two good ones, a byte that is not UTF-8, a
    // missing array ("credits") and texts with braces.
    std::string text;
    ASSERT_TRUE(gvtest::ReadFixture("localization/faults.json", text));
    HudCodeTable hud;
    NotesTable notes;
    // The constructor does the whole read: it fills both tables and leaves problems and hudEntries
    // behind for the checks. The source name "fixture" comes back in each problem's where.
    LocalizationJsonParser p(text, hud, notes, "fixture");
    SCOPED_TRACE(AllProblems(p));

    // Sound entries, member names in any case, the first of a duplicate.
    ASSERT_EQ(hud.size(), 3u);
    // Proves that the duplicate of comic_a in the hud array did not overwrite the entry read first
    // from comic[0].
    EXPECT_EQ(hud.at("comic_a").english, "A");
    EXPECT_EQ(hud.at("comic_a").french, "Ah");
    // The german member is a number in the file. Only that member is dropped and left empty; the
    // english and french texts of the same entry survive.
    EXPECT_EQ(hud.at("comic_a").german, "");
    // Braces are plain text to the parser. Placeholders are filled later by ReplacePlaceholder, so
    // the stored string has to be unchanged.
    EXPECT_EQ(hud.at("pup_a").english, "P {0} {x} {1}");
    EXPECT_EQ(hud.at("menu_x").english, "X");
    EXPECT_EQ(hud.at("menu_x").japanese, "");
    EXPECT_EQ(hud.count(""), 0u) << "an entry without code is never keyed by the empty code";
    // Counts the entries that were kept, so the duplicate and the skipped ones are not in it.
    EXPECT_EQ(p.hudEntries, 3);

    // Notes keep their positions; the bad byte is replaced, not fatal.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes.at(0).english, "N0");
    // notes[1] is a number in the file, yet it still gets an empty entry. Dropping it would move
    // the next note from position 2 to 1 and break lookup by number.
    EXPECT_EQ(notes.at(1).english, "");
    // The three bytes are U+FFFD in UTF-8. The space after them also ends the hex escape, which
    // would otherwise swallow the "b" of "bad".
    EXPECT_EQ(notes.at(2).english, "N2 \xEF\xBF\xBD bad");

    struct Expected {
        const char* part;
    };
    // Indexes count within each array, skipped entries included, so the string after the two
    // entries without a usable code is powerups[2].
    const Expected expected[] = {
        {"not UTF-8"},
        {"comic[0] (comic_a): member german is a number, not a string"},
        {"powerups[0]: the entry has no code; skipped"},
        {"powerups[1]: the entry has an empty code; skipped"},
        {"powerups[2]: the entry is a string, not an object; skipped"},
        {"hud[0] (comic_a): the code was already read at comic[0]; the first is kept"},
        {"hud[1] (menu_x): member japanese is null, not a string"},
        {"hud[1] (menu_x): member spanish is an array, not a string"},
        {"the array credits is missing; read as empty"},
        {"notes[1]: the entry is a number, not an object; the note is empty"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.part);
        EXPECT_TRUE(HasProblem(p, e.part));
    }
    // The search above cannot notice a problem nobody expected; comparing the count with the ten
    // listed parts does.
    EXPECT_EQ(p.problems.size(), std::size(expected));
    // Every problem reached the log, named by its source.
    for (const engine::Error& e : p.problems)
        EXPECT_NE(capture.Dump().find(e.ToString()), std::string::npos) << e.ToString();
    // The UTF-8 repair works on the whole text and is reported first, so the first entry problem
    // sits at index 1. Its where joins the source, the array position and the code.
    EXPECT_EQ(p.problems[1].where, "fixture: comic[0] (comic_a)");
}

TEST(LocalizationJsonParserTest, TextThatIsNoJsonObjectReadsNothingAndKeepsWhatTheTablesHeld) {
    engine::LogCapture capture(true);
    struct Case {
        const char* name;
        std::string text;
        const char* problem;
    };
    const Case cases[] = {
        {"truncated", R"({"hud": [ {"code": "a", "english": "A"} )", "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"array at the top", R"([ {"code": "a"} ])", "the top level is an array, not an object"},
        {"string at the top", R"("hud")", "the top level is a string, not an object"},
        {"lone surrogate escape", R"({"hud": [ {"code": "a", "english": "\ud800"} ]})", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables start each case with one entry, so a parser that cleared them before finding
        // the text unusable would fail here.
        HudCodeTable hud{{"kept", CodeOptions{"kept", "Kept"}}};
        NotesTable notes{{0, CodeOptions{"", "Note"}}};
        LocalizationJsonParser p(c.text, hud, notes, "broken");
        // A failure at the top level ends the read, so no list of missing arrays follows it.
        ASSERT_EQ(p.problems.size(), 1u);
        EXPECT_NE(p.problems[0].message.find(c.problem), std::string::npos) << p.problems[0].ToString();
        EXPECT_EQ(p.problems[0].where, "broken") << "the message names the file";
        ASSERT_EQ(hud.size(), 1u);
        EXPECT_EQ(hud.at("kept").english, "Kept");
        ASSERT_EQ(notes.size(), 1u);
    }
}

TEST(LocalizationJsonParserTest, AnAbsentOrEmptyTextFallsBackToEnglishAndIsLoggedOnce) {
    engine::LogCapture capture(true);
    CodeOptions e;
    e.code = "menu_x";
    e.english = "Back";
    e.french = "Retour";
    e.german = "";
    EXPECT_EQ(LocalizationJsonParser::GetLocalizedText(e, Localization::FRENCH), "Retour");
    EXPECT_EQ(LocalizationJsonParser::GetLocalizedText(e, Localization::GERMAN), "Back");
    // The same lookup again is deliberate: it has to give the same text but must not add a second
    // log line.
    EXPECT_EQ(LocalizationJsonParser::GetLocalizedText(e, Localization::GERMAN), "Back");
    EXPECT_EQ(LocalizationJsonParser::GetLocalizedText(e, Localization::ENGLISH), "Back");
    std::string log = capture.Dump();
    size_t first = log.find("entry \"menu_x\" has no german text");
    ASSERT_NE(first, std::string::npos) << log;
    // Searching from one past the first hit finds a repeat if there is one.
    EXPECT_EQ(log.find("entry \"menu_x\" has no german text", first + 1), std::string::npos) << "logged once\n" << log;

    HudCodeTable table{{"menu_x", e}};
    EXPECT_EQ(LocalizationJsonParser::RetrieveLocalizedHUDText(table, "menu_x", Localization::FRENCH), "Retour");
    // Only member names in the file ignore case. A code that is not in the table gives an empty
    // text, as menu_y does below.
    EXPECT_EQ(LocalizationJsonParser::RetrieveLocalizedHUDText(table, "MENU_X", Localization::FRENCH), "")
        << "codes are matched exactly";
    EXPECT_EQ(LocalizationJsonParser::RetrieveLocalizedHUDText(table, "menu_y", Localization::FRENCH), "");
}

TEST(LocalizationJsonParserTest, ThePlaceholderIsReplacedLiterallyAndNothingElseChanges) {
    struct Case {
        const char* format;
        const char* value;
        const char* expected;
    };
    // In "{{0}}" the inner {0} is replaced and the outer braces stay, giving "{5}"; the unclosed
    // "{0" is left alone. A value that is itself "{0}" is inserted once and not scanned again,
    // which would otherwise never end.
    const Case cases[] = {
        {"{0}/20 DVDs", "7", "7/20 DVDs"},
        {"DVD {0}/20", "12", "DVD 12/20"},
        {"{0} of 20, {0}!", "3", "3 of 20, 3!"},
        {"{x} {1} {{0}} {0", "5", "{x} {1} {5} {0"},
        {"no placeholder", "5", "no placeholder"},
        {"{0}", "{0}", "{0}"},
        {"", "1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(LocalizationJsonParser::ReplacePlaceholder(c.format, c.value), c.expected);
    }
}

TEST(LocalizationJsonParserTest, EveryIllFormedUtf8SequenceBecomesOneReplacementCharacter) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string in;
        std::string out;
        int replaced;
    };
    // A lead byte and the continuation bytes that belong to it count as one fault: C0 AF, a
    // two-byte spelling of "/", gives one mark. ED A0 80 would be U+D800 and F4 90 80 80 would be
    // U+110000, one past the last code point. FF and FE can't start or continue a sequence, so
    // each gets its own mark. In E6 97 x the "x" is no continuation byte and must survive.
    const Case cases[] = {
        {"ascii", "abc", "abc", 0},
        {"two, three and four bytes", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80",
         0},
        {"stray continuation", "a\x80z", "a" + r + "z", 1},
        {"overlong slash", "a\xC0\xAFz", "a" + r + "z", 1},
        {"overlong three bytes", "\xE0\x80\xAF", r, 1},
        {"encoded surrogate", "\xED\xA0\x80", r, 1},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r, 1},
        {"F5 lead", "\xF5\x80", r, 1},
        {"truncated at the end", "ok\xE6\x97", "ok" + r, 1},
        {"truncated before ascii", "\xE6\x97x", r + "x", 1},
        {"two bad ones", "\xFF\xFE", r + r, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value no count can have, so the check also proves that zero is written when
        // nothing was replaced.
        int n = -1;
        EXPECT_EQ(LocalizationJsonParser::SanitizeUtf8(c.in, &n), c.out);
        EXPECT_EQ(n, c.replaced);
    }
}

}  // namespace
