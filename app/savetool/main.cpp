// savetool: reads and writes the saved-game value (Base64 of MS-NRBF) as JSON.
//
//   savetool decode [FILE]          Base64 text (FILE or stdin) -> JSON on stdout
//   savetool encode [FILE]          JSON (FILE or stdin) -> Base64 text on stdout
//   savetool show --data-dir DIR    every key of DIR's settings store as JSON, the saved
//                                   game decoded under "GloomvaultSaveData" (and the kept
//                                   unreadable value under "GloomvaultSaveData.unreadable")
//
// A value that cannot be read exits with status 1 and the reader's message on
// stderr; wrong usage exits with status 2. `show` only reads the store file.

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <variant>

#include "engine/store/SettingsStore.hpp"
#include "engine/store/StoreFormat.hpp"
#include "world/saveload/SaveDataCodec.hpp"
#include "world/saveload/SaveDataJson.hpp"

namespace {

using namespace Hob::SaveLoadSystem;

constexpr const char* kSaveKey = "GloomvaultSaveData";
constexpr const char* kUnreadableKey = "GloomvaultSaveData.unreadable";

int Usage() {
  std::cerr << "usage: savetool decode [FILE]\n"
               "       savetool encode [FILE]\n"
               "       savetool show --data-dir DIR\n";
  return 2;
}

bool ReadInput(int argc, char** argv, std::string& text) {
  if (argc > 3) return false;
  if (argc == 3) {
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
      std::cerr << "savetool: cannot read " << argv[2] << "\n";
      return false;
    }
    text.assign(std::istreambuf_iterator<char>(in), {});
  } else {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
  }
  return true;
}

/// A file or a pipe usually ends the text with a line break; the value itself never holds one.
std::string_view WithoutFinalLineBreak(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

int Decode(int argc, char** argv) {
  std::string text;
  if (!ReadInput(argc, argv, text)) return argc > 3 ? Usage() : 1;
  const auto decoded = DecodeSaveDataText(WithoutFinalLineBreak(text));
  if (!decoded) {
    std::cerr << "savetool: " << decoded.error().ToString() << "\n";
    return 1;
  }
  std::cout << SaveDataToJson(*decoded) << "\n";
  return 0;
}

int Encode(int argc, char** argv) {
  std::string text;
  if (!ReadInput(argc, argv, text)) return argc > 3 ? Usage() : 1;
  const auto data = SaveDataFromJson(text);
  if (!data) {
    std::cerr << "savetool: " << data.error().ToString() << "\n";
    return 1;
  }
  std::cout << EncodeSaveDataText(*data) << "\n";
  return 0;
}

nlohmann::json FloatJson(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  double d = 0;
  std::from_chars(buf, res.ptr, d);
  return d;
}

/// The save value as JSON: null when the key holds no game, the error and the
/// text when `decoded` (the text's reading) failed.
nlohmann::json SaveJson(const std::string& text, const CodecResult<SaveData>& decoded) {
  if (text.empty()) return nullptr;
  if (!decoded) return {{"error", decoded.error().message}, {"text", text}};
  return nlohmann::json::parse(SaveDataToJson(*decoded));
}

int Show(int argc, char** argv) {
  if (argc != 4 || std::string_view(argv[2]) != "--data-dir") return Usage();
  const std::filesystem::path file = engine::SettingsStore::FileIn(argv[3]);
  engine::StoreEntries entries;
  if (std::filesystem::exists(file)) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    if (!in.good() && !in.eof()) {
      std::cerr << "savetool: cannot read " << file.string() << "\n";
      return 1;
    }
    auto parsed = engine::StoreFormat::Parse(text);
    if (!parsed) {
      std::cerr << "savetool: " << parsed.error().Within(file.string()).ToString() << "\n";
      return 1;
    }
    entries = std::move(*parsed);
  }
  nlohmann::json out = nlohmann::json::object();
  std::string saveError;
  for (const auto& [key, value] : entries) {
    if (key == kSaveKey || key == kUnreadableKey) {
      const auto* text = std::get_if<std::string>(&value);
      if (!text) {
        out[key] = {{"error", "not a string"}};
        if (key == kSaveKey) saveError = "the saved game is not stored as a string";
        continue;
      }
      const auto decoded = DecodeSaveDataText(*text);
      out[key] = SaveJson(*text, decoded);
      if (key == kSaveKey && !text->empty() && !decoded) saveError = decoded.error().message;
      continue;
    }
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, float>)
            out[key] = FloatJson(v);
          else
            out[key] = v;
        },
        value);
  }
  std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  if (!saveError.empty()) {
    std::cerr << "savetool: " << kSaveKey << ": " << saveError << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view command = argv[1];
  if (command == "decode") return Decode(argc, argv);
  if (command == "encode") return Encode(argc, argv);
  if (command == "show") return Show(argc, argv);
  return Usage();
}
