// Every reader of outside input against a corpus of broken files
// (files/<kind>/...): each must answer with its message, naming the file and
// the place where it can, and must neither crash nor hang. Each folder also
// holds a sound file that loads, so a failure shows the breakage, not the
// fixture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_core/Recorder.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/Prefab.hpp"
#include "engine/scene/Resources.hpp"
#include "engine/scene/SceneManager.hpp"
#include "engine/scene/level/PhysicsComponents.hpp"
#include "engine/scene/tiled/TiledMap.hpp"
#include "engine/store/SettingsStore.hpp"
#include "world/saveload/SaveDataCodec.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// GV_SOURCE_DIR has to be defined by the build as a string. The corpus rows hold paths relative to
// this folder.
const fs::path kFiles = fs::path(GV_SOURCE_DIR) / "tests/broken_content/files";

// Binary mode keeps the bytes as they are on disk, which the store checks below compare exactly. A
// file that can't be opened gives an empty string and no failure, so the caller has to make sure
// that it exists.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One row of the corpus. The pieces are searched for separately, so their order in the message is
// not checked.
struct BrokenFile {
    const char* file;                  ///< under files/
    std::vector<std::string> expect;   ///< pieces of the message; empty: the file must load
};

// GoogleTest prints the parameter of a failing case through this operator. Without it the struct
// would be shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const BrokenFile& b) { return os << b.file; }

/// What the reader of `file` answers: its error message, or "" when it
/// loaded. `file` is relative to files/, whose first folder says the kind.
std::string Read(const std::string& file) {
    const fs::path path = kFiles / file;
    // For "levels/HugeWidth.tmj" the kind is "levels" and the stem "HugeWidth". The folder name
    // alone picks the reader, so a new kind of input needs a branch here as well as its folder.
    const std::string kind = fs::path(file).begin()->string();
    const std::string stem = path.stem().string();
    if (kind == "scenes" || kind == "prefabs") {
        // The corpus files use Recorder and collider components. These must be known before
        // loading, or a file would be refused for an unknown component instead of for the breakage
        // it was written to show.
        testing_support::Recorder::Register();
        RegisterPhysicsComponents();
        // The resource root and the prefab cache are shared by the whole process. The root is put
        // back at the end, and the cache is cleared on both sides of the load so that a prefab
        // read under one root is not served under the other. This branch therefore has no early
        // return between the two.
        const std::string oldRoot = Resources::Root();
        Resources::SetRoot(kFiles.string());
        Prefabs::ClearCache();
        std::string error;
        {
            // The inner scope ends the scene manager and then the runtime before the cache is
            // cleared and the old root comes back.
            Runtime rt{RuntimeConfig{0.02}};
            SceneManager sm{rt};
            const size_t before = rt.world().objectCount();
            if (kind == "scenes") {
                // A scene is asked for by its bare stem, a prefab by its folder and stem without
                // the extension. Both resolve against the root set above.
                if (auto r = sm.LoadSceneNow(stem, LoadSceneMode::Additive); !r) error = r.error().ToString();
            } else if (auto r = TryInstantiate("prefabs/" + stem)) {
                Destroy(*r);
            } else {
                error = r.error().ToString();
            }
            // Checked for failures alone: a scene that loads is meant to leave objects in the
            // world. It has to be an EXPECT, since the ASSERT macros can't be used in a function
            // that returns a value.
            if (!error.empty()) {
                EXPECT_EQ(rt.world().objectCount(), before) << "a failed load left objects behind";
            }
        }
        Prefabs::ClearCache();
        Resources::SetRoot(oldRoot);
        return error;
    }
    if (kind == "levels") {
        // The map loader takes the full path, so the resource root plays no part here.
        auto r = tiled::LoadMap(path);
        return r ? "" : r.error().ToString();
    }
    if (kind == "saves") {
        const auto decoded = Hob::SaveLoadSystem::DecodeSaveDataText(ReadBytes(path));
        // The decoder gets only the text and can't know where it came from. The file name in the
        // expected saves messages is put in front here.
        return decoded ? "" : file + ": " + decoded.error().ToString();
    }
    if (kind == "store") {
        // The store takes the file as its own: nothing of it may be lost.
        const fs::path dir = fs::temp_directory_path() / ("gv_broken_store_" + std::to_string(::getpid()));
        // The process id keeps test processes running side by side apart, and clearing first
        // removes what an earlier run with the same id may have left.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The copy gets the name the store itself uses, which is why the expected messages speak
        // of settings.store and not of RandomBytes.store.
        const fs::path stored = SettingsStore::FileIn(dir);
        fs::copy_file(path, stored);
        const std::string original = ReadBytes(path);
        std::string message;
        {
            // The capture must stand before the store is built, because the store reads its file
            // on construction and reports the trouble in the log, not in a return value.
            LogCapture log(true);
            SettingsStore store(stored);
            // A moved-aside file is the sign that the store refused its input. Then the kept copy
            // must match byte for byte and the store must start empty; otherwise the file must
            // still be in place, unchanged, and the message stays empty.
            if (!store.MovedAsideFile().empty()) {
                EXPECT_EQ(ReadBytes(store.MovedAsideFile()), original) << "the unreadable file is kept as it was";
                EXPECT_TRUE(store.Snapshot().empty());
                for (const auto& line : log.Lines())
                    if (line.level == LogLevel::Error) message += line.text;
            } else {
                EXPECT_EQ(ReadBytes(stored), original);
            }
        }
        fs::remove_all(dir);
        return message;
    }
    if (kind == "art") {
        // A new library starts with no sprites, so a count of zero after a refusal shows that no
        // part of the file was taken over. The relative name is passed along for use in the
        // message.
        ArtLibrary lib;
        auto r = lib.LoadText(ReadBytes(path), file);
        if (!r) {
            EXPECT_EQ(lib.spriteCount(), 0u) << "a refused file adds nothing";
        }
        return r ? "" : r.error().ToString();
    }
    if (kind == "scripts") {
        // The message carries the full path here. The expected piece "scripts/UnknownKey.txt:3"
        // still matches, as it is looked for anywhere in the text.
        auto script = InputScript::LoadFile(path.string());
        return script ? "" : script.error().ToString();
    }
    // The empty string alone would mean "loaded", so an unknown folder has to fail the test
    // explicitly.
    ADD_FAILURE() << "no reader for the folder " << kind;
    return "";
}

class BrokenContent : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenContent, AnswersWithItsMessage) {
    const BrokenFile& b = GetParam();
    // A missing file would read as empty text and could be refused for that reason, which would
    // hide a misspelt row.
    ASSERT_TRUE(fs::exists(kFiles / b.file)) << b.file;
    const std::string message = Read(b.file);
    if (b.expect.empty()) {
        EXPECT_EQ(message, "") << "the sound file of the folder must load";
        return;
    }
    // Stops here on an accepted file, since searching an empty message would only add one more
    // failure per piece.
    ASSERT_FALSE(message.empty()) << b.file << " was accepted";
    for (const std::string& piece : b.expect) EXPECT_NE(message.find(piece), std::string::npos) << message;
}

// Several numbers are picked to slip through a careless conversion. 4294967336 is 2^32 + 40, so
// cut to 32 bits it would pass as a harmless 40. 1e39 fits a double but becomes infinite as a
// float, whose largest value is about 3.4e38. 1e999 is too large even for a double, so it already
// fails in the parser, with a line and column instead of an object path.
const BrokenFile kCorpus[] = {
    // Scenes and prefabs: the file, then the object path and field.
    {"scenes/Truncated.json", {"scenes/Truncated.json: line 2, column", "parse error"}},
    {"scenes/WrongType.json", {"scenes/WrongType.json", "object 'Layout/Door'", "Recorder.number", "expected a number"}},
    {"scenes/UnknownClass.json", {"scenes/UnknownClass.json", "object 'Layout'", "unknown component \"TeleporterOfDoom\""}},
    {"scenes/DanglingReference.json",
     {"scenes/DanglingReference.json", "object 'Layout/Door'", "Recorder.target", "no object at path \"Layout/Key\""}},
    {"scenes/NumberOverflow.json", {"scenes/NumberOverflow.json: line 3, column 49", "number overflow", "1e999"}},
    {"scenes/NumberOutOfRange.json",
     {"scenes/NumberOutOfRange.json", "object 'Layout'", "Recorder.number", "4294967336 is out of range"}},
    {"scenes/NotAnObjectList.json", {"scenes/NotAnObjectList.json", "\"objects\" must be an array"}},
    {"prefabs/SelfContaining.json", {"prefabs/SelfContaining.json", "nested more than 64 deep"}},
    {"prefabs/WrongField.json", {"prefabs/WrongField.json", "object 'Crate'", "Recorder.offset"}},
    // Collider geometry Box2D would assert on: the file, the object and the field.
    {"prefabs/ValidCollider.json", {}},
    {"prefabs/HugeCollider.json",
     {"prefabs/HugeCollider.json", "object 'Crate'", "BoxCollider2D.size", "x = 1e+30 is out of range"}},
    {"prefabs/InfiniteAsFloat.json",
     {"prefabs/InfiniteAsFloat.json", "object 'Crate/Lid'", "BoxCollider2D.size", "y = 1e+39 is out of range"}},
    {"prefabs/NegativeCollider.json",
     {"prefabs/NegativeCollider.json", "object 'Crate'", "BoxCollider2D.size", "x = -0.32 must be above 0"}},
    {"prefabs/HugeOffset.json", {"prefabs/HugeOffset.json", "object 'Crate'", "BoxCollider2D.offset", "y = -1e+30"}},
    {"prefabs/HugePolygon.json",
     {"prefabs/HugePolygon.json", "object 'Ramp'", "PolygonCollider2D.points", "item 2", "x = 1e+30 is out of range"}},
    // Tiled maps: the file, then the layer or object.
    {"levels/Valid.tmj", {}},
    {"levels/Truncated.tmj", {"levels/Truncated.tmj", "not valid JSON"}},
    {"levels/HugeWidth.tmj", {"levels/HugeWidth.tmj", "\"width\" is out of range: 4294967336"}},
    {"levels/FloatWidth.tmj", {"levels/FloatWidth.tmj", "\"width\" is out of range"}},
    {"levels/NegativeHeight.tmj", {"levels/NegativeHeight.tmj", "map size must be positive"}},
    {"levels/HugeArea.tmj", {"levels/HugeArea.tmj", "100000x100000 tiles is too large"}},
    {"levels/ZlibBomb.tmj", {"levels/ZlibBomb.tmj", "layer \"Ground\"", "more than the layer's 16 bytes"}},
    {"levels/BadBase64.tmj", {"levels/BadBase64.tmj", "layer \"Ground\"", "invalid character"}},
    {"levels/WrongTileType.tmj", {"levels/WrongTileType.tmj", "layer \"Ground\"", "tile id at index 1 is not a non-negative integer"}},
    {"levels/WrongPropertyType.tmj",
     {"levels/WrongPropertyType.tmj", "object 1 \"door\"", "property \"target\"", "must be an integer"}},
    {"levels/HugeObject.tmj", {"levels/HugeObject.tmj", "object 1 \"door\"", "\"width\" is out of range: 1e+30"}},
    {"levels/InfiniteObject.tmj", {"levels/InfiniteObject.tmj", "object 1 \"door\"", "\"x\" is out of range: inf"}},
    {"levels/InfinitePolygonPoint.tmj",
     {"levels/InfinitePolygonPoint.tmj", "object 1 \"door\"", "point 2: \"y\" is out of range: -inf"}},
    // Saved games: the offset in the value or its text.
    {"saves/Valid.b64", {}},
    {"saves/CutInHalf.b64", {"saves/CutInHalf.b64", "does not fit", "at byte 1377"}},
    {"saves/CutInHalfDecoded.b64", {"saves/CutInHalfDecoded.b64", "does not fit", "at byte 1377"}},
    {"saves/BadCharacter.b64", {"saves/BadCharacter.b64", "not valid Base64", "(at offset 40)"}},
    // The settings store: the file, the line, and where the file was kept.
    {"store/Valid.store", {}},
    {"store/RandomBytes.store", {"settings.store': line 1: not a settings file", "moved it aside to", "settings.store.corrupt-"}},
    {"store/Truncated.store", {"settings.store", "line 4", "truncated", "moved it aside to"}},
    {"store/Tampered.store", {"settings.store", "line 5", "checksum mismatch", "moved it aside to"}},
    // Art definitions: the file and the sprite.
    {"art/WrongType.json", {"art/WrongType.json: sprite 'lamp'", "\"size\" must be an array of 2 numbers"}},
    {"art/UnknownColour.json", {"art/UnknownColour.json: sprite 'lamp' shape 0", "unknown palette colour '$nowhere'"}},
    // Input scripts: the file and the line.
    {"scripts/UnknownKey.txt", {"scripts/UnknownKey.txt:3: unknown key \"NoSuchKey\""}},
    {"scripts/NegativeFrame.txt", {"scripts/NegativeFrame.txt:2: frame \"-3\" is not a whole number"}},
};

INSTANTIATE_TEST_SUITE_P(Corpus, BrokenContent, ::testing::ValuesIn(kCorpus),
                         [](const ::testing::TestParamInfo<BrokenFile>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants them unique. "scenes/Truncated.json" becomes
                             // "scenesTruncatedjson"; the kept folder and extension tell it from
                             // "levelsTruncatedtmj".
                             std::string name;
                             for (char c : std::string(info.param.file))
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

}  // namespace
