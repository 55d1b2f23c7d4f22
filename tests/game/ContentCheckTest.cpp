// The content check over the game's own content and over copies of it with
// one fault each: every fault is found and its error names the file and the
// object at fault.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "ContentCopy.hpp"
#include "game/ContentCheck.hpp"
#include "game/GameApp.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Goes through RunGame, the same entry the game uses, with the check switched on. The exit status
// comes back through the reference, and the text of both streams is joined, so a caller can search
// it without knowing which stream a message went to. The tests below expect status 0 for a pass
// and 1 when errors are found.
std::string RunCheck(const std::string& contentDir, int& status) {
    GameOptions opts;
    opts.contentDir = contentDir;
    opts.checkContent = true;
    std::ostringstream out, err;
    status = RunGame(opts, out, err);
    return out.str() + err.str();
}

// A missing or malformed file makes the parser throw, which fails the test that asked for it.
json Read(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in);
}
// The stream is a temporary, so it is flushed and closed at the end of the statement, before the
// check opens the file.
void Write(const fs::path& p, const json& j) { std::ofstream(p) << j.dump(1); }

// Returns a reference into the map, so changes made through it are kept when the map is written.
// It takes the first object layer among the top-level layers; objects in a later object layer are
// not seen. Having no such layer throws rather than leaving a fault silently unmade.
json& Objects(json& map) {
    for (json& l : map["layers"])
        if (l["type"] == "objectgroup") return l["objects"];
    throw std::runtime_error("no object layer");
}
// First means first in file order. Cases that expect a certain object's name in the error
// therefore depend on the order of objects in the map.
json& FirstOfClass(json& map, const std::string& cls) {
    for (json& o : Objects(map))
        if (o["type"] == cls) return o;
    throw std::runtime_error("no object of class " + cls);
}
// Returns the value for reading or overwriting. A property that is absent throws and is not added,
// so a renamed property fails the case instead of producing a map with a stray entry. An object
// with no properties at all ends in the same throw, since looping over a null value does nothing.
json& Prop(json& o, const std::string& name) {
    for (json& p : o["properties"])
        if (p["name"] == name) return p["value"];
    throw std::runtime_error("no property " + name);
}

// Pins the totals of the real content. Adding or removing a map, scene, DVD, note, torch or pickup
// on purpose means changing these strings too, and the DVD total also appears in the ADvdTooFew
// case.
TEST(ContentCheck, TheGamesContentPassesWithItsTotals) {
    int status = -1;
    const std::string out = RunCheck(std::string(GV_SOURCE_DIR) + "/content", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("6 maps, 5 scenes"), std::string::npos) << out;
    EXPECT_NE(out.find("20 DVDs, 16 notes, 2 golden notes, 40 torches, 5 power-up pickups; 0 error(s)"),
              std::string::npos)
        << out;
}

// One way to break the content. The name becomes part of the test's name and of its temporary
// directory, so it must be unique and made of letters, digits or underscores. The function
// receives the content folder of a private copy and may change any file in it.
struct Fault {
    const char* name;
    std::function<void(const fs::path& content)> make;
    std::vector<std::string> expected;  ///< every piece must be in one error line
};

class ContentFaults : public ::testing::TestWithParam<Fault> {};

// Copies the content, applies the fault, runs the check and looks for one error line that holds
// all expected pieces. The process id and the fault's name in the path keep cases and parallel
// runs from sharing a directory.
TEST_P(ContentFaults, AreFoundNamingTheFileAndTheObject) {
    const Fault& f = GetParam();
    const fs::path dir = fs::temp_directory_path() / ("gv_content_" + std::to_string(::getpid()) + "_" + f.name);
    gvtest::CopyContentWithLevels(dir, {});
    f.make(dir / "content");
    int status = -1;
    const std::string out = RunCheck((dir / "content").string(), status);
    // The output is already in memory, so the copy can go before the expectations, and a failed
    // one leaves no directory behind.
    fs::remove_all(dir);
    EXPECT_EQ(status, 1) << out;
    std::istringstream lines(out);
    std::string line;
    bool found = false;
    while (std::getline(lines, line)) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a starts-with test. A totals line that merely contains "error(s)" is passed over.
        if (line.rfind("error: ", 0) != 0) continue;
        bool all = true;
        // The pieces must meet in the same line. A file named in one error and an object named in
        // another do not count.
        for (const std::string& piece : f.expected) all = all && line.find(piece) != std::string::npos;
        // Other error lines are allowed, because one fault can break more than one rule.
        found = found || all;
    }
    EXPECT_TRUE(found) << "no error line holds all of the expected pieces; the check said:\n" << out;
}

// The level is given without its extension. The file is written after the edit returns, so an edit
// that throws leaves it unchanged.
void EditLevel(const fs::path& content, const char* level, const std::function<void(json&)>& edit) {
    const fs::path p = content / "levels" / (std::string(level) + ".tmj");
    json m = Read(p);
    edit(m);
    Write(p, m);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentFaults,
    ::testing::Values(
        Fault{"PortalToAMissingSpawner",
              [](const fs::path& c) {
                  // Only the spawner number changes; the portal still leads to Level4, which is
                  // why the expected error speaks of "spawner 7 of Level4".
                  EditLevel(c, "Level3",
                            [](json& m) { Prop(FirstOfClass(m, "PortalScript"), "destinationSpawner") = 7; });
              },
              {"Level3.tmj", "\"Portal\"", "spawner 7 of Level4"}},
        Fault{"PortalToNoLevel",
              [](const fs::path& c) {
                  EditLevel(c, "Level2",
                            [](json& m) { Prop(FirstOfClass(m, "PortalScript"), "destinationLevel") = 9; });
              },
              {"Level2.tmj", "\"Portal\"", "level 9"}},
        Fault{"NoSpawnerOne",
              [](const fs::path& c) {
                  // Renumbering the first spawner must leave the level without a 1, so this relies
                  // on no other spawner there having that number.
                  EditLevel(c, "Level5",
                            [](json& m) { Prop(FirstOfClass(m, "PlayerSpawner"), "PlayerSpawnerID") = 4; });
              },
              {"Level5.tmj", "no spawner 1"}},
        Fault{"UnknownClass",
              [](const fs::path& c) {
                  // An object's class is stored in its "type" field. Its name is left alone, so
                  // the error can still point to "JumpBubble".
                  EditLevel(c, "Level4", [](json& m) { FirstOfClass(m, "JumpBehaviour")["type"] = "JumpBehavior"; });
              },
              {"Level4.tmj", "\"JumpBubble\"", "class \"JumpBehavior\""}},
        Fault{"UnknownTag",
              [](const fs::path& c) {
                  EditLevel(c, "Level6", [](json& m) {
                      // Looked up by object name, not by class. Should no object have that name,
                      // nothing is changed and the case fails because the check passes.
                      for (json& o : Objects(m))
                          if (o["name"] == "Spikes") {
                              Prop(o, "tag") = "Spikes";
                              return;
                          }
                  });
              },
              {"Level6.tmj", "\"Spikes\"", "tag \"Spikes\""}},
        Fault{"TwoDvdsWithOneId",
              [](const fs::path& c) {
                  EditLevel(c, "Level2", [](json& m) {
                      int n = 0;
                      // The counter goes up only at DVDs, because the class is tested first. At
                      // the first DVD n is 0 and the comparison fails; at the second it is 1, so
                      // Dvd1001 receives id 1000, which Dvd1000 already has.
                      for (json& o : Objects(m))
                          if (o["type"] == "CollectibleScript" && n++ == 1) Prop(o, "Uid") = 1000;
                  });
              },
              {"Level2.tmj", "\"Dvd1001\"", "DVD id 1000 is already used by", "Dvd1000"}},
        Fault{"ADvdTooFew",
              [](const fs::path& c) {
                  EditLevel(c, "Level3", [](json& m) {
                      json& objs = Objects(m);
                      for (size_t i = 0; i < objs.size(); ++i)
                          if (objs[i]["type"] == "CollectibleScript") {
                              // Returning at once matters, since the erase shifts the rest of the
                              // array under the loop. One DVD fewer turns the game's 20 into 19.
                              objs.erase(objs.begin() + static_cast<long>(i));
                              return;
                          }
                  });
              },
              {"levels", "19 DVDs, the game has 20"}},
        Fault{"TheBonusDvdOnlyInTheLastLevel",
              [](const fs::path& c) {
                  // Every DVD of the first four levels is gone but one of Level2's.
                  for (const char* level : {"Level2", "Level3", "Level4", "Level5"})
                      EditLevel(c, level, [level](json& m) {
                          json& objs = Objects(m);
                          // Starts true for the other three levels, so they lose all their DVDs.
                          // For Level2 it starts false, and the first DVD the loop meets is
                          // spared.
                          bool kept = std::string(level) != "Level2";
                          // Runs from the back, so an erase moves only objects already visited.
                          // The test comes before the decrement: with 3 objects i takes the values
                          // 2, 1 and 0, and the unsigned index is not used after it wraps.
                          for (size_t i = objs.size(); i-- > 0;)
                              if (objs[i]["type"] == "CollectibleScript") {
                                  if (!kept) {
                                      kept = true;
                                      continue;
                                  }
                                  objs.erase(objs.begin() + static_cast<long>(i));
                              }
                      });
              },
              {"levels", "only 1 DVDs lie before Level6", "bonus mode"}},
        Fault{"AMissingClip",
              [](const fs::path& c) {
                  const fs::path p = c / "prefabs" / "TorchBehaviour.json";
                  json j = Read(p);
                  // The reference is needed; with a copy, the new clip name would not reach the
                  // file.
                  for (json& comp : j["components"])
                      if (comp["type"] == "TorchBehaviour") comp["lightUpClip"] = "Sounds/SFX/torchfizz";
                  Write(p, j);
              },
              {"TorchBehaviour.json", "\"TorchBehaviour\"", "Sounds/SFX/torchfizz"}},
        Fault{"AMissingSprite",
              [](const fs::path& c) {
                  EditLevel(c, "Level5",
                            [](json& m) { Prop(FirstOfClass(m, "PupBaseBehaviour"), "sprite") = "pickup_cape"; });
              },
              {"Level5.tmj", "\"PowerUp\"", "pickup_cape"}},
        Fault{"ANoteWithoutText",
              [](const fs::path& c) {
                  // The case needs 16 to stay an index without a text. If the game gains a text
                  // there, a higher number must be used.
                  EditLevel(c, "Level6", [](json& m) { Prop(FirstOfClass(m, "NotesBehaviour"), "index") = 16; });
              },
              {"Level6.tmj", "\"Note12\"", "note index 16 has no text"}},
        Fault{"AnActivatorWithoutItsBubble",
              [](const fs::path& c) {
                  EditLevel(c, "Level4", [](json& m) {
                      json& a = FirstOfClass(m, "JumpMoveActivator");
                      for (json& o : Objects(m))
                          if (o["type"] == "JumpBehaviour") {
                              // The link itself is well formed: it holds the id of an existing
                              // bubble of the right class. The fault is that this bubble, the
                              // first in Level4, cannot move, so the case depends on that object
                              // staying first.
                              Prop(a, "jump") = o["id"];
                              return;
                          }
                  });
              },
              {"Level4.tmj", "\"BubbleActivator\"", "cannot move"}},
        Fault{"AStaleTilesetPicture",
              [](const fs::path& c) {
                  // The art of one tile changes and the picture is not painted again.
                  const fs::path p = c / "art" / "10-tiles.json";
                  std::ifstream in(p);
                  std::stringstream ss;
                  ss << in.rdbuf();
                  std::string text = ss.str();
                  // The quotes are part of the search, so a longer name that merely begins with
                  // $stone is not matched.
                  const std::string from = "\"$stone\"";
                  // Edits the raw text, so just the first use changes, which is expected to show
                  // up in tile 0. If the text is not found, replace throws out_of_range and the
                  // case fails instead of running on unchanged art.
                  text.replace(text.find(from), from.size(), "\"#ff00ff\"");
                  std::ofstream(p) << text;
              },
              {"tiles.png", "differs from the art", "tile 0", "--write-tileset"}},
        Fault{"AClassTypeTiledDoesNotKnow",
              [](const fs::path& c) {
                  EditLevel(c, "Level2", [](json& m) {
                      // Changes the declared type name and leaves the value as it was, so what is
                      // tested is the lookup in the Tiled project.
                      for (json& p : FirstOfClass(m, "PlayerSpawner")["properties"])
                          if (p["name"] == "CameraStartPos") p["propertytype"] = "Vec2";
                  });
              },
              {"Level2.tmj", "\"Spawner1\"", "CameraStartPos", "\"Vec2\" is not defined in the Tiled project"}},
        Fault{"ACullingGroupOfADeletedObject",
              [](const fs::path& c) {
                  // Tiled keeps the id of an object deleted after it was linked.
                  EditLevel(c, "Level2", [](json& m) { Prop(FirstOfClass(m, "HobCullingGroup"), "Cullables") = 9999; });
              },
              {"Level2.tmj", "\"DecoGroup", "\"Cullables\" refers to object 9999, which is not in the map"}},
        Fault{"AManualCullingGroupWithoutMembers",
              [](const fs::path& c) {
                  EditLevel(c, "Level2", [](json& m) {
                      json& props = FirstOfClass(m, "HobCullingGroup")["properties"];
                      // Matches by prefix, so every property whose name begins with "Cullables"
                      // goes, and the group keeps its other settings. Going backwards keeps the
                      // remaining indexes valid after each erase.
                      for (size_t i = props.size(); i-- > 0;)
                          if (props[i]["name"].get<std::string>().rfind("Cullables", 0) == 0) props.erase(i);
                  });
              },
              {"Level2.tmj", "\"DecoGroup", "culling group", "names no member"}},
        Fault{"ACullingGroupMemberThatIsNoCullable",
              [](const fs::path& c) {
                  EditLevel(c, "Level2", [](json& m) {
                      // Points at an object that does exist, so the check gets past the
                      // missing-object error of the case above and has to look at the object's
                      // components.
                      Prop(FirstOfClass(m, "HobCullingGroup"), "Cullables") = FirstOfClass(m, "LevelScript")["id"];
                  });
              },
              {"Level2.tmj", "\"DecoGroup", "HobCullingGroup.Cullables", "no component of the expected type"}},
        Fault{"TwoCullingGroupManagers",
              [](const fs::path& c) {
                  EditLevel(c, "Level3", [](json& m) {
                      // A copy, not a reference: push_back below may move the array's elements,
                      // and the id must change on the new object alone.
                      json second = FirstOfClass(m, "CullingGroupManager");
                      // Takes the next free id and advances the counter, as Tiled does, so that
                      // ids stay unique and the second manager is the only fault.
                      second["id"] = m["nextobjectid"];
                      m["nextobjectid"] = m["nextobjectid"].get<int>() + 1;
                      Objects(m).push_back(second);
                  });
              },
              {"Level3.tmj", "culling groups and 2 CullingGroupManager objects"}},
        Fault{"AMissingScene",
              [](const fs::path& c) { fs::remove(c / "scenes" / "EndingCredits.json"); },
              {"scenes", "\"EndingCredits\" is missing"}}),
    [](const ::testing::TestParamInfo<Fault>& i) { return std::string(i.param.name); });

// The tileset picture written by the tool is the one the check wants, and
// it holds every tile of the tileset (32-pixel tiles, rows of its columns),
// among them each level look's ground, wall and panels.
TEST(ContentCheck, TheWrittenTilesetPictureIsTheOneTheCheckWants) {
    const fs::path dir = fs::temp_directory_path() / ("gv_tileset_" + std::to_string(::getpid()));
    gvtest::CopyContentWithLevels(dir, {});
    const fs::path png = dir / "content" / "levels" / "tiles.png";
    // With the picture gone the check must fail first, which shows that the later pass comes from
    // the newly written file.
    fs::remove(png);
    int status = -1;
    std::string out = RunCheck((dir / "content").string(), status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("tiles.png: cannot be read"), std::string::npos) << out;

    GameOptions opts;
    opts.contentDir = (dir / "content").string();
    // The option is given the tileset's path, and the picture is expected beside it as tiles.png.
    opts.writeTileset = (dir / "content" / "levels" / "tiles.tsj").string();
    std::ostringstream o, e;
    EXPECT_EQ(RunGame(opts, o, e), 0) << o.str() << e.str();
    ASSERT_TRUE(fs::exists(png));
    out = RunCheck((dir / "content").string(), status);
    EXPECT_EQ(status, 0) << out;
    const json tsj = Read(dir / "content" / "levels" / "tiles.tsj");
    const int count = tsj["tilecount"], columns = tsj["columns"];
    // Tiled may leave out tiles that carry no data; here every tile must have an entry, because
    // its sprite is named there.
    EXPECT_EQ(tsj["tiles"].size(), static_cast<size_t>(count));
    EXPECT_EQ(tsj["imagewidth"], 32 * columns);
    // Rounds up to whole rows. With 50 tiles in 8 columns, for example, (50 + 7) / 8 gives 7 rows,
    // so a height of 224 pixels.
    EXPECT_EQ(tsj["imageheight"], 32 * ((count + columns - 1) / columns));
    std::set<std::string> sprites;
    for (const json& t : tsj["tiles"])
        for (const json& p : t["properties"])
            if (p["name"] == "sprite") sprites.insert(p["value"].get<std::string>());
    // The set drops repeats, so its size equals the tile count only if no two tiles share a sprite
    // and none lacks one.
    EXPECT_EQ(sprites.size(), static_cast<size_t>(count)) << "every tile draws its own sprite";
    // A sample across the level looks, not the full list. In a set the count is 0 or 1, so 1 means
    // the sprite is present.
    for (const char* sprite :
         {"tile_fire", "tile_moving_block", "tile_solid", "bg_vault", "panel_vault", "tile_crypt_solid_top",
          "tile_forge_slope_up", "bg_tower", "panel_hall", "tile_dream_slope_down_half_low"})
        EXPECT_EQ(sprites.count(sprite), 1u) << sprite;
    fs::remove_all(dir);
}

}  // namespace
