// The only translation unit of the save library that includes nlohmann/json.

#include "world/saveload/SaveDataJson.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace Hob::SaveLoadSystem {
namespace {

using nlohmann::json;

json FloatToJson(float v) {
    // JSON has no number for these, and they must be gone before the integer cast below, which is
    // undefined for NaN and infinity.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // The shortest decimal that reads back to this float, then as the double
    // with that decimal value, so that 0.1f is written as 0.1.
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    double d = 0;
    std::from_chars(buf, res.ptr, d);
    // Whole values become JSON integers, so 3.0f is written as 3. The bound of 9.0e15 lies below
    // 2^53 (about 9.007e15), where a double still holds each integer exactly and the cast cannot
    // overflow. Negative zero stays a double because an integer would lose its sign.
    if (d == std::trunc(d) && std::fabs(d) < 9.0e15 && !(d == 0 && std::signbit(d)))
        return static_cast<std::int64_t>(d);
    return d;
}

// Keeps an absent list apart from an empty one: none gives null, an empty vector gives [], and
// Ids() reads both back as they were.
json IdsToJson(const SaveIdArray& a) {
    if (!a) return nullptr;
    return json(*a);
}

json StringToJson(const std::optional<std::string>& s) { return s ? json(*s) : json(nullptr); }

// A braced list whose elements are all pairs starting with a string becomes a JSON object, not an
// array. The keys must match the ones Vector2() demands.
json Vector2ToJson(const SerializableV2& v) { return {{"x", FloatToJson(v.x)}, {"y", FloatToJson(v.y)}}; }

json CameraToJson(const CameraStateData& c) {
    return {{"haltX", c.haltX},
            {"haltY", c.haltY},
            {"fixedXPos", FloatToJson(c.fixedXPos)},
            {"fixedYPos", FloatToJson(c.fixedYPos)}};
}

// PerLevel() refuses missing and unknown keys alike, so a new member needs an assignment here plus
// an entry in its key list and a read there, or the output no longer loads. The order of
// assignments does not show, since json objects sort their keys.
json PerLevelToJson(const PerLevelSaveData& r) {
    json j = json::object();
    j["litTorches"] = IdsToJson(r.litTorches);
    j["playerPosition"] = Vector2ToJson(r.playerPosition);
    j["beatenSeqDoorIds"] = IdsToJson(r.beatenSeqDoorIds);
    j["beatenLockedDoorIds"] = IdsToJson(r.beatenLockedDoorIds);
    j["beatenZombieIds"] = IdsToJson(r.beatenZombieIds);
    j["notesRead"] = IdsToJson(r.notesRead);
    j["goldenNotesRead"] = IdsToJson(r.goldenNotesRead);
    j["collectiblesCollected"] = IdsToJson(r.collectiblesCollected);
    j["autosavesUsed"] = IdsToJson(r.autosavesUsed);
    j["brokenSolidTiles"] = IdsToJson(r.brokenSolidTiles);
    j["activeJumpBubbles"] = IdsToJson(r.activeJumpBubbles);
    j["beatenAutoFireballs"] = IdsToJson(r.beatenAutoFireballs);
    j["activeFireballTilesId"] = IdsToJson(r.activeFireballTilesId);
    if (r.activeFireballTilesData) {
        // Starting from an explicit array makes an empty list come out as []; a default json with
        // nothing pushed would be null, which PerLevel() reads as none.
        json a = json::array();
        for (const auto& f : *r.activeFireballTilesData) a.push_back({{"id", f.id}, {"time", FloatToJson(f.time)}});
        j["activeFireballTilesData"] = std::move(a);
    } else {
        j["activeFireballTilesData"] = nullptr;
    }
    if (r.activeZombiesPos) {
        json a = json::array();
        for (const auto& z : *r.activeZombiesPos) a.push_back({{"id", z.id}, {"position", Vector2ToJson(z.position)}});
        j["activeZombiesPos"] = std::move(a);
    } else {
        j["activeZombiesPos"] = nullptr;
    }
    j["uncommitedDeadZombieIds"] = IdsToJson(r.uncommitedDeadZombieIds);
    j["currCameraState"] = CameraToJson(r.currCameraState);
    const auto& q = r.lastQuickRespawner;
    j["lastQuickRespawner"] = {{"cameraState", CameraToJson(q.cameraState)},
                               {"currentRespawnPos", Vector2ToJson(q.currentRespawnPos)},
                               {"playerFacingDirection", FloatToJson(q.playerFacingDirection)},
                               {"levelName", StringToJson(q.levelName)},
                               {"lastDestSpawner", q.lastDestSpawner}};
    return j;
}

// ---- reading ----------------------------------------------------------------

struct JsonError {
    // Thrown by Bad() to leave the nested readers from any depth; SaveDataFromJson() catches it
    // and returns the error inside.
    engine::Error error;
};

/// The member at `path` is wrong. The root object has the empty path and is
/// printed as ": what", as savetool has always printed it.
[[noreturn]] void Bad(const std::string& path, const std::string& what) {
    throw JsonError{path.empty() ? engine::Error{"", ": " + what} : engine::Error{path, what}};
}

/// An object with exactly the given keys.
const json& Object(const json& j, const std::string& path, std::initializer_list<const char*> keys) {
    if (!j.is_object()) Bad(path, "expected an object");
    // Callers index with operator[] on a const json, which is undefined for an absent key, so this
    // test must come before those reads.
    for (const char* k : keys)
        if (!j.contains(k)) Bad(path, std::string("missing member '") + k + "'");
    // Extra keys are reported instead of ignored. Missing keys come first: with "xx" in place of
    // "x", the error is about the missing "x".
    for (const auto& [k, v] : j.items()) {
        bool known = false;
        for (const char* want : keys) known = known || k == want;
        if (!known) Bad(path, "unknown member '" + k + "'");
    }
    return j;
}

// Extends an error path by a key, without a leading dot at the root: "playTime" under the empty
// path stays "playTime", while "id" under "activeZombiesPos[2]" gives "activeZombiesPos[2].id".
std::string Sub(const std::string& path, const char* key) { return path.empty() ? key : path + "." + key; }

// Reads a whole number in lo..hi, both ends included. A number written as 3.0 is held as floating
// point and refused. hi must not be negative, because it is cast to unsigned below.
std::int64_t Integer(const json& j, const std::string& path, std::int64_t lo, std::int64_t hi, const char* what) {
    if (!j.is_number_integer()) Bad(path, std::string("expected ") + what);
    // Parsed non-negative numbers are held as uint64, and one above the int64 range would wrap in
    // the signed read: 18446744073709551615 would turn into -1 and pass as an Int32. Negative
    // numbers skip this test and meet the lower bound below.
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(hi))
        Bad(path, std::string("expected ") + what);
    std::int64_t v = j.get<std::int64_t>();
    if (v < lo || v > hi) Bad(path, std::string("expected ") + what + ", got " + std::to_string(v));
    return v;
}

std::int32_t Int32(const json& j, const std::string& path) {
    return static_cast<std::int32_t>(Integer(j, path, std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max(), "a 32-bit integer"));
}

std::uint16_t UInt16(const json& j, const std::string& path) {
    return static_cast<std::uint16_t>(Integer(j, path, 0, 65535, "an integer from 0 to 65535"));
}

bool Bool(const json& j, const std::string& path) {
    if (!j.is_boolean()) Bad(path, "expected true or false");
    return j.get<bool>();
}

// Inverse of FloatToJson(): accepts the three strings, and both integer and floating numbers,
// since whole floats are written as integers.
float Float(const json& j, const std::string& path) {
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
        if (s == "Infinity") return std::numeric_limits<float>::infinity();
        if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
        Bad(path, "expected a number (or \"NaN\", \"Infinity\", \"-Infinity\")");
    }
    if (!j.is_number()) Bad(path, "expected a number");
    double d = j.get<double>();
    // A double too large for a float, such as 1e39, turns into infinity here and is refused by the
    // next test, so an infinite result comes only from the strings above. Values too small, such
    // as 1e-60, round to zero and are accepted.
    float f = static_cast<float>(d);
    if (!std::isfinite(f)) Bad(path, "the number is out of the range of a 32-bit float");
    return f;
}

std::optional<std::string> String(const json& j, const std::string& path) {
    if (j.is_null()) return std::nullopt;
    if (!j.is_string()) Bad(path, "expected a string or null");
    return j.get<std::string>();
}

// Order and duplicates are kept as they stand in the list; the first element that is not a 32-bit
// integer ends the whole read with its index in the path.
SaveIdArray Ids(const json& j, const std::string& path) {
    if (j.is_null()) return std::nullopt;
    if (!j.is_array()) Bad(path, "expected a list of integers or null");
    std::vector<std::int32_t> out;
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) out.push_back(Int32(j[i], path + "[" + std::to_string(i) + "]"));
    return out;
}

SerializableV2 Vector2(const json& j, const std::string& path) {
    Object(j, path, {"x", "y"});
    // Values go into the struct by position, so this order must follow the member declarations. x
    // is read first, so its error is the one reported when both are wrong.
    return {Float(j["x"], Sub(path, "x")), Float(j["y"], Sub(path, "y"))};
}

CameraStateData Camera(const json& j, const std::string& path) {
    Object(j, path, {"haltX", "haltY", "fixedXPos", "fixedYPos"});
    // Positional as well: swapping the two bools or the two floats, here or in the struct, would
    // still compile and exchange the axes.
    return {Bool(j["haltX"], Sub(path, "haltX")), Bool(j["haltY"], Sub(path, "haltY")),
            Float(j["fixedXPos"], Sub(path, "fixedXPos")), Float(j["fixedYPos"], Sub(path, "fixedYPos"))};
}

PerLevelSaveData PerLevel(const json& j, const std::string& path) {
    Object(j, path,
           {"litTorches", "playerPosition", "beatenSeqDoorIds", "beatenLockedDoorIds", "beatenZombieIds", "notesRead",
            "goldenNotesRead", "collectiblesCollected", "autosavesUsed", "brokenSolidTiles", "activeJumpBubbles",
            "beatenAutoFireballs", "activeFireballTilesId", "activeFireballTilesData", "activeZombiesPos",
            "uncommitedDeadZombieIds", "currCameraState", "lastQuickRespawner"});
    PerLevelSaveData r;
    // One key serves both the lookup and the error path, so the two cannot drift apart.
    auto ids = [&](const char* k) { return Ids(j[k], Sub(path, k)); };
    r.litTorches = ids("litTorches");
    r.playerPosition = Vector2(j["playerPosition"], Sub(path, "playerPosition"));
    r.beatenSeqDoorIds = ids("beatenSeqDoorIds");
    r.beatenLockedDoorIds = ids("beatenLockedDoorIds");
    r.beatenZombieIds = ids("beatenZombieIds");
    r.notesRead = ids("notesRead");
    r.goldenNotesRead = ids("goldenNotesRead");
    r.collectiblesCollected = ids("collectiblesCollected");
    r.autosavesUsed = ids("autosavesUsed");
    r.brokenSolidTiles = ids("brokenSolidTiles");
    r.activeJumpBubbles = ids("activeJumpBubbles");
    r.beatenAutoFireballs = ids("beatenAutoFireballs");
    r.activeFireballTilesId = ids("activeFireballTilesId");
    r.uncommitedDeadZombieIds = ids("uncommitedDeadZombieIds");
    {
        const json& a = j["activeFireballTilesData"];
        const std::string p = Sub(path, "activeFireballTilesData");
        if (!a.is_null()) {
            if (!a.is_array()) Bad(p, "expected a list or null");
            // Creating the vector before the loop keeps [] as a present, empty list rather than
            // none.
            r.activeFireballTilesData.emplace();
            for (std::size_t i = 0; i < a.size(); ++i) {
                const std::string ep = p + "[" + std::to_string(i) + "]";
                Object(a[i], ep, {"id", "time"});
                r.activeFireballTilesData->push_back(
                    {Int32(a[i]["id"], Sub(ep, "id")), Float(a[i]["time"], Sub(ep, "time"))});
            }
        }
    }
    {
        const json& a = j["activeZombiesPos"];
        const std::string p = Sub(path, "activeZombiesPos");
        if (!a.is_null()) {
            if (!a.is_array()) Bad(p, "expected a list or null");
            r.activeZombiesPos.emplace();
            for (std::size_t i = 0; i < a.size(); ++i) {
                const std::string ep = p + "[" + std::to_string(i) + "]";
                Object(a[i], ep, {"id", "position"});
                r.activeZombiesPos->push_back(
                    {Int32(a[i]["id"], Sub(ep, "id")), Vector2(a[i]["position"], Sub(ep, "position"))});
            }
        }
    }
    r.currCameraState = Camera(j["currCameraState"], Sub(path, "currCameraState"));
    const json& q = j["lastQuickRespawner"];
    const std::string qp = Sub(path, "lastQuickRespawner");
    // Nested objects need their own check, since the key test on the level record does not look
    // inside its members.
    Object(q, qp, {"cameraState", "currentRespawnPos", "playerFacingDirection", "levelName", "lastDestSpawner"});
    r.lastQuickRespawner.cameraState = Camera(q["cameraState"], Sub(qp, "cameraState"));
    r.lastQuickRespawner.currentRespawnPos = Vector2(q["currentRespawnPos"], Sub(qp, "currentRespawnPos"));
    r.lastQuickRespawner.playerFacingDirection = Float(q["playerFacingDirection"], Sub(qp, "playerFacingDirection"));
    r.lastQuickRespawner.levelName = String(q["levelName"], Sub(qp, "levelName"));
    r.lastQuickRespawner.lastDestSpawner = Int32(q["lastDestSpawner"], Sub(qp, "lastDestSpawner"));
    return r;
}

}  // namespace

// Builds the whole tree in memory, then prints it. The replacement handler keeps dump() from
// throwing on text that is not valid UTF-8; such bytes do not survive a read back.
std::string SaveDataToJson(const SaveData& d, int indent) {
    json j = json::object();
    if (d.perLevelSaveDataDictionary) {
        // Level names become keys as they are. A dictionary with no levels gives {}, distinct from
        // null for an absent one.
        json levels = json::object();
        for (const auto& [name, r] : *d.perLevelSaveDataDictionary) levels[name] = PerLevelToJson(r);
        j["perLevelSaveDataDictionary"] = std::move(levels);
    } else {
        j["perLevelSaveDataDictionary"] = nullptr;
    }
    j["deathCount"] = d.deathCount;
    j["torchesLit"] = d.torchesLit;
    j["playTime"] = FloatToJson(d.playTime);
    j["currLevel"] = StringToJson(d.currLevel);
    j["powerUpLevel"] = d.powerUpLevel;
    j["collectibleCount"] = d.collectibleCount;
    j["notesShown"] = d.notesShown;
    j["logoShown"] = d.logoShown;
    j["currentMusicTheme"] = StringToJson(d.currentMusicTheme);
    // Strings the reader produced are valid UTF-8; anything else is shown with replacement characters.
    return j.dump(indent, ' ', false, json::error_handler_t::replace);
}

// Parsing and checking are separate stages, so a syntax error is told apart from a wrong member.
// The record is returned only when every member has been read; the first error discards it.
engine::Result<SaveData> SaveDataFromJson(std::string_view text) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {  // a syntax error, or a number too large for a double
        return engine::Error{"", std::string("not valid JSON: ") + e.what()};
    }
    try {
        Object(j, "",
               {"perLevelSaveDataDictionary", "deathCount", "torchesLit", "playTime", "currLevel", "powerUpLevel",
                "collectibleCount", "notesShown", "logoShown", "currentMusicTheme"});
        SaveData d;
        const json& dict = j["perLevelSaveDataDictionary"];
        if (!dict.is_null()) {
            if (!dict.is_object()) Bad("perLevelSaveDataDictionary", "expected an object or null");
            d.perLevelSaveDataDictionary.emplace();
            for (const auto& [name, r] : dict.items())
                d.perLevelSaveDataDictionary->emplace(name, PerLevel(r, "perLevelSaveDataDictionary." + name));
        }
        d.deathCount = Int32(j["deathCount"], "deathCount");
        d.torchesLit = UInt16(j["torchesLit"], "torchesLit");
        d.playTime = Float(j["playTime"], "playTime");
        d.currLevel = String(j["currLevel"], "currLevel");
        d.powerUpLevel = Int32(j["powerUpLevel"], "powerUpLevel");
        d.collectibleCount = UInt16(j["collectibleCount"], "collectibleCount");
        d.notesShown = UInt16(j["notesShown"], "notesShown");
        d.logoShown = Bool(j["logoShown"], "logoShown");
        d.currentMusicTheme = String(j["currentMusicTheme"], "currentMusicTheme");
        return d;
    } catch (const JsonError& e) {
        return e.error;
    } catch (const json::exception& e) {
        // Catches what json itself throws while members are read; such errors carry no member
        // path.
        return engine::Error{"", e.what()};
    }
}

}  // namespace Hob::SaveLoadSystem
