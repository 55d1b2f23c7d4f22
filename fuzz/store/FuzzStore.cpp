// Fuzzes the settings store's file format with file text. Checked on every
// input:
//  - the parser gives entries or an error naming a line, never a crash;
//  - accepted entries write back to a file that reads to the same entries,
//    and writing that again gives the same bytes;
//  - escaping any bytes and unescaping them gives the bytes back.
// The file ends in a checksum of everything before it, which random text
// almost never matches; so every input is also tried with its last line
// replaced by a correct end line, which lets the fuzzer reach the entries
// that a real file holds.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/store/StoreFormat.hpp"

using namespace engine;

namespace {

[[noreturn]] void Die(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz_store: %s %s\n", what, detail.c_str());
    std::abort();
}

bool SameValue(const StoreValue& a, const StoreValue& b) {
    if (a.index() != b.index()) return false;
    if (const auto* f = std::get_if<float>(&a)) {
        float g = std::get<float>(b);
        return (std::isnan(*f) && std::isnan(g)) || (std::signbit(*f) == std::signbit(g) && *f == g);
    }
    return a == b;
}

void Check(std::string_view text) {
    auto parsed = StoreFormat::Parse(text);
    if (!parsed) {
        const std::string error = parsed.error().ToString();
        if (error.empty()) Die("refused without saying why");
        if (error != "the file is empty" && error.rfind("line ", 0) != 0) Die("the error names no line:", error);
        return;
    }
    const StoreEntries& entries = *parsed;
    const std::string again = StoreFormat::Serialize(entries);
    const auto back = StoreFormat::Parse(again);
    if (!back) Die("our own file does not read back:", back.error().ToString());
    if (back->size() != entries.size()) Die("the entries changed on the way back");
    for (auto a = entries.begin(), b = back->begin(); a != entries.end(); ++a, ++b)
        if (a->first != b->first || !SameValue(a->second, b->second)) Die("an entry changed on the way back:", a->first);
    if (StoreFormat::Serialize(*back) != again) Die("the entries do not write back to the same bytes");
}

/// `text` with its last line replaced by an end line whose count and
/// checksum match the lines before it.
std::string WithGoodEndLine(std::string_view text) {
    size_t cut = text.rfind('\n', text.empty() ? 0 : text.size() - 2);
    std::string body(cut == std::string_view::npos ? std::string_view{} : text.substr(0, cut + 1));
    size_t lines = 0;
    for (char c : body) lines += c == '\n';
    char end[64];
    std::snprintf(end, sizeof end, "end %zu %016llx\n", lines ? lines - 1 : 0,
                  static_cast<unsigned long long>(StoreFormat::Hash(body)));
    return body + end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check(text);
    Check(WithGoodEndLine(text));

    std::string back;
    if (!StoreFormat::Unescape(StoreFormat::Escape(text), back) || back != text) Die("escaping does not round-trip");
    StoreFormat::Unescape(text, back);  // any token: an answer, never a crash
    return 0;
}
