// savetool: reads and writes the saved-game value (Base64 of MS-NRBF) as JSON.
//
//   savetool decode [FILE]          Base64 text (FILE or stdin) -> JSON on stdout
//   savetool encode [FILE]          JSON (FILE or stdin) -> Base64 text on stdout
//   savetool show --data-dir DIR    every key of DIR's settings store as JSON, the saved
//                                   game decoded under "GloomvaultSaveData" (and the kept
//                                   unreadable value under "GloomvaultSaveData.unreadable")
//
//   savetool set-save --data-dir DIR FILE
//                                   puts the saved game of FILE (JSON as `decode` prints it, or the
//                                   stored Base64 text) into DIR's settings store, with its checksum
//   savetool get --data-dir DIR KEY one key of the store (a string as it is, numbers as text)
//   savetool set --data-dir DIR KEY VALUE [--string]
//                                   sets one key: a whole number is stored as an int, another
//                                   number as a float, anything else (or with --string) as a string
//
// A value that cannot be read exits with status 1 and the reader's message on
// stderr; wrong usage exits with status 2. `show` and `get` only read the store
// file; `set-save` and `set` write it as the game does (the game must not be
// running on the same folder).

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
               "       savetool show --data-dir DIR\n"
               "       savetool set-save --data-dir DIR FILE\n"
               "       savetool get --data-dir DIR KEY\n"
               "       savetool set --data-dir DIR KEY VALUE [--string]\n";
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
    if (key == kSaveKey || key.rfind(kUnreadableKey, 0) == 0) {  // and each value kept aside, "...unreadable-<time>"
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

/// Opens DIR's store as the game does; a file that cannot be read is refused
/// here (the game would move it aside, a tool must not).
bool OpenStoreFile(const std::filesystem::path& dir, engine::StoreEntries& entries) {
  const std::filesystem::path file = engine::SettingsStore::FileIn(dir);
  if (!std::filesystem::exists(file)) return true;
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  auto parsed = engine::StoreFormat::Parse(text);
  if (!parsed) {
    std::cerr << "savetool: " << parsed.error().Within(file.string()).ToString() << "\n";
    return false;
  }
  entries = std::move(*parsed);
  return true;
}

int SetSave(int argc, char** argv) {
  if (argc != 5 || std::string_view(argv[2]) != "--data-dir") return Usage();
  const std::filesystem::path dir = argv[3];
  std::ifstream in(argv[4], std::ios::binary);
  if (!in) {
    std::cerr << "savetool: cannot read " << argv[4] << "\n";
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::string stored;
  const std::string_view trimmed = WithoutFinalLineBreak(text);
  if (trimmed.find_first_not_of(" \t\r\n") != std::string_view::npos && trimmed[trimmed.find_first_not_of(" \t\r\n")] == '{') {
    const auto data = SaveDataFromJson(text);
    if (!data) {
      std::cerr << "savetool: " << argv[4] << ": " << data.error().ToString() << "\n";
      return 1;
    }
    stored = EncodeSaveDataText(*data);
  } else {
    const auto decoded = DecodeSaveDataText(trimmed);
    if (!decoded) {
      std::cerr << "savetool: " << argv[4] << ": " << decoded.error().ToString() << "\n";
      return 1;
    }
    stored = std::string(trimmed);
  }
  engine::StoreEntries entries;
  if (!OpenStoreFile(dir, entries)) return 1;
  std::filesystem::create_directories(dir);
  engine::SettingsStore store(engine::SettingsStore::FileIn(dir));
  store.SetString(kSaveKey, stored);
  store.Flush();
  store.Shutdown();
  return 0;
}

int Get(int argc, char** argv) {
  if (argc != 5 || std::string_view(argv[2]) != "--data-dir") return Usage();
  engine::StoreEntries entries;
  if (!OpenStoreFile(argv[3], entries)) return 1;
  auto it = entries.find(std::string_view(argv[4]));
  if (it == entries.end()) {
    std::cerr << "savetool: no key \"" << argv[4] << "\" in " << engine::SettingsStore::FileIn(argv[3]).string() << "\n";
    return 1;
  }
  std::visit(
      [](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, float>)
          std::cout << FloatJson(v).dump() << "\n";
        else
          std::cout << v << "\n";
      },
      it->second);
  return 0;
}

int Set(int argc, char** argv) {
  const bool forceString = argc == 7 && std::string_view(argv[6]) == "--string";
  if ((argc != 6 && !forceString) || std::string_view(argv[2]) != "--data-dir") return Usage();
  const std::filesystem::path dir = argv[3];
  const std::string key = argv[4], value = argv[5];
  engine::StoreEntries entries;
  if (!OpenStoreFile(dir, entries)) return 1;
  std::filesystem::create_directories(dir);
  engine::SettingsStore store(engine::SettingsStore::FileIn(dir));
  int asInt = 0;
  float asFloat = 0.f;
  const char* end = value.data() + value.size();
  if (!forceString && !value.empty() && std::from_chars(value.data(), end, asInt).ptr == end)
    store.SetInt(key, asInt);
  else if (!forceString && !value.empty() && std::from_chars(value.data(), end, asFloat).ptr == end)
    store.SetFloat(key, asFloat);
  else
    store.SetString(key, value);
  store.Flush();
  store.Shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view command = argv[1];
  if (command == "decode") return Decode(argc, argv);
  if (command == "encode") return Encode(argc, argv);
  if (command == "show") return Show(argc, argv);
  if (command == "set-save") return SetSave(argc, argv);
  if (command == "get") return Get(argc, argv);
  if (command == "set") return Set(argc, argv);
  return Usage();
}
