#pragma once
// The localization file, read into the two text tables.
//
// The file is one JSON object with five arrays of entries: "comic",
// "powerups", "hud" and "credits" go to the code table, keyed by each
// entry's "code"; "notes" goes to the notes table, keyed by the entry's
// position in the array (from 0). Each entry holds "code" and the ten
// language members ("english" ... "spanish"). Member names are matched
// without regard to letter case; codes are matched exactly (the file writes
// them in lower case, as HUDTextMapCode makes them).
//
// Bad content never stops the game and never loses what is sound. Every
// problem is logged with where it is ("hud[3] (menu_back): member german is
// not a string") and kept in `problems`:
// - text that is not JSON, or whose top level is not an object: both tables
//   stay as they were (nothing is read);
// - a missing top-level array, or one that is not an array: read as empty;
// - an entry that is not an object: skipped; in "notes" it still takes its
//   position, as an empty entry, so the notes after it keep their numbers;
// - an entry without a string "code" (outside "notes"): skipped, never keyed "";
// - a code seen before: the first entry is kept and the reading goes on;
// - a language member that is not a string: that text is empty;
// - bytes that are not UTF-8: each bad sequence becomes U+FFFD before the
//   text is parsed (the JSON reader would refuse the whole file otherwise).
//
// Lookups answer the current language's text; an absent or empty text falls
// back to English and is logged once per entry and language. Texts are
// returned as written: "{0}" is replaced by ReplacePlaceholder, literally,
// never through a format routine, so braces in a text cannot break it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/Result.hpp"
#include "localization/CodeOptions.hpp"

/// Looked up by a string_view without making a string of it.
struct HudCodeHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using HudCodeTable = std::unordered_map<std::string, CodeOptions, HudCodeHash, std::equal_to<>>;
using NotesTable = std::unordered_map<int32_t, CodeOptions>;

class LocalizationJsonParser {
public:
    // Logs as HobLog<LocalizationJsonParser> would ("LocalizationJsonParser -
    // [ERROR] - ..."), straight to the engine log: the reader also builds in
    // its fuzz target, whose compiler has no std::source_location.

    /// Parses `text` (named `source` in messages) into the two tables.
    LocalizationJsonParser(std::string_view text, HudCodeTable& hudCodes, NotesTable& notes,
                           std::string source = "localization");

    /// Every problem found, in file order, each with where it is (the
    /// file, the array and entry, the entry's code); empty for a sound file.
    std::vector<engine::Error> problems;
    /// Entries read into each table by this parse.
    int hudEntries = 0;
    int noteEntries = 0;

    /// `entry`'s text in the current language (LocalizationManager.Language).
    /// The texts answered are the tables' own (kept until they are read again).
    static const std::string& GetLocalizedText(const CodeOptions& entry);
    /// `entry`'s text in `language`, English when that is absent or empty.
    static const std::string& GetLocalizedText(const CodeOptions& entry, Localization language);
    /// The text of the code table's `entryCode` in the current language;
    /// empty when the code is not in the table.
    static const std::string& RetrieveLocalizedHUDText(std::string_view entryCode);
    static const std::string& RetrieveLocalizedHUDText(const HudCodeTable& table, std::string_view entryCode,
                                                Localization language);

    /// The longest of `entry`'s texts over every language (bytes): the room
    /// a text element showing it needs whatever the language.
    static size_t LongestText(const CodeOptions& entry);

    /// `format` with every "{0}" replaced by `value`, and nothing else changed.
    static std::string ReplacePlaceholder(std::string_view format, std::string_view value);
    /// `text` with every byte sequence that is not well-formed UTF-8
    /// replaced by U+FFFD; `replaced` counts them.
    static std::string SanitizeUtf8(std::string_view text, int* replaced = nullptr);

private:
    void Problem(std::string where, std::string message, bool error = true);
};
