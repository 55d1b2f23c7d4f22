/*
 * Validates a game content folder by loading it much as the game would, and paints the tile sheet
 * that the maps draw from. CheckContentMain sets up the components, resource root and art, then
 * Check runs prefabs, scenes, the tileset picture and maps in turn. Problems are appended to one
 * shared error list instead of stopping the run, so a single pass reports as much as it can.
 * CheckLevel leaves its findings in a LevelFacts per map, and Check joins these afterwards, since
 * exits and totals need the other levels. PaintTileset serves both the check and the command that
 * writes the picture.
 */
#include "game/ContentCheck.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>

#include "core/frame/LevelScript.hpp"
#include "core/frame/PlayerSpawner.hpp"
#include "core/utils/TagMap.hpp"
#include "culling/CullingGroupManager.hpp"
#include "culling/HobCullingGroup.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/World.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/Prefab.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/scene/Resources.hpp"
#include "engine/scene/level/TiledLevel.hpp"
#include "engine/scene/tiled/TiledMap.hpp"
#include "game/GameApp.hpp"
#include "objects/C2Object.hpp"
#include "objects/Collectibles.hpp"
#include "objects/DestinationTeleporter.hpp"
#include "objects/Doors.hpp"
#include "objects/Fireballs.hpp"
#include "objects/JumpBubbles.hpp"
#include "objects/Movers.hpp"
#include "objects/Portals.hpp"
#include "objects/Zombies.hpp"

namespace ContentCheck {

namespace fs = std::filesystem;
using engine::Error;
using engine::Result;

namespace {

// Turns both failures, an unreadable file and a parse exception, into an Error that carries the
// path. Callers therefore test the result and need no try block of their own for the parsing.
Result<nlohmann::json> ReadJson(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return Error{p.string(), "cannot be read"};
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        return nlohmann::json::parse(ss.str());
    } catch (const std::exception& e) {
        return Error{p.string(), std::string("is not JSON: ") + e.what()};
    }
}

/// The picture of one tile cell: the sprite painted to fill the cell, as the
/// tile renderer stretches it.
engine::RgbaImage PaintCell(const engine::Sprite& s, int w, int h) {
    // The smaller of the two ratios keeps the sprite's aspect and lets it fit on both axes. A
    // 20x10 sprite in a 32x32 cell gives min(1.6, 3.2) = 1.6, so it is painted about 32x16.
    const float scale = std::min(static_cast<float>(w) / s.pixelWidth(), static_cast<float>(h) / s.pixelHeight());
    engine::RgbaImage img = engine::RasterizeSprite(s, scale);
    if (img.width == w && img.height == h) return img;
    engine::RgbaImage out;  // a sprite of another aspect: centred in the cell
    out.width = w;
    out.height = h;
    // Starts fully transparent, so the margins around a centred sprite stay empty. In the 32x16
    // example the offsets are ox = 0 and oy = 8, leaving 8 clear rows above and below.
    out.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    const int ox = (w - img.width) / 2, oy = (h - img.height) / 2;
    // The bounds on y + oy and x + ox stop the copy at the cell's far edges, should rounding make
    // the picture a pixel larger than the cell.
    for (int y = 0; y < img.height && y + oy < h; ++y)
        for (int x = 0; x < img.width && x + ox < w; ++x)
            for (int c = 0; c < 4; ++c)
                out.pixels[(static_cast<size_t>(y + oy) * w + x + ox) * 4 + c] =
                    img.pixels[(static_cast<size_t>(y) * img.width + x) * 4 + c];
    // The result has exactly w by h pixels on both return paths. PaintTileset relies on this when
    // it copies whole rows of tw pixels out of it.
    return out;
}

// The surface borrows the image's pixels instead of copying them, so the image must outlive it;
// here it is freed before returning. The const_cast is needed because SDL takes a non-const
// pointer, and saving only reads through it. The pitch is width * 4 because RgbaImage rows have no
// padding.
Result<void> SavePng(const engine::RgbaImage& img, const std::string& path) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(img.pixels.data()), img.width, img.height,
                                                        32, img.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return Error{path, std::string("cannot wrap the picture: ") + SDL_GetError()};
    const int rc = IMG_SavePNG(s, path.c_str());
    // Freed before the result is looked at, so the failure path does not leak the surface.
    SDL_FreeSurface(s);
    if (rc != 0) return Error{path, std::string("cannot write PNG: ") + IMG_GetError()};
    return {};
}

// Converts whatever format the file has to RGBA byte order, which makes the result comparable byte
// by byte with a painted sheet. The first surface is freed right after the conversion, whether
// that worked or not.
Result<engine::RgbaImage> LoadPng(const std::string& path) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return Error{path, std::string("cannot be read as an image: ") + IMG_GetError()};
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return Error{path, std::string("cannot be converted: ") + SDL_GetError()};
    engine::RgbaImage img;
    img.width = s->w;
    img.height = s->h;
    img.pixels.resize(static_cast<size_t>(s->w) * s->h * 4);
    SDL_LockSurface(s);
    // Copied row by row because an SDL surface may pad its rows: the source advances by pitch, the
    // destination by width * 4. One big copy would shift the picture wherever the two differ.
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&img.pixels[static_cast<size_t>(y) * s->w * 4], static_cast<uint8_t*>(s->pixels) + y * s->pitch,
                    static_cast<size_t>(s->w) * 4);
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return img;
}

// ---- what the check collects ----------------------------------------------------

/// The clips the build makes: every effect of sounds/effects.json and the
/// intro and loop of every theme of sounds/music.
std::set<std::string> KnownClips(const fs::path& content, std::vector<Error>& errors) {
    // Clip names are composed here in the form content uses them. An effect named "jump" becomes
    // "Sounds/SFX/jump", and a theme file cave.json gives "Sounds/Level/caveintro" and
    // "Sounds/Level/caveloop", with no separator before the suffix.
    std::set<std::string> clips;
    const fs::path effects = content / "sounds" / "effects.json";
    if (Result<nlohmann::json> j = ReadJson(effects); !j)
        errors.push_back(j.error());
    else if (j->contains("effects") && (*j)["effects"].is_array())
        for (const auto& e : (*j)["effects"])
            if (e.contains("name") && e["name"].is_string()) clips.insert("Sounds/SFX/" + e["name"].get<std::string>());
    // With an error code the iterator of a folder that cannot be opened is simply empty, where the
    // other constructor would throw. Clips of missing themes then show up as unknown names at the
    // places that use them.
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(content / "sounds" / "music", ec))
        if (f.path().extension() == ".json") {
            const std::string theme = f.path().stem().string();
            clips.insert("Sounds/Level/" + theme + "intro");
            clips.insert("Sounds/Level/" + theme + "loop");
        }
    return clips;
}

/// The localization's text codes, by table ("notes" entries have no code:
/// a note's index is its place in that table).
struct Texts {
    // Codes from the different tables are pooled in one set, so a code counts as known whichever
    // table holds it.
    std::set<std::string> codes;
    // The valid note indices are 0 to notes - 1; it stays 0 when the localization cannot be read.
    size_t notes = 0;
};

Texts KnownTexts(const fs::path& content, std::vector<Error>& errors) {
    Texts t;
    Result<nlohmann::json> j = ReadJson(content / "localization.json");
    if (!j) {
        errors.push_back(j.error());
        return t;
    }
    for (auto it = j->begin(); it != j->end(); ++it) {
        // Top-level values that are not arrays are not text tables and are passed over.
        if (!it->is_array()) continue;
        if (it.key() == "notes") t.notes = it->size();
        for (const auto& e : *it)
            if (e.is_object() && e.contains("code") && e["code"].is_string())
                t.codes.insert(e["code"].get<std::string>());
    }
    return t;
}

// Matches by suffix and case: "sprite", "idleSprite" and "doorSprt" are sprite fields, while
// "sprites" and "spriteName" are not. A new sprite field must follow this naming to be checked.
bool IsSpriteKey(const std::string& k) {
    auto ends = [&](std::string_view s) {
        return k.size() >= s.size() && k.compare(k.size() - s.size(), s.size(), s) == 0;
    };
    return k == "sprite" || ends("Sprite") || ends("Sprt");
}
bool IsTextKey(const std::string& k) { return k == "code" || k == "textCode" || k == "hudCode"; }

/// Checks the names a piece of content names: clips (any text starting
/// "Sounds/"), sprites (fields named sprite, ...Sprite, ...Sprt), animator
/// controllers ("controller") and text codes.
class NameCheck {
public:
    NameCheck(std::set<std::string> clips, Texts texts) : _clips(std::move(clips)), _texts(std::move(texts)) {}

    // The key decides which checks apply, except for clips, which are recognised by the value's
    // own prefix. Passing an empty key therefore checks for clips only, as CheckLevel does for
    // music themes. An empty value means that nothing is named and is accepted.
    void Text(const std::string& key, const std::string& value, const std::string& where, std::vector<Error>& errors) {
        if (value.empty()) return;
        if (value.rfind("Sounds/", 0) == 0 && !_clips.count(value))
            errors.push_back({where, "names the clip \"" + value + "\", which the sounds do not make"});
        // Looked up on each call and may be null. Without a current art library the sprite and
        // controller checks are skipped, while clips and text codes are still checked.
        engine::ArtLibrary* art = engine::ArtLibrary::Current();
        if (art && IsSpriteKey(key) && !art->FindSprite(value))
            errors.push_back({where, "field \"" + key + "\" names the sprite \"" + value + "\", which the art lacks"});
        if (art && key == "controller" && !art->FindController(value))
            errors.push_back({where, "names the animator controller \"" + value + "\", which the art lacks"});
        if (IsTextKey(key) && !_texts.codes.count(value))
            errors.push_back({where, "names the text code \"" + value + "\", which the localization lacks"});
    }

    // Walks the whole tree and hands each string to Text together with the key it was found under.
    // Numbers, booleans and nulls name nothing and are ignored.
    void Json(const nlohmann::json& j, const std::string& key, const std::string& where, std::vector<Error>& errors) {
        if (j.is_string()) {
            Text(key, j.get<std::string>(), where, errors);
        } else if (j.is_array()) {
            // Elements inherit the array's key, so each string in "idleSprite": ["a", "b"] is
            // checked as a sprite.
            for (const auto& e : j) Json(e, key, where, errors);
        } else if (j.is_object()) {
            // The location grows on the way down: an object with a "name" adds itself, so an error
            // in a nested object lists its named ancestors from the outermost inwards. The copy
            // keeps siblings from seeing each other's names.
            std::string here = where;
            if (j.contains("name") && j["name"].is_string())
                here += ", object \"" + j["name"].get<std::string>() + "\"";
            for (auto it = j.begin(); it != j.end(); ++it) Json(*it, it.key(), here, errors);
        }
    }

    // The counterpart of Json for Tiled properties. Class properties are entered recursively, so a
    // string member is checked under its own name however deeply it is nested; only string and
    // file values can name anything.
    void Properties(const engine::tiled::Properties& props, const std::string& where, std::vector<Error>& errors) {
        for (const engine::tiled::Property& p : props.items) {
            if (p.type == engine::tiled::PropertyType::Class) {
                engine::tiled::Properties members;
                members.items = p.members;
                Properties(members, where, errors);
            } else if (p.type == engine::tiled::PropertyType::String || p.type == engine::tiled::PropertyType::File) {
                Text(p.name, p.stringValue, where, errors);
            }
        }
    }

    size_t notes() const { return _texts.notes; }

private:
    std::set<std::string> _clips;
    Texts _texts;
};

/// The level table: the LevelManager's "levels" of the application prefab.
std::vector<std::string> LevelTable(const fs::path& content, std::vector<Error>& errors) {
    // The order of the file is kept, and it matters: LevelByNumber takes the first match, and
    // Check treats the last entry as the bonus level and the one before it as the end of the main
    // game.
    std::vector<std::string> names;
    const fs::path p = content / "prefabs" / "Application.json";
    Result<nlohmann::json> j = ReadJson(p);
    if (!j) {
        errors.push_back(j.error());
        return names;
    }
    if (j->contains("components"))
        for (const auto& c : (*j)["components"])
            if (c.value("type", "") == "LevelManager" && c.contains("levels"))
                for (const auto& l : c["levels"])
                    if (l.contains("levelName") && l["levelName"].is_string())
                        names.push_back(l["levelName"].get<std::string>());
    // Also reached when the component or its list is absent, so a changed prefab layout is
    // reported here and not taken for a game without levels.
    if (names.empty()) errors.push_back({p.string(), "the LevelManager lists no levels"});
    return names;
}

/// The level a number reaches: the first of the table whose name holds its digits.
std::string LevelByNumber(const std::vector<std::string>& table, int number) {
    const std::string digits = std::to_string(number);
    for (const std::string& n : table)
        if (n.find(digits) != std::string::npos) return n;
    return {};
}

/// What one level offers to the others and to the totals.
struct LevelFacts {
    // Spawner ids present in this level, against which other levels' exits are tested.
    std::set<int> spawners;
    // A way out of the level, kept with its location so that it can be reported after the map's
    // objects are gone. It is resolved only once the maps have been gone through, as the
    // destination may come later in the order.
    struct Exit {
        std::string where;
        int level = 0;
        int spawner = 0;
    };
    std::vector<Exit> exits;
    Totals totals;
    // Pickup kinds as plain integers, merged across levels by Check to count the distinct ones.
    std::set<int> pickupTypes;
    /// Custom class types of its properties, and where each is first used.
    std::map<std::string, std::string> classTypes;
};

std::string Where(const std::string& file, const engine::GameObject* go) {
    return file + ": object \"" + go->name() + "\"";
}

template <class T>
const engine::tiled::TiledObjectData* DataOf(const T* c) {
    const engine::GameObject* go = c->gameObject();
    while (go) {
        if (auto* d = go->GetComponent<engine::tiled::TiledObjectData>()) return d;
        engine::Transform* parent = go->transform().parent();
        go = parent ? parent->gameObject() : nullptr;
    }
    return nullptr;
}

/// The map object an object was built for (a prefab's child finds its root's).
std::string MapWhere(const std::string& file, const engine::GameObject* go) {
    // Climbs from the object to the nearest ancestor that carries map data and reports that one's
    // id, which can be found in the Tiled editor. With no such ancestor it falls back to the
    // object's own name.
    const engine::GameObject* at = go;
    while (at) {
        if (auto* d = at->GetComponent<engine::tiled::TiledObjectData>())
            return file + ": object " + std::to_string(d->id) + " \"" + at->name() + "\"";
        engine::Transform* parent = at->transform().parent();
        at = parent ? parent->gameObject() : nullptr;
    }
    return Where(file, go);
}

/// Ids that must be unique within a level, per kind.
class UniqueIds {
public:
    // emplace keeps the first owner of an id, so a third user is reported against the first, not
    // the second. Kinds have separate maps: a note 3 and a locked door 3 do not collide.
    void Add(const std::string& kind, int id, const std::string& where, std::vector<Error>& errors) {
        auto [it, fresh] = _seen[kind].emplace(id, where);
        if (!fresh) errors.push_back({where, kind + " id " + std::to_string(id) + " is already used by " + it->second});
    }

private:
    std::map<std::string, std::map<int, std::string>> _seen;
};

// Works in two stages: first the map's raw data, then the objects built from it, since prefabs add
// components and values that the map file does not show. If loading or building fails it returns
// early, with facts holding only what was gathered until then.
void CheckLevel(const fs::path& file, NameCheck& names, LevelFacts& facts, std::vector<Error>& errors, int& objects) {
    using namespace engine::tiled;
    const std::string fileName = file.string();
    Result<TiledMap> loaded = LoadMap(file);
    if (!loaded) {
        errors.push_back(loaded.error());
        return;
    }
    const TiledMap& m = *loaded;
    // Classes, tags and names of the map's own data.
    for (const Tileset& ts : m.tilesets) {
        const std::string at = fileName + ": tileset \"" + ts.name + "\"";
        if (ts.image.empty()) {
            errors.push_back({at, "names no image (Tiled would draw nothing)"});
        } else {
            // Image paths are relative to the file that declares the tileset: the map itself for
            // an embedded one, or the external tileset file when source is set.
            const fs::path base = ts.source.empty() ? file.parent_path() : fs::path(ts.source).parent_path();
            if (!fs::exists(base / ts.image)) errors.push_back({at, "its image \"" + ts.image + "\" does not exist"});
        }
        for (const TileInfo& t : ts.tiles)
            names.Properties(t.properties, at + ", tile " + std::to_string(t.id), errors);
    }
    for (const ObjectLayer& l : m.objectLayers)
        for (const MapObject& o : l.objects) {
            const std::string at = fileName + ": object " + std::to_string(o.id) + " \"" + o.name + "\"";
            // Counted before any test, so the summary's object count includes faulty ones.
            ++objects;
            // A class is accepted if any of three lookups knows it: a registered factory, a prefab
            // of that name or a registered component. The last needs the game's components
            // registered beforehand, which CheckContentMain does first.
            if (!o.className.empty() && !TiledObjectFactories::Find(o.className) &&
                !engine::Prefabs::Load("prefabs/" + o.className) && !engine::ComponentRegistry::Get().Find(o.className))
                errors.push_back({at, "class \"" + o.className + "\" is neither a prefab nor a component of the game"});
            if (o.properties.Has("tag")) {
                const std::string tag = o.properties.GetString("tag");
                if (tag != "Untagged" && !TagMap::IsKnown(tag))
                    errors.push_back({at, "tag \"" + tag + "\" is not a tag of the game"});
            }
            names.Properties(o.properties, at, errors);
            for (const Property& p : o.properties.items)
                if (p.type == PropertyType::Class && !p.propertyType.empty())
                    facts.classTypes.emplace(p.propertyType, at + ", property \"" + p.name + "\"");
        }

    // Built as the game builds it, in a world of its own.
    engine::Runtime rt{engine::RuntimeConfig{0.02}};
    engine::PhysicsWorld physics{&rt};
    engine::Scene* scene = rt.world().CreateScene("ContentCheck");
    engine::BuildResult built;
    Result<void> ok = BuildLevel(m, *scene, built);
    if (!ok) {
        // What was built before the failure still has to be discarded, just as at the normal end.
        rt.world().DiscardBuilt(built.roots);
        errors.push_back(ok.error());
        return;
    }
    UniqueIds ids;
    int levelScripts = 0, cullingGroups = 0, cullingManagers = 0;
    // Visits the built objects, prefab children included; MapWhere leads each error back to the
    // map object that can be edited. The tag is tested again here because a prefab can set one
    // that the map never mentions.
    for (engine::GameObject* go : built.objects) {
        const std::string at = MapWhere(fileName, go);
        if (go->tag() != "Untagged" && !TagMap::IsKnown(go->tag()))
            errors.push_back({at, "tag \"" + go->tag() + "\" is not a tag of the game"});
        if (auto* s = go->GetComponent<LevelScript>()) {
            ++levelScripts;
            names.Text("", s->levelTheme.intro, at + ", levelTheme", errors);
            names.Text("", s->levelTheme.loop, at + ", levelTheme", errors);
            if (s->levelTheme.intro.empty() && s->levelTheme.loop.empty())
                errors.push_back({at, "the LevelScript names no music theme"});
        }
        if (auto* s = go->GetComponent<PlayerSpawner>()) {
            ids.Add("spawner", s->PlayerSpawnerID, at, errors);
            facts.spawners.insert(s->PlayerSpawnerID);
        }
        if (auto* p = go->GetComponent<PortalScript>()) {
            facts.exits.push_back({at, p->destinationLevel, p->destinationSpawner});
            names.Text("", p->nextTrack, at + ", nextTrack", errors);
        }
        if (auto* t = go->GetComponent<DestinationTeleporter>())
            facts.exits.push_back({at, t->destinationLevel, t->destinationSpawner});
        // May be null; the lambda below treats a missing C2Object like an unset id.
        const C2Object* c2 = go->GetComponent<C2Object>();
        // Reports a zero id without adding it to the unique ids, so several objects with unset ids
        // give one clear error each and no extra duplicate errors.
        auto uid = [&](const char* kind) {
            if (!c2 || c2->Uid() == 0)
                errors.push_back({at, std::string("a ") + kind + " needs a Uid other than 0 (its saved id)"});
            else
                ids.Add(kind, c2->Uid(), at, errors);
        };
        if (go->GetComponent<CollectibleScript>()) {
            uid("DVD");
            ++facts.totals.dvds;
        }
        if (go->GetComponent<TorchBehaviour>()) {
            uid("torch");
            ++facts.totals.torches;
        }
        if (go->GetComponent<AutoSaveTriggerScript>()) uid("autosave point");
        if (go->GetComponent<AutoFireballBehaviour>()) uid("fireball");
        if (auto* n = go->GetComponent<NotesBehaviour>()) {
            // Golden notes are found through their base class and told apart by the cast. They
            // have an id space and a count of their own, but their index must lie within the same
            // notes table: with 12 notes, 0 to 11.
            const bool golden = dynamic_cast<NotesGoldenBehaviour*>(n) != nullptr;
            ids.Add(golden ? "golden note" : "note", n->index, at, errors);
            if (n->index < 0 || static_cast<size_t>(n->index) >= names.notes())
                errors.push_back({at, "note index " + std::to_string(n->index) + " has no text (the notes table has " +
                                          std::to_string(names.notes()) + ")"});
            ++(golden ? facts.totals.goldenNotes : facts.totals.notes);
        }
        if (auto* p = go->GetComponent<PupBaseBehaviour>()) {
            ++facts.totals.pickups;
            facts.pickupTypes.insert(static_cast<int>(p->type));
        }
        if (auto* z = go->GetComponent<ZombieBehaviour>()) ids.Add("zombie", z->enemyId, at, errors);
        if (auto* d = go->GetComponent<DoorBehaviour>()) {
            // A door's kind is its list in the registry; a timed door's two
            // halves may share an id (one switch opens both).
            const char* kind = dynamic_cast<DoorTimedBehaviour*>(d)    ? "timed door"
                               : dynamic_cast<DoorSeqBehaviour*>(d)    ? "sequential door"
                               : dynamic_cast<DoorLockedBehaviour*>(d) ? "locked door"
                                                                       : "plain door";
            // Only these two kinds must have unique ids. The chain of casts above stops at the
            // first match, so its order decides the name of a door that would pass more than one.
            if (std::string(kind) == "plain door" || std::string(kind) == "locked door")
                ids.Add(kind, d->doorId, at, errors);
        }
        if (auto* sw = go->GetComponent<DoorSwitch>()) {
            if (sw->doorsToOpen.empty()) errors.push_back({at, "a door switch that opens no door"});
            for (const auto& h : sw->doorsToOpen) {
                // The handle may resolve to nothing, so the door is tested before use; the other
                // doors of the list are still checked.
                DoorLockedBaseBehaviour* d = h.Get();
                if (!d) {
                    errors.push_back({at, "a door switch whose door is missing"});
                    continue;
                }
                if (d->doorId != sw->doorId)
                    errors.push_back({at, "switch id " + std::to_string(sw->doorId) + " opens door \"" +
                                              d->gameObject()->name() + "\" of id " + std::to_string(d->doorId) +
                                              " (a press reports the switch's id, the save keeps the door's)"});
                const bool timedSwitch = dynamic_cast<DoorTimedSwitch*>(sw) != nullptr;
                const bool seqSwitch = dynamic_cast<DoorSeqSwitch*>(sw) != nullptr;
                const bool timedDoor = dynamic_cast<DoorTimedBehaviour*>(d) != nullptr;
                const bool seqDoor = dynamic_cast<DoorSeqBehaviour*>(d) != nullptr;
                // Compares the kinds flag by flag. A timed switch on a locked door gives true !=
                // false and is reported; a locked switch on a locked door has all four flags false
                // and passes.
                if (timedSwitch != timedDoor || seqSwitch != seqDoor)
                    errors.push_back({at, "a switch of one kind opens door \"" + d->gameObject()->name() +
                                              "\" of another (locked, sequential and timed go in pairs)"});
            }
        }
        if (auto* a = go->GetComponent<JumpMoveActivator>()) {
            JumpBehaviour* j = a->jump.Get();
            if (!j)
                errors.push_back({at, "a moving-bubble activator that names no bubble (property \"jump\")"});
            else if (!j->gameObject()->GetComponent<SineBehaviour>())
                errors.push_back({at, "its bubble \"" + j->gameObject()->name() + "\" cannot move (no SineBehaviour)"});
        }
        // Only bubbles that also have a SineBehaviour need a unique jumpId; bubbles that stay put
        // may share one.
        if (auto* j = go->GetComponent<JumpBehaviour>())
            if (go->GetComponent<SineBehaviour>()) ids.Add("moving bubble", j->jumpId, at, errors);
        if (auto* g = go->GetComponent<HobCullingGroup>()) {
            ++cullingGroups;
            if (g->CullingType == ECullingGroupObjectArea::Manual && g->Cullables.empty())
                errors.push_back({at, "a culling group with a list of its own that names no member (\"Cullables\")"});
        }
        if (go->GetComponent<CullingGroupManager>()) ++cullingManagers;
        if (auto* c = go->GetComponent<SineCombineBehaviour>())
            if (!c->sine1.Get() || !c->sine2.Get())
                errors.push_back({at, "a combined mover needs both sine1 and sine2"});
    }
    // Fire tiles and their activators meet by group id.
    std::map<int, int> fireTiles, activators;
    for (engine::GameObject* go : built.objects)
        if (auto* f = go->GetComponent<FireballTileId>())
            ++(go->GetComponent<SineBehaviour>() ? fireTiles : activators)[f->id];
    for (const auto& [id, n] : activators)
        if (!fireTiles.count(id))
            errors.push_back({fileName, "a fire-tile activator of group " + std::to_string(id) + " has no fire tile"});
    // A level's groups are switched by its one manager.
    if (cullingGroups > 0 && cullingManagers != 1)
        errors.push_back({fileName, "has " + std::to_string(cullingGroups) + " culling groups and " +
                                        std::to_string(cullingManagers) +
                                        " CullingGroupManager objects (one switches them)"});
    if (levelScripts != 1)
        errors.push_back({fileName, "has " + std::to_string(levelScripts) + " LevelScript objects (a level has one)"});
    if (!facts.spawners.count(1)) errors.push_back({fileName, "has no spawner 1 (new games and portals enter there)"});
    if (facts.totals.pickups > 1) errors.push_back({fileName, "has more than one power-up pickup"});
    rt.world().DiscardBuilt(built.roots);
}

void CheckScene(const fs::path& file, NameCheck& names, std::vector<Error>& errors) {
    Result<nlohmann::json> j = ReadJson(file);
    if (!j) {
        errors.push_back(j.error());
        return;
    }
    // The names are checked on the plain JSON, before building, so they are reported even when the
    // scene cannot be built.
    names.Json(*j, "", file.string(), errors);
    // Read a second time through Resources and parsed into the engine's own Value, which
    // BuildObjects takes. The path is relative to the resource root, so the root must already be
    // the content folder being checked.
    Result<std::string> text = engine::Resources::ReadText("scenes/" + file.filename().string());
    if (!text) {
        errors.push_back(text.error());
        return;
    }
    Result<engine::Value> parsed = engine::Value::ParseJson(*text);
    if (!parsed) {
        errors.push_back(std::move(parsed).error().Within(file.string()));
        return;
    }
    const engine::Value* objs = parsed->IsObject() ? parsed->Find("objects") : nullptr;
    if (!objs) {
        errors.push_back({file.string(), "a scene file holds { \"objects\": [ ... ] }"});
        return;
    }
    engine::Runtime rt{engine::RuntimeConfig{0.02}};
    engine::PhysicsWorld physics{&rt};
    engine::Scene* scene = rt.world().CreateScene(file.stem().string());
    Result<engine::BuildResult> built = engine::BuildObjects(*objs, scene, nullptr, file.string());
    if (!built) {
        errors.push_back(built.error());
        return;
    }
    // Scenes may also use "MainCamera", which CheckLevel does not accept for maps.
    for (engine::GameObject* go : built->objects)
        if (go->tag() != "Untagged" && go->tag() != "MainCamera" && !TagMap::IsKnown(go->tag()))
            errors.push_back({Where(file.string(), go), "tag \"" + go->tag() + "\" is not a tag of the game"});
    rt.world().DiscardBuilt(built->roots);
}

}  // namespace

// Paints the sheet in memory and stops at the first problem, so a returned sheet has every cell
// painted. It needs a current art library. Tiles are placed by id, not by their order in the file.
Result<engine::RgbaImage> PaintTileset(const std::string& tsjPath) {
    Result<nlohmann::json> j = ReadJson(tsjPath);
    if (!j) return j.error();
    engine::ArtLibrary* art = engine::ArtLibrary::Current();
    if (!art) return Error{tsjPath, "no art library to paint the tiles with"};
    const int tw = j->value("tilewidth", 0), th = j->value("tileheight", 0);
    const int count = j->value("tilecount", 0), columns = j->value("columns", 0);
    if (tw <= 0 || th <= 0 || count <= 0 || columns <= 0)
        return Error{tsjPath, "needs tilewidth, tileheight, tilecount and columns above 0"};
    // Division rounded up, so a partly filled last row gets its space: 10 tiles in 4 columns give
    // (10 + 3) / 4 = 3 rows. The two cells left over stay transparent.
    const int rows = (count + columns - 1) / columns;
    engine::RgbaImage sheet;
    sheet.width = tw * columns;
    sheet.height = th * rows;
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 0);
    std::vector<bool> painted(static_cast<size_t>(count), false);
    for (const auto& t : j->value("tiles", nlohmann::json::array())) {
        // A missing id becomes -1 and is caught by the range test below, which also protects the
        // index into painted and the copy into the sheet.
        const int id = t.value("id", -1);
        const std::string at = "tile " + std::to_string(id);
        if (id < 0 || id >= count) return Error{tsjPath, at + " is outside the tile count"};
        std::string sprite;
        for (const auto& p : t.value("properties", nlohmann::json::array()))
            if (p.value("name", "") == "sprite") sprite = p.value("value", "");
        if (sprite.empty()) return Error{tsjPath, at + " has no \"sprite\" property (the art it draws with)"};
        const engine::Sprite* s = art->FindSprite(sprite);
        if (!s) return Error{tsjPath, at + ": the art has no sprite \"" + sprite + "\""};
        engine::RgbaImage cell = PaintCell(*s, tw, th);
        // The id counts along the rows: with 4 columns of 32x32 tiles, id 6 lies in column 2 of
        // row 1, so its corner is at (64, 32).
        const int ox = (id % columns) * tw, oy = (id / columns) * th;
        for (int y = 0; y < th; ++y)
            std::memcpy(&sheet.pixels[(static_cast<size_t>(oy + y) * sheet.width + ox) * 4],
                        &cell.pixels[static_cast<size_t>(y) * tw * 4], static_cast<size_t>(tw) * 4);
        painted[static_cast<size_t>(id)] = true;
    }
    // Catches ids without an entry in the tile list, which would otherwise leave a blank cell
    // unnoticed.
    for (int id = 0; id < count; ++id)
        if (!painted[static_cast<size_t>(id)])
            return Error{tsjPath, "tile " + std::to_string(id) + " has no entry (every tile names its sprite)"};
    return sheet;
}

// Writes nothing unless the whole sheet could be painted and its size agrees with the one the
// tileset declares. The image name is taken relative to the tileset's folder.
Result<void> WriteTilesetImage(const std::string& tsjPath) {
    Result<nlohmann::json> j = ReadJson(tsjPath);
    if (!j) return j.error();
    const std::string image = j->value("image", "");
    if (image.empty()) return Error{tsjPath, "names no image"};
    Result<engine::RgbaImage> sheet = PaintTileset(tsjPath);
    if (!sheet) return sheet.error();
    if (j->value("imagewidth", 0) != sheet->width || j->value("imageheight", 0) != sheet->height)
        return Error{tsjPath, "imagewidth and imageheight must be " + std::to_string(sheet->width) + " and " +
                                  std::to_string(sheet->height) + " for its tiles"};
    return SavePng(*sheet, (fs::path(tsjPath).parent_path() / image).string());
}

// Expects the resource root, the registered components and the current art library to be in place.
// The clip names, text codes and level table are gathered first because the later steps compare
// against them.
Report Check(const std::string& contentDir) {
    Report r;
    const fs::path content(contentDir);
    NameCheck names(KnownClips(content, r.errors), KnownTexts(content, r.errors));
    const std::vector<std::string> table = LevelTable(content, r.errors);

    // Every prefab's names.
    std::error_code ec;
    std::vector<fs::path> prefabs, scenes, maps;
    for (const auto& f : fs::directory_iterator(content / "prefabs", ec))
        if (f.path().extension() == ".json") prefabs.push_back(f.path());
    for (const auto& f : fs::directory_iterator(content / "scenes", ec))
        if (f.path().extension() == ".json") scenes.push_back(f.path());
    for (const auto& f : fs::directory_iterator(content / "levels", ec))
        if (f.path().extension() == ".tmj") maps.push_back(f.path());
    // Directory iteration has no defined order; sorting gives the same report for the same content
    // on each run.
    std::sort(prefabs.begin(), prefabs.end());
    std::sort(scenes.begin(), scenes.end());
    std::sort(maps.begin(), maps.end());
    for (const fs::path& p : prefabs) {
        if (Result<nlohmann::json> j = ReadJson(p); !j)
            r.errors.push_back(j.error());
        else
            names.Json(*j, "", p.string(), r.errors);
        // Loads the prefab the way the game does, besides checking its names, so a file that is
        // valid JSON but not a valid prefab is reported too.
        if (Result<engine::PrefabAsset> a = engine::Prefabs::Load("prefabs/" + p.stem().string()); !a)
            r.errors.push_back(std::move(a).error().Within(p.string()));
    }
    for (const char* required : {"Splash", "MainMenu", "Common", "EndingCredits", "EndingCreditsMabelsDream"})
        if (!fs::exists(content / "scenes" / (std::string(required) + ".json")))
            r.errors.push_back(
                {(content / "scenes").string(), std::string("the scene \"") + required + "\" is missing"});
    for (const fs::path& p : scenes) {
        CheckScene(p, names, r.errors);
        ++r.scenes;
    }

    // The tileset's picture is the one the art paints.
    const fs::path tsj = content / "levels" / "tiles.tsj";
    if (fs::exists(tsj)) {
        Result<nlohmann::json> j = ReadJson(tsj);
        Result<engine::RgbaImage> want = PaintTileset(tsj.string());
        // If the tileset file cannot be read, PaintTileset fails on the same read and its error is
        // the one reported; that is why the branch below tests j without an else of its own.
        if (!want) {
            r.errors.push_back(want.error());
        } else if (j) {
            const fs::path png = tsj.parent_path() / j->value("image", "");
            Result<engine::RgbaImage> have = LoadPng(png.string());
            if (!have) {
                r.errors.push_back(have.error());
            } else if (have->width != want->width || have->height != want->height) {
                r.errors.push_back({png.string(), "is " + std::to_string(have->width) + "x" +
                                                      std::to_string(have->height) + ", the tileset's tiles make " +
                                                      std::to_string(want->width) + "x" + std::to_string(want->height) +
                                                      " (write it again: gloomvault --write-tileset " + tsj.string() +
                                                      ")"});
            } else {
                // Both images have the same size here, so one index serves both. A channel may
                // differ by up to 2 to absorb small rounding differences in painting. Only the
                // first larger difference is reported, since a stale picture would differ in many
                // pixels.
                for (size_t i = 0; i < want->pixels.size(); ++i)
                    if (std::abs(int(want->pixels[i]) - int(have->pixels[i])) > 2) {
                        // Four bytes make a pixel: in a sheet 64 wide, byte 1030 belongs to pixel
                        // 257, which is x = 1, y = 4.
                        const size_t px = i / 4;
                        const int x = static_cast<int>(px % want->width), y = static_cast<int>(px / want->width);
                        r.errors.push_back({png.string(), "differs from the art at pixel (" + std::to_string(x) + ", " +
                                                              std::to_string(y) + "), tile " +
                                                              std::to_string(x / j->value("tilewidth", 1)) +
                                                              " (write it again: gloomvault --write-tileset " +
                                                              tsj.string() + ")"});
                        break;
                    }
            }
        }
    }

    // Every map, then what joins them.
    std::map<std::string, LevelFacts> levels;
    for (const fs::path& p : maps) {
        // The entry is created before the check, so a map that fails to load still counts as
        // present: the level table test below does not report it as missing as well.
        LevelFacts& f = levels[p.stem().string()];
        CheckLevel(p, names, f, r.errors, r.objects);
        ++r.maps;
    }
    for (const std::string& name : table)
        if (!levels.count(name))
            r.errors.push_back(
                {(content / "levels").string(), "the level \"" + name + "\" of the level table has no map"});
    // Runs after the loop over the maps because an exit can lead to a level checked later than its
    // own. A level number is first turned into a name of the table, and that name must also have a
    // map before its spawners can be looked up.
    for (const auto& [name, f] : levels)
        for (const LevelFacts::Exit& e : f.exits) {
            const std::string dest = LevelByNumber(table, e.level);
            if (dest.empty() || !levels.count(dest)) {
                r.errors.push_back(
                    {e.where, "leads to level " + std::to_string(e.level) + ", which is not a level of the game"});
                continue;
            }
            if (dest == name) r.errors.push_back({e.where, "leads into its own level"});
            if (!levels.at(dest).spawners.count(e.spawner))
                r.errors.push_back({e.where, "leads to spawner " + std::to_string(e.spawner) + " of " + dest +
                                                 ", which has no such spawner"});
        }

    // Tiled shows a class property with its members only when the project
    // defines its type: every type the maps use is in the project file.
    std::error_code projectEc;
    for (const auto& f : fs::directory_iterator(content / "levels", projectEc)) {
        if (f.path().extension() != ".tiled-project") continue;
        // Collected anew for each project file, so a type has to be defined in every project of
        // the folder. Without a project file nothing is compared.
        std::set<std::string> defined;
        if (Result<nlohmann::json> j = ReadJson(f.path()); !j) {
            r.errors.push_back(j.error());
            continue;
        } else {
            for (const auto& t : j->value("propertyTypes", nlohmann::json::array()))
                if (t.contains("name") && t["name"].is_string()) defined.insert(t["name"].get<std::string>());
        }
        for (const auto& [name, facts] : levels)
            for (const auto& [type, where] : facts.classTypes)
                if (!defined.count(type))
                    r.errors.push_back({where, "its class type \"" + type + "\" is not defined in the Tiled project " +
                                                   f.path().filename().string()});
    }

    // The game's totals: the main game's levels, and the bonus level has no
    // collectibles (nothing is saved there).
    std::set<int> pickupTypes;
    int pickupLevels = 0;
    const std::string bonus = table.empty() ? std::string() : table.back();
    for (const auto& [name, f] : levels) {
        // Maps outside the level table get the full check of their own content but do not count
        // towards the totals.
        if (std::find(table.begin(), table.end(), name) == table.end()) continue;  // a designer's test map
        if (name == bonus) {
            if (f.totals.dvds || f.totals.notes || f.totals.torches || f.totals.pickups)
                r.errors.push_back({name, "the bonus level holds collectibles, which nothing keeps"});
            continue;
        }
        r.totals.dvds += f.totals.dvds;
        r.totals.notes += f.totals.notes;
        r.totals.goldenNotes += f.totals.goldenNotes;
        r.totals.torches += f.totals.torches;
        r.totals.pickups += f.totals.pickups;
        // Adds 1 for a level with pickups and 0 otherwise, counting levels and not pickups.
        pickupLevels += f.totals.pickups > 0;
        pickupTypes.insert(f.pickupTypes.begin(), f.pickupTypes.end());
    }
    if (!table.empty()) {
        const std::string where = (content / "levels").string();
        // Reports a difference in either direction, so a surplus is an error just as a shortage
        // is.
        auto total = [&](const char* what, int have, int want) {
            if (have != want)
                r.errors.push_back({where, std::string("the game's levels hold ") + std::to_string(have) + " " + what +
                                               ", the game has " + std::to_string(want)});
        };
        total("DVDs", r.totals.dvds, kDvds);
        total("notes", r.totals.notes, kNotes);
        total("torches", r.totals.torches, kTorches);
        total("levels with a power-up pickup", pickupLevels, kPickupLevels);
        // The same number is wanted for kinds as for levels. As CheckLevel reports a second pickup
        // in a level, the two totals together require each of those levels to hold a different
        // kind.
        total("kinds of power-up pickup", static_cast<int>(pickupTypes.size()), kPickupLevels);
        if (r.totals.goldenNotes == 0) r.errors.push_back({where, "the game's levels hold no golden note"});
        // The DVD that unlocks the bonus mode is found before the main
        // game's last level (whose warp ends it).
        if (table.size() >= 2) {
            // Takes the second to last entry as the end of the main game. For a table A, B, C, D
            // with 3, 4, 2 and 0 DVDs, last is C and the bonus level is D, so before is 3 + 4 = 7,
            // and that must reach kBonusDvd.
            const std::string& last = table[table.size() - 2];
            int before = 0;
            for (const auto& [name, f] : levels)
                if (name != last && name != bonus && std::find(table.begin(), table.end(), name) != table.end())
                    before += f.totals.dvds;
            if (before < kBonusDvd)
                r.errors.push_back({where, "only " + std::to_string(before) + " DVDs lie before " + last +
                                               ": the bonus mode's DVD (the " + std::to_string(kBonusDvd) +
                                               "th) must be found before the main game's last level"});
        }
    }
    return r;
}

// The order of the setup matters: components before anything is built, the root before the layer
// table is read relative to it, and the art made current before Check asks for it. A failed setup
// step is noted and the check goes on, so follow-on errors may appear after it.
int CheckContentMain(const std::string& contentDir, std::ostream& out) {
    RegisterGameComponents();
    engine::Resources::SetRoot(contentDir);
    engine::Prefabs::ClearCache();  // prefabs read from another content folder before
    std::vector<Error> setup;
    if (auto e = engine::LoadLayerTable("layers.json"); !e) setup.push_back(e.error());
    engine::ArtLibrary art;
    art.MakeCurrent();
    if (auto e = art.LoadFolder(contentDir + "/art"); !e) setup.push_back(e.error());
    Report r = Check(contentDir);
    // Setup errors go to the front because they can be the cause of those that follow.
    r.errors.insert(r.errors.begin(), setup.begin(), setup.end());
    for (const Error& e : r.errors) out << "error: " << e.ToString() << "\n";
    out << "content " << contentDir << ": " << r.maps << " maps, " << r.scenes << " scenes, " << r.objects
        << " map objects; " << r.totals.dvds << " DVDs, " << r.totals.notes << " notes, " << r.totals.goldenNotes
        << " golden notes, " << r.totals.torches << " torches, " << r.totals.pickups << " power-up pickups; "
        << r.errors.size() << " error(s)\n";
    // Suits a process exit code: 0 without errors, 1 with at least one.
    return r.errors.empty() ? 0 : 1;
}

// Needs only the art library, because painting reads the tileset by its direct path and builds no
// objects. Here a failure to load the art ends the command before any picture is written.
int WriteTilesetMain(const std::string& contentDir, const std::string& tsjPath, std::ostream& out) {
    engine::ArtLibrary art;
    art.MakeCurrent();
    if (auto e = art.LoadFolder(contentDir + "/art"); !e) {
        out << "error: " << e.error().ToString() << "\n";
        return 1;
    }
    if (auto e = WriteTilesetImage(tsjPath); !e) {
        out << "error: " << e.error().ToString() << "\n";
        return 1;
    }
    out << "wrote the picture of " << tsjPath << "\n";
    return 0;
}

}  // namespace ContentCheck
