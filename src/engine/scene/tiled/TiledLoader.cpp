// The Tiled JSON reader: maps (.tmj), external JSON tilesets (.tsj) and JSON
// templates (.tj); and the shared loader context.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/scene/tiled/TiledDecode.hpp"
#include "engine/scene/tiled/TiledInternal.hpp"

namespace engine::tiled {

using nlohmann::json;

// ---- Small public helpers -------------------------------------------------------

const char* PropertyTypeName(PropertyType t) {
    // There is no default label, so a compiler can warn when an enumerator gains no name here. The
    // "?" after the switch is reached only by a value outside the enum.
    switch (t) {
        case PropertyType::String: return "string";
        case PropertyType::Int: return "int";
        case PropertyType::Float: return "float";
        case PropertyType::Bool: return "bool";
        case PropertyType::Color: return "color";
        case PropertyType::File: return "file";
        case PropertyType::Object: return "object";
        case PropertyType::Class: return "class";
    }
    return "?";
}

const char* ObjectShapeName(ObjectShape s) {
    switch (s) {
        case ObjectShape::Rectangle: return "rectangle";
        case ObjectShape::Ellipse: return "ellipse";
        case ObjectShape::Point: return "point";
        case ObjectShape::Polygon: return "polygon";
        case ObjectShape::Polyline: return "polyline";
        case ObjectShape::Tile: return "tile";
        case ObjectShape::Text: return "text";
    }
    return "?";
}

// Linear search by exact, case-sensitive name. The pointer aims into items, so a later Set that
// appends may invalidate it.
const Property* Properties::Find(const std::string& name) const {
    for (const Property& p : items)
        if (p.name == name) return &p;
    return nullptr;
}

// A property of another type counts as absent: an Int named "speed" yields the fallback here, not
// its digits. File and Color values share stringValue with String.
std::string Properties::GetString(const std::string& name, const std::string& fallback) const {
    const Property* p = Find(name);
    if (!p) return fallback;
    if (p->type == PropertyType::String || p->type == PropertyType::File || p->type == PropertyType::Color)
        return p->stringValue;
    return fallback;
}

bool Properties::GetBool(const std::string& name, bool fallback) const {
    const Property* p = Find(name);
    if (!p) return fallback;
    if (p->type == PropertyType::Bool) return p->boolValue;
    // An Int stands in for a Bool, with 0 as false and anything else as true; other types give the
    // fallback.
    if (p->type == PropertyType::Int) return p->intValue != 0;
    return fallback;
}

double Properties::GetFloat(const std::string& name, double fallback) const {
    const Property* p = Find(name);
    if (!p) return fallback;
    if (p->type == PropertyType::Float) return p->floatValue;
    // Whole numbers are accepted because ParseMember stores a class member written as 2 as an Int,
    // even if it is meant as a fraction.
    if (p->type == PropertyType::Int) return static_cast<double>(p->intValue);
    return fallback;
}

int64_t Properties::GetInt(const std::string& name, int64_t fallback) const {
    const Property* p = Find(name);
    if (!p) return fallback;
    // An Object property keeps the id of the object it refers to in intValue, so it reads as an
    // integer. Floats are not rounded; they give the fallback.
    if (p->type == PropertyType::Int || p->type == PropertyType::Object) return p->intValue;
    return fallback;
}

// Replaces in place or appends, so names stay unique and a replaced property keeps its position.
// Both repeated names in one list and an object overriding its template rely on this: the last
// value set wins.
void Properties::Set(const Property& p) {
    for (Property& q : items)
        if (q.name == p.name) {
            q = p;
            return;
        }
    items.push_back(p);
}

// Binary search, valid only while tiles is sorted by id with no duplicates, which FinishTileset
// establishes. Null means the tile has no entry of its own, which is normal for a tile without
// class, properties or collision.
const TileInfo* Tileset::FindTile(int localId) const {
    auto it = std::lower_bound(tiles.begin(), tiles.end(), localId,
                               [](const TileInfo& t, int id) { return t.id < id; });
    return (it != tiles.end() && it->id == localId) ? &*it : nullptr;
}

// Expects a gid with its flip bits already removed, as TileRef::Decode returns it. The first match
// is the only one, since Read refuses maps whose tilesets overlap. Null when no tileset covers the
// gid.
const Tileset* TiledMap::TilesetFor(uint32_t gid) const {
    for (const Tileset& ts : tilesets)
        if (ts.ContainsGid(gid)) return &ts;
    return nullptr;
}

const TileInfo* TiledMap::TileFor(uint32_t gid) const {
    const Tileset* ts = TilesetFor(gid);
    // Subtracting firstGid turns the map-wide number into the tileset's own id: gid 53 in a
    // tileset starting at 49 is tile 4. Null covers both an unknown gid and a tile without an
    // entry.
    return ts ? ts->FindTile(static_cast<int>(gid - ts->firstGid)) : nullptr;
}

// Counts objects placed in object layers; collision shapes attached to tiles are not included.
int TiledMap::ObjectCount() const {
    int n = 0;
    for (const ObjectLayer& l : objectLayers) n += static_cast<int>(l.objects.size());
    return n;
}

namespace detail {

// Throws on every call, so callers go on as if the failed condition cannot hold. LoadMapFromText
// turns the exception into an error result.
void Fail(const std::string& file, const std::string& where, const std::string& what) {
    throw LoadError(Error{where, what}.Within(file));
}

std::string Context::ReadText(const std::filesystem::path& file, const std::string& fromFile,
                              const std::string& where) const {
    std::ifstream in(file, std::ios::binary);
    // The message is filed under the referring file and place, since that is where a wrong
    // reference has to be corrected.
    if (!in) Fail(fromFile, where, "cannot open \"" + file.string() + "\"");
    std::ostringstream ss;
    // An empty file gives an empty string, which IsXmlText sends to the JSON parser, where it is
    // reported as invalid.
    ss << in.rdbuf();
    return ss.str();
}

// Turns a reference into a normalized path based on the folder of the file that holds it:
// "../tiles/a.tsj" inside "maps/town.tmj" becomes "tiles/a.tsj". The result also serves as cache
// key and as tileset source, so differently spelled references to one file compare equal.
std::filesystem::path Context::Resolve(const std::string& fromFile, const std::string& source,
                                       const std::string& where) const {
    namespace fs = std::filesystem;
    if (source.empty()) Fail(fromFile, where, "empty file reference");
    fs::path src(source);
    // The root name test also catches drive-relative Windows paths such as "C:a.tsj", which
    // is_absolute does not report.
    if (src.is_absolute() || src.has_root_name())
        Fail(fromFile, where, "absolute path \"" + source + "\" refused (references must be relative)");
    // Normalizing has to come before the folder test below: only once inner ".." parts are folded
    // does a leading ".." in the relative path mean that the target lies outside.
    fs::path resolved = (fs::path(fromFile).parent_path() / src).lexically_normal();
    if (!options.contentRoot.empty()) {
        fs::path root = options.contentRoot.lexically_normal();
        fs::path rel = resolved.lexically_relative(root);
        // An empty result means no relative path exists between the two, for example when one is
        // absolute and the other is not. The root itself gives "." and passes.
        if (rel.empty() || *rel.begin() == "..")
            Fail(fromFile, where, "\"" + source + "\" lies outside the content folder");
    }
    return resolved;
}

namespace {
// Decides the format by content and not by file extension. Whitespace and the three bytes of a
// UTF-8 byte order mark are skipped, then the first other character settles it: '<' is XML,
// anything else is left to the JSON parser.
bool IsXmlText(const std::string& text) {
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\xEF' || c == '\xBB' || c == '\xBF') continue;
        return c == '<';
    }
    return false;
}
}  // namespace

// Parses each file at most once per Context. The reference stays valid as long as the Context,
// because the cache holds the tileset through a unique_ptr. The entry is shared, so a caller that
// needs a firstGid must set it on a copy, as ReadTileset does.
const Tileset& Context::ExternalTileset(const std::filesystem::path& file, const std::string& fromFile,
                                        const std::string& where) {
    std::string key = file.string();
    auto it = _tilesets.find(key);
    if (it != _tilesets.end()) return *it->second;
    std::string text = ReadText(file, fromFile, where);
    auto ts = std::make_unique<Tileset>(IsXmlText(text) ? ParseTilesetXml(text, key, *this)
                                                        : ParseTilesetJson(text, key, *this));
    // The source is filled in only for external tilesets. MapGidForTemplate compares it with a
    // template's tileset path to recognize the same file.
    ts->source = key;
    // Stored only after parsing succeeded; a failure throws first and leaves no entry behind.
    return *_tilesets.emplace(key, std::move(ts)).first->second;
}

// Same caching as ExternalTileset. The stored object keeps the template's own gid numbering, so
// one entry can serve every object that uses the template; ReadObject copies and renumbers it.
const TemplateData& Context::Template(const std::filesystem::path& file, const std::string& fromFile,
                                      const std::string& where) {
    std::string key = file.string();
    auto it = _templates.find(key);
    if (it != _templates.end()) return *it->second;
    std::string text = ReadText(file, fromFile, where);
    auto t = std::make_unique<TemplateData>(IsXmlText(text) ? ParseTemplateXml(text, key, *this)
                                                            : ParseTemplateJson(text, key, *this));
    t->object.templatePath = key;
    return *_templates.emplace(key, std::move(t)).first->second;
}

// Checks a tileset after its fields are read and puts it into the form that lookups need: tiles
// sorted by id, ids unique and not negative, tileCount covering the largest id.
void FinishTileset(Tileset& ts, const std::string& file, const std::string& where) {
    if (ts.tileWidth <= 0 || ts.tileHeight <= 0) Fail(file, where, "tile size must be positive");
    if (ts.tileCount < 0) Fail(file, where, "negative tilecount");
    // The sort must come first: the duplicate test looks only at neighbours, and the largest id is
    // taken from the back.
    std::sort(ts.tiles.begin(), ts.tiles.end(), [](const TileInfo& a, const TileInfo& b) { return a.id < b.id; });
    for (size_t i = 0; i < ts.tiles.size(); ++i) {
        if (ts.tiles[i].id < 0) Fail(file, where, "tile with negative id " + std::to_string(ts.tiles[i].id));
        if (i > 0 && ts.tiles[i].id == ts.tiles[i - 1].id)
            Fail(file, where, "tile " + std::to_string(ts.tiles[i].id) + " is listed twice");
    }
    // Image-collection tilesets may leave gaps in their ids.
    if (!ts.tiles.empty()) ts.tileCount = std::max(ts.tileCount, ts.tiles.back().id + 1);
}

// ---- JSON field access ------------------------------------------------------------

namespace {

// The place an error is reported at. It holds the file name by reference, so a Where must not
// outlive the string it was built from.
struct Where {
    const std::string& file;
    std::string where;
    // The qualified name is needed, since inside the struct a plain Fail would find this member
    // and recurse.
    [[noreturn]] void Fail(const std::string& what) const { detail::Fail(file, where, what); }
};

const char* JsonKind(const json& v) { return v.type_name(); }

// Without a fallback the key is required. A fallback applies only when the key is absent; a
// present value of the wrong type, null included, is refused.
int64_t GetInt(const json& j, const char* key, const Where& w, std::optional<int64_t> fallback = std::nullopt) {
    auto it = j.find(key);
    if (it == j.end()) {
        if (fallback) return *fallback;
        w.Fail(std::string("missing \"") + key + "\"");
    }
    // Whole numbers in 64 bits only: a larger one (4294967336, 1e300) is
    // refused, never wrapped or cast out of range.
    if (it->is_number_unsigned()) {
        if (it->get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(it->get<uint64_t>());
        w.Fail(std::string("\"") + key + "\" is out of range: " + it->dump());
    }
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_float()) {
        double d = it->get<double>();
        // The upper bound is exclusive because 2^63 itself does not fit an int64_t, while -2^63
        // does. Written as a negation, the test would also refuse NaN.
        if (!(d >= -0x1p63 && d < 0x1p63)) w.Fail(std::string("\"") + key + "\" is out of range: " + it->dump());
        // A float without a fraction is accepted, so 32.0 reads as 32. 32.5 falls through to the
        // error below.
        if (d == std::trunc(d)) return static_cast<int64_t>(d);
    }
    w.Fail(std::string("\"") + key + "\" must be an integer, not " + JsonKind(*it));
}

/// An integer that must fit an int (sizes, ids): a larger one is refused
/// rather than truncated.
int GetInt32(const json& j, const char* key, const Where& w, std::optional<int64_t> fallback = std::nullopt) {
    int64_t v = GetInt(j, key, w, fallback);
    if (v < INT32_MIN || v > INT32_MAX) w.Fail(std::string("\"") + key + "\" is out of range: " + std::to_string(v));
    return static_cast<int>(v);
}

// A missing key gives the fallback, which lets ApplyObjectJson pass the current field value and so
// keep what a template set.
double GetNumber(const json& j, const char* key, const Where& w, double fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) w.Fail(std::string("\"") + key + "\" must be a number, not " + JsonKind(*it));
    return it->get<double>();
}

bool GetBool(const json& j, const char* key, const Where& w, bool fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_boolean()) w.Fail(std::string("\"") + key + "\" must be true or false, not " + JsonKind(*it));
    return it->get<bool>();
}

// By default a missing key gives an empty string. Passing std::nullopt makes the key required.
std::string GetString(const json& j, const char* key, const Where& w, std::optional<std::string> fallback = "") {
    auto it = j.find(key);
    if (it == j.end()) {
        if (fallback) return *fallback;
        w.Fail(std::string("missing \"") + key + "\"");
    }
    if (!it->is_string()) w.Fail(std::string("\"") + key + "\" must be a string, not " + JsonKind(*it));
    return it->get<std::string>();
}

const json& GetArray(const json& j, const char* key, const Where& w) {
    // A missing array reads as an empty one. The shared static exists because the function returns
    // a reference, which needs something that outlives the call.
    static const json kEmpty = json::array();
    auto it = j.find(key);
    if (it == j.end()) return kEmpty;
    if (!it->is_array()) w.Fail(std::string("\"") + key + "\" must be an array, not " + JsonKind(*it));
    return *it;
}

/// Tiled writes the class as "type" (1.8, 1.10 and later) or "class" (1.9).
std::string GetClass(const json& j, const Where& w) {
    // An empty "class" also falls through to "type". Layers must not use this function, since
    // their "type" names the kind of layer.
    std::string c = GetString(j, "class", w);
    if (c.empty()) c = GetString(j, "type", w);
    return c;
}

Property ParseMember(const std::string& name, const json& v, const Where& w);

Property ParseProperty(const json& p, const Where& w) {
    if (!p.is_object()) w.Fail("a property must be an object");
    Property out;
    // The name is read first, under the outer place, so that every later error can say which
    // property it concerns.
    out.name = GetString(p, "name", w, std::nullopt);
    Where pw{w.file, w.where + (w.where.empty() ? "" : ", ") + "property \"" + out.name + "\""};
    std::string type = GetString(p, "type", pw, "string");
    out.propertyType = GetString(p, "propertytype", pw);
    auto vit = p.find("value");
    if (vit == p.end()) pw.Fail("missing \"value\"");
    const json& v = *vit;
    // Each branch calls this before get<>, so a mismatch is reported with the property's name.
    // Otherwise the JSON library would throw its own error without a place.
    auto want = [&](bool okType, const char* what) {
        if (!okType) pw.Fail(std::string("value must be ") + what + " for a " + type + " property, not " + JsonKind(v));
    };
    if (type == "string" || type == "file" || type == "color") {
        want(v.is_string(), "a string");
        out.type = type == "string" ? PropertyType::String : type == "file" ? PropertyType::File : PropertyType::Color;
        out.stringValue = v.get<std::string>();
    } else if (type == "int" || type == "object") {
        want(v.is_number_integer() || v.is_number_unsigned(), "an integer");
        out.type = type == "int" ? PropertyType::Int : PropertyType::Object;
        out.intValue = v.get<int64_t>();
    } else if (type == "float") {
        want(v.is_number(), "a number");
        out.type = PropertyType::Float;
        out.floatValue = v.get<double>();
    } else if (type == "bool") {
        want(v.is_boolean(), "true or false");
        out.type = PropertyType::Bool;
        out.boolValue = v.get<bool>();
    } else if (type == "class") {
        want(v.is_object(), "an object");
        out.type = PropertyType::Class;
        // The place passed down stays that of the outermost class property, so an error in a
        // nested member names that property and the member itself.
        for (auto it = v.begin(); it != v.end(); ++it) out.members.push_back(ParseMember(it.key(), it.value(), pw));
    } else {
        pw.Fail("unknown property type \"" + type + "\"");
    }
    return out;
}

/// Members of a class property carry no type in the map (it lives in the
/// project file): take it from the JSON value.
Property ParseMember(const std::string& name, const json& v, const Where& w) {
    // The value alone decides the type: a colour or file path becomes a String, and 2 becomes an
    // Int where 2.5 becomes a Float. Nested objects recurse into classes; arrays and null are
    // refused.
    Property m;
    m.name = name;
    if (v.is_boolean()) {
        m.type = PropertyType::Bool;
        m.boolValue = v.get<bool>();
    } else if (v.is_number_integer() || v.is_number_unsigned()) {
        m.type = PropertyType::Int;
        m.intValue = v.get<int64_t>();
    } else if (v.is_number_float()) {
        m.type = PropertyType::Float;
        m.floatValue = v.get<double>();
    } else if (v.is_string()) {
        m.type = PropertyType::String;
        m.stringValue = v.get<std::string>();
    } else if (v.is_object()) {
        m.type = PropertyType::Class;
        for (auto it = v.begin(); it != v.end(); ++it) m.members.push_back(ParseMember(it.key(), it.value(), w));
    } else {
        w.Fail("class member \"" + name + "\" has an unsupported value (" + JsonKind(v) + ")");
    }
    return m;
}

Properties ParseProperties(const json& j, const Where& w) {
    Properties props;
    // Set and not push_back, so a name listed twice ends up once, with the later value.
    for (const json& p : GetArray(j, "properties", w)) props.Set(ParseProperty(p, w));
    return props;
}

std::vector<PixelPoint> ParsePoints(const json& arr, const char* key, const Where& w) {
    if (!arr.is_array()) w.Fail(std::string("\"") + key + "\" must be an array of points");
    std::vector<PixelPoint> pts;
    for (const json& p : arr) {
        if (!p.is_object()) w.Fail(std::string("\"") + key + "\" must hold {x, y} points");
        // A missing coordinate counts as 0. The range is not checked here; ObjectGeometryFault
        // does that once the object is complete.
        pts.push_back({static_cast<float>(GetNumber(p, "x", w, 0)), static_cast<float>(GetNumber(p, "y", w, 0))});
    }
    // Two points are enough for a polyline; the polygon branch of ApplyObjectJson asks for a
    // third.
    if (pts.size() < 2) w.Fail(std::string("\"") + key + "\" needs at least 2 points");
    return pts;
}

// Builds a place such as: layer "Units", object 12 "door". It must accept any JSON value, because
// callers use it before they check that the value is an object; find then reports nothing and the
// text stays "object".
std::string ObjectWhere(const std::string& prefix, const json& o) {
    std::string s = prefix.empty() ? "" : prefix + ", ";
    s += "object";
    auto id = o.find("id");
    if (id != o.end() && id->is_number_integer()) s += " " + std::to_string(id->get<int64_t>());
    auto name = o.find("name");
    if (name != o.end() && name->is_string() && !name->get<std::string>().empty())
        s += " \"" + name->get<std::string>() + "\"";
    return s;
}

}  // namespace

// Returns a description of the first field that is not finite or exceeds kMaxObjectPixels in
// magnitude, or an empty string when the geometry is acceptable. Reporting is left to the caller,
// which knows the place.
std::string ObjectGeometryFault(const MapObject& o) {
    // The finite test is needed for NaN, for which the size comparison is false.
    auto bad = [](double v) { return !std::isfinite(v) || std::fabs(v) > kMaxObjectPixels; };
    auto text = [](const char* what, double v) {
        char n[32];
        std::snprintf(n, sizeof n, "%g", v);
        return std::string("\"") + what + "\" is out of range: " + n;
    };
    const std::pair<const char*, float> fields[] = {
        {"x", o.x}, {"y", o.y}, {"width", o.width}, {"height", o.height}, {"rotation", o.rotation}};
    for (const auto& [name, v] : fields)
        if (bad(v)) return text(name, v);
    for (size_t i = 0; i < o.points.size(); ++i) {
        if (bad(o.points[i].x)) return "point " + std::to_string(i) + ": " + text("x", o.points[i].x);
        if (bad(o.points[i].y)) return "point " + std::to_string(i) + ": " + text("y", o.points[i].y);
    }
    return {};
}

namespace {

/// Reads the fields present in `o` over `obj` (which holds a template's
/// values, or defaults).
void ApplyObjectJson(const json& o, MapObject& obj, const Where& w) {
    // Each getter below receives the current value as its fallback, so a key missing from the JSON
    // leaves the field alone. That is how an object overrides only parts of its template.
    if (!o.is_object()) w.Fail("an object must be a JSON object");
    obj.id = GetInt32(o, "id", w, obj.id);
    obj.name = GetString(o, "name", w, obj.name);
    // Guarded because GetClass returns an empty string when both keys are missing, which would
    // erase the class inherited from the template.
    if (o.contains("class") || o.contains("type")) obj.className = GetClass(o, w);
    obj.x = static_cast<float>(GetNumber(o, "x", w, obj.x));
    obj.y = static_cast<float>(GetNumber(o, "y", w, obj.y));
    obj.width = static_cast<float>(GetNumber(o, "width", w, obj.width));
    obj.height = static_cast<float>(GetNumber(o, "height", w, obj.height));
    obj.rotation = static_cast<float>(GetNumber(o, "rotation", w, obj.rotation));
    obj.visible = GetBool(o, "visible", w, obj.visible);
    if (obj.width < 0 || obj.height < 0) w.Fail("negative size");
    if (o.contains("gid")) {
        // Read as 64 bits because the flip flags sit in the top bits of a gid: a horizontally
        // flipped tile is above 2^31 and GetInt32 would refuse it. The flags stay in obj.gid.
        int64_t g = GetInt(o, "gid", w);
        if (g < 0 || g > 0xFFFFFFFFll) w.Fail("gid out of range");
        obj.gid = static_cast<uint32_t>(g);
        obj.shape = ObjectShape::Tile;
    }
    // From here on the last shape key present wins, and one that is absent or false leaves the
    // shape as it was, so an object without shape keys keeps its template's shape.
    if (GetBool(o, "ellipse", w, false)) obj.shape = ObjectShape::Ellipse;
    if (GetBool(o, "point", w, false)) obj.shape = ObjectShape::Point;
    if (o.contains("polygon")) {
        obj.points = ParsePoints(o["polygon"], "polygon", w);
        if (obj.points.size() < 3) w.Fail("a polygon needs at least 3 points");
        obj.shape = ObjectShape::Polygon;
    }
    if (o.contains("polyline")) {
        obj.points = ParsePoints(o["polyline"], "polyline", w);
        obj.shape = ObjectShape::Polyline;
    }
    if (o.contains("text")) {
        const json& t = o["text"];
        if (!t.is_object()) w.Fail("\"text\" must be an object");
        obj.text = GetString(t, "text", w);
        obj.shape = ObjectShape::Text;
    }
    // Checked after merging, so values inherited from a template are covered as well as the
    // object's own.
    if (std::string fault = ObjectGeometryFault(obj); !fault.empty()) w.Fail(fault);
    // Merged by name: a template with hp 10 and team "red" and an object with hp 5 give hp 5 and
    // team "red".
    Properties own = ParseProperties(o, w);
    for (const Property& p : own.items) obj.properties.Set(p);
}

}  // namespace

// ---- Tilesets and templates in JSON ---------------------------------------------------

namespace {
// Shared by external tileset files and tilesets embedded in a map. It leaves firstGid and source
// alone, because those belong to the map entry or the cache and not to the tileset's own data.
void ParseTilesetBody(const json& j, Tileset& ts, const std::string& file, const std::string& where) {
    Where w{file, where};
    ts.name = GetString(j, "name", w);
    ts.tileWidth = GetInt32(j, "tilewidth", w);
    ts.tileHeight = GetInt32(j, "tileheight", w);
    // A missing count starts at 0 and is raised by FinishTileset when tiles are listed.
    ts.tileCount = GetInt32(j, "tilecount", w, 0);
    ts.columns = GetInt32(j, "columns", w, 0);
    ts.image = GetString(j, "image", w);
    ts.properties = ParseProperties(j, w);
    for (const json& t : GetArray(j, "tiles", w)) {
        if (!t.is_object()) w.Fail("a tile must be an object");
        TileInfo info;
        // The id is required and read before the narrower place is built, since that place quotes
        // it.
        info.id = GetInt32(t, "id", w);
        Where tw{file, where + ", tile " + std::to_string(info.id)};
        info.className = GetClass(t, tw);
        info.properties = ParseProperties(t, tw);
        if (auto og = t.find("objectgroup"); og != t.end()) {
            if (!og->is_object()) tw.Fail("\"objectgroup\" must be an object");
            for (const json& o : GetArray(*og, "objects", tw)) {
                MapObject obj;
                // Collision shapes go straight to ApplyObjectJson: no template is looked up and a
                // gid is not matched against tilesets, which are known only to a map.
                ApplyObjectJson(o, obj, Where{file, ObjectWhere(tw.where + ", collision", o)});
                info.collision.push_back(std::move(obj));
            }
        }
        ts.tiles.push_back(std::move(info));
    }
    FinishTileset(ts, file, where);
}
}  // namespace

Tileset ParseTilesetJson(const std::string& text, const std::string& file, Context&) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {  // a syntax error, or a number too large for a double
        Fail(file, "", std::string("not valid JSON (") + e.what() + ")");
    }
    if (!j.is_object()) Fail(file, "", "a tileset file must hold a JSON object");
    Tileset ts;
    ParseTilesetBody(j, ts, file, "tileset");
    return ts;
}

// Reads the object and the path of the tileset that its gid counts in. The tileset itself is not
// loaded here; MapGidForTemplate does that if the map lacks it.
TemplateData ParseTemplateJson(const std::string& text, const std::string& file, Context& ctx) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {  // a syntax error, or a number too large for a double
        Fail(file, "", std::string("not valid JSON (") + e.what() + ")");
    }
    if (!j.is_object() || !j.contains("object")) Fail(file, "", "a template must hold an \"object\"");
    TemplateData t;
    Where w{file, "template"};
    if (auto ts = j.find("tileset"); ts != j.end()) {
        if (!ts->is_object()) w.Fail("\"tileset\" must be an object");
        t.tilesetFirstGid = static_cast<uint32_t>(GetInt(*ts, "firstgid", w));
        // Resolved against the template's own folder, not the map's, so the stored path can be
        // compared directly with Tileset::source.
        t.tilesetSource = ctx.Resolve(file, GetString(*ts, "source", w, std::nullopt), "template tileset").string();
    }
    ApplyObjectJson(j["object"], t.object, Where{file, ObjectWhere("template", j["object"])});
    // Without a tileset the gid would have no numbering to be converted from.
    if (t.object.shape == ObjectShape::Tile && t.tilesetSource.empty())
        w.Fail("a tile object template needs a tileset");
    return t;
}

// ---- The map ----------------------------------------------------------------------

namespace {

// Reads one map. Read moves the finished map out and the layer counter is not reset, so each map
// needs a reader of its own.
class MapReader {
public:
    MapReader(Context& ctx, const std::string& file) : _ctx(ctx), _file(file) {}

    TiledMap Read(const std::string& text) {
        json j;
        try {
            j = json::parse(text);
        } catch (const json::exception& e) {  // a syntax error, or a number too large for a double
            Fail(_file, "", std::string("not valid JSON (") + e.what() + ")");
        }
        if (!j.is_object()) Fail(_file, "", "a map must be a JSON object");
        Where w{_file, ""};
        // A missing "type" is accepted as a map; a wrong one is refused early, before missing map
        // fields could give a less helpful message.
        std::string type = GetString(j, "type", w, "map");
        if (type != "map") w.Fail("\"type\" is \"" + type + "\", expected \"map\" (is this a tileset or template?)");
        std::string orientation = GetString(j, "orientation", w, "orthogonal");
        if (orientation != "orthogonal")
            w.Fail("orientation \"" + orientation + "\" is not supported (only orthogonal maps)");
        if (GetBool(j, "infinite", w, false))
            w.Fail("infinite maps are not supported (switch off \"Infinite\" in the map properties)");
        _map.path = _file;
        _map.tiledVersion = GetString(j, "tiledversion", w);
        _map.width = GetInt32(j, "width", w);
        _map.height = GetInt32(j, "height", w);
        _map.tileWidth = GetInt32(j, "tilewidth", w);
        _map.tileHeight = GetInt32(j, "tileheight", w);
        if (_map.width <= 0 || _map.height <= 0) w.Fail("map size must be positive");
        if (_map.tileWidth <= 0 || _map.tileHeight <= 0) w.Fail("tile size must be positive");
        // The product is taken in 64 bits, since 100000 x 100000 is 10^10 and would overflow an
        // int. Because every tile layer must match the map size, this limit also bounds the memory
        // for each layer.
        if (static_cast<int64_t>(_map.width) * _map.height > _ctx.options.maxCells)
            w.Fail("map of " + std::to_string(_map.width) + "x" + std::to_string(_map.height) + " tiles is too large");
        _map.parallaxOriginX = static_cast<float>(GetNumber(j, "parallaxoriginx", w, 0.0));
        _map.parallaxOriginY = static_cast<float>(GetNumber(j, "parallaxoriginy", w, 0.0));
        if (!std::isfinite(_map.parallaxOriginX) || !std::isfinite(_map.parallaxOriginY) ||
            std::abs(_map.parallaxOriginX) > 1e7f || std::abs(_map.parallaxOriginY) > 1e7f)
            w.Fail("the parallax origin must be a finite number of pixels within ten million");
        _map.properties = ParseProperties(j, w);
        // A map-level custom property, 100 when absent. An Int works as well as a Float; a
        // property of another type is ignored and leaves 100.
        _map.pixelsPerUnit = static_cast<float>(_map.properties.GetFloat("pixelsPerUnit", 100.0));
        if (!(_map.pixelsPerUnit > 0.f)) w.Fail("property \"pixelsPerUnit\" must be positive");

        // Tilesets must be complete before any layer is read, because tile cells and tile objects
        // are checked against them.
        for (const json& ts : GetArray(j, "tilesets", w)) ReadTileset(ts);
        // Sorted so that comparing neighbours is enough to prove that no two tilesets overlap.
        std::sort(_map.tilesets.begin(), _map.tilesets.end(),
                  [](const Tileset& a, const Tileset& b) { return a.firstGid < b.firstGid; });
        for (size_t i = 1; i < _map.tilesets.size(); ++i) {
            const Tileset& prev = _map.tilesets[i - 1];
            // A tileset with firstgid 1 and 48 tiles covers gids 1 to 48, so the next may start at
            // 49 (1 + 48 is not greater than 49) but not at 48.
            if (prev.firstGid + static_cast<uint32_t>(prev.tileCount) > _map.tilesets[i].firstGid)
                Fail(_file, "tileset \"" + _map.tilesets[i].name + "\"",
                     "firstgid " + std::to_string(_map.tilesets[i].firstGid) + " overlaps tileset \"" + prev.name + "\"");
        }
        if (!j.contains("layers")) w.Fail("missing \"layers\"");
        ReadLayers(GetArray(j, "layers", w), LayerCommon{});
        // The move has to be written out: returning a member would otherwise copy the whole map.
        return std::move(_map);
    }

private:
    void ReadTileset(const json& t) {
        Where w{_file, "tileset"};
        if (!t.is_object()) w.Fail("a tileset entry must be an object");
        int64_t first = GetInt(t, "firstgid", w);
        // Zero is refused because gid 0 marks an empty cell. The upper limit keeps tile numbers
        // out of the bits that hold the flip and rotation flags.
        if (first <= 0 || first >= static_cast<int64_t>(kRotateHex120)) w.Fail("firstgid out of range");
        Tileset ts;
        if (t.contains("source")) {
            std::string src = GetString(t, "source", w, std::nullopt);
            std::string where = "tileset \"" + src + "\"";
            // This assignment copies the cached tileset, so the firstGid set below belongs to this
            // map entry and leaves the cache untouched.
            ts = _ctx.ExternalTileset(_ctx.Resolve(_file, src, where), _file, where);
        } else {
            ParseTilesetBody(t, ts, _file, "tileset \"" + GetString(t, "name", w) + "\"");
        }
        ts.firstGid = static_cast<uint32_t>(first);
        _map.tilesets.push_back(std::move(ts));
    }

    /// `outer` holds what enclosing groups pass on: path, visibility,
    /// opacity, offsets and parallax factors.
    void ReadLayers(const json& layers, const LayerCommon& outer) {
        // Walks the tree depth first and flattens it: groups are not stored, and what they pass on
        // is folded into the layers inside them.
        const std::string& prefix = outer.path;
        for (const json& l : layers) {
            Where w{_file, "layer"};
            if (!l.is_object()) w.Fail("a layer must be an object");
            LayerCommon c;
            c.id = GetInt32(l, "id", w, 0);
            c.name = GetString(l, "name", w);
            // The path joins the names of enclosing groups, as in "World/Ground", and identifies
            // the layer in errors from here on.
            c.path = prefix.empty() ? c.name : prefix + "/" + c.name;
            w.where = "layer \"" + c.path + "\"";
            std::string type = GetString(l, "type", w, std::nullopt);
            // Only "class" is read, as "type" already holds the kind of layer.
            c.className = GetString(l, "class", w);
            // A hidden group hides everything in it. Opacity and parallax multiply and offsets
            // add: a layer of opacity 0.5 in a group of 0.5 ends at 0.25, and offsets of 16 and 8
            // give 24.
            c.visible = outer.visible && GetBool(l, "visible", w, true);
            c.opacity = outer.opacity * static_cast<float>(GetNumber(l, "opacity", w, 1.0));
            c.offsetX = outer.offsetX + static_cast<float>(GetNumber(l, "offsetx", w, 0.0));
            c.offsetY = outer.offsetY + static_cast<float>(GetNumber(l, "offsety", w, 0.0));
            const double px = GetNumber(l, "parallaxx", w, 1.0), py = GetNumber(l, "parallaxy", w, 1.0);
            // The limit applies to the factor written on this layer, before it is multiplied by
            // the groups' factors.
            if (!std::isfinite(px) || !std::isfinite(py) || std::abs(px) > 100.0 || std::abs(py) > 100.0)
                w.Fail("parallax factors must be finite numbers within 100");
            c.parallaxX = outer.parallaxX * static_cast<float>(px);
            c.parallaxY = outer.parallaxY * static_cast<float>(py);
            c.properties = ParseProperties(l, w);
            if (type == "group") {
                ReadLayers(GetArray(l, "layers", w), c);
                continue;
            }
            // Numbers run across all kinds of layer in file order, so tile and object layers kept
            // in separate lists can still be ordered against each other. Groups take no number but
            // image layers do: tile, image, object gives 0 and 2 for the stored ones.
            c.order = _order++;
            if (type == "tilelayer") {
                TileLayer tl;
                static_cast<LayerCommon&>(tl) = c;
                ReadTileData(l, tl, w);
                _map.tileLayers.push_back(std::move(tl));
            } else if (type == "objectgroup") {
                ObjectLayer ol;
                static_cast<LayerCommon&>(ol) = c;
                for (const json& o : GetArray(l, "objects", w)) ol.objects.push_back(ReadObject(o, w.where));
                _map.objectLayers.push_back(std::move(ol));
            } else if (type == "imagelayer") {
                // Backdrops only: nothing of ours reads them.
            } else {
                w.Fail("unknown layer type \"" + type + "\"");
            }
        }
    }

    void ReadTileData(const json& l, TileLayer& tl, const Where& w) {
        if (l.contains("chunks")) w.Fail("chunked layer data (infinite maps) is not supported");
        tl.width = GetInt32(l, "width", w);
        tl.height = GetInt32(l, "height", w);
        // Later code indexes cells by the map's size, so a layer of any other size is refused.
        if (tl.width != _map.width || tl.height != _map.height)
            w.Fail("layer is " + std::to_string(tl.width) + "x" + std::to_string(tl.height) + ", the map " +
                   std::to_string(_map.width) + "x" + std::to_string(_map.height));
        size_t cells = static_cast<size_t>(tl.width) * tl.height;
        // Plain arrays are commonly written without an "encoding", hence the default. The
        // compression matters only for Base64.
        std::string encoding = GetString(l, "encoding", w, "csv");
        std::string compression = GetString(l, "compression", w);
        auto dit = l.find("data");
        if (dit == l.end()) w.Fail("missing \"data\"");
        if (encoding == "csv") {
            if (!dit->is_array()) w.Fail("\"data\" must be an array of tile ids for CSV encoding");
            // Compared before the resize, so the indexing below stays within the array.
            if (dit->size() != cells)
                w.Fail("data holds " + std::to_string(dit->size()) + " tiles, expected " + std::to_string(cells));
            tl.data.resize(cells);
            for (size_t i = 0; i < cells; ++i) {
                const json& v = (*dit)[i];
                if (!v.is_number_unsigned() && !(v.is_number_integer() && v.get<int64_t>() >= 0))
                    w.Fail("tile id at index " + std::to_string(i) + " is not a non-negative integer");
                uint64_t g = v.get<uint64_t>();
                if (g > 0xFFFFFFFFull) w.Fail("tile id at index " + std::to_string(i) + " is out of range");
                tl.data[i] = static_cast<uint32_t>(g);
            }
        } else if (encoding == "base64") {
            if (!dit->is_string()) w.Fail("\"data\" must be a string for Base64 encoding");
            Result<std::vector<uint8_t>> raw = DecodeBase64(dit->get_ref<const std::string&>());
            if (!raw) w.Fail(raw.error().ToString());
            // Four bytes are expected for each cell, so a 10x10 layer needs 400. The check loop
            // below reads one gid per cell and depends on that length.
            Result<std::vector<uint8_t>> bytes = Decompress(*raw, compression, cells * 4);
            if (!bytes) w.Fail(bytes.error().ToString());
            tl.data = GidsFromBytes(*bytes);
        } else {
            w.Fail("unknown encoding \"" + encoding + "\" (expected csv or base64)");
        }
        for (size_t i = 0; i < cells; ++i) {
            // Decoding is only for the check: the stored value keeps its flip flags, and 0 is an
            // empty cell. In a layer 10 wide, index 23 is reported as cell (3, 2).
            TileRef r = TileRef::Decode(tl.data[i]);
            if (r.gid != 0 && !_map.TilesetFor(r.gid))
                w.Fail("tile id " + std::to_string(r.gid) + " at cell (" + std::to_string(i % tl.width) + ", " +
                       std::to_string(i / tl.width) + ") belongs to no tileset");
        }
    }

    MapObject ReadObject(const json& o, const std::string& layerWhere) {
        // Built before the type check below so that even a malformed entry is reported with its
        // layer.
        Where w{_file, ObjectWhere(layerWhere, o)};
        MapObject obj;
        if (!o.is_object()) w.Fail("an object must be a JSON object");
        if (o.contains("template")) {
            std::string src = GetString(o, "template", w, std::nullopt);
            const TemplateData& t = _ctx.Template(_ctx.Resolve(_file, src, w.where), _file, w.where);
            // A copy, since the cached template is shared by other objects.
            obj = t.object;
            // Done before the object's own fields are applied, because an object that brings its
            // own gid already uses the map's numbering and must not be converted.
            if (obj.shape == ObjectShape::Tile && !o.contains("gid")) obj.gid = MapGidForTemplate(t, w);
        }
        ApplyObjectJson(o, obj, w);
        if (obj.shape == ObjectShape::Tile) {
            TileRef r = TileRef::Decode(obj.gid);
            // Runs for template and plain objects alike, after merging, so a tile object in the
            // map always has a gid that some tileset covers.
            if (r.gid == 0 || !_map.TilesetFor(r.gid)) w.Fail("tile id " + std::to_string(r.gid) + " belongs to no tileset");
        }
        return obj;
    }

    /// A template's tile gid counts in the template's own tileset numbering;
    /// find (or add) that tileset in the map and renumber.
    uint32_t MapGidForTemplate(const TemplateData& t, const Where& w) {
        // With a template tileset starting at 1, gid 6 is local tile 5; if the map has that
        // tileset at 49, the result is 54 with the original flip flags put back.
        TileRef r = TileRef::Decode(t.object.gid);
        // Must precede the subtraction, which is unsigned and would wrap to a huge number.
        if (r.gid < t.tilesetFirstGid) w.Fail("template's tile id lies before its tileset's firstgid");
        uint32_t local = r.gid - t.tilesetFirstGid;
        const Tileset* target = nullptr;
        for (const Tileset& ts : _map.tilesets)
            if (ts.source == t.tilesetSource) target = &ts;
        if (!target) {
            // The template is named as the referring file, so a tileset that cannot be opened is
            // reported against the template and not the map.
            Tileset ts = _ctx.ExternalTileset(t.tilesetSource, t.object.templatePath, "template tileset");
            uint32_t next = 1;
            // The new tileset starts after the highest gid in use: one tileset at 1 with 48 tiles
            // puts it at 49. Existing gids keep their meaning and the list stays sorted. Later
            // objects find it by source, so it is added once.
            for (const Tileset& m : _map.tilesets) next = std::max(next, m.firstGid + static_cast<uint32_t>(m.tileCount));
            ts.firstGid = next;
            _map.tilesets.push_back(std::move(ts));
            // Taken after push_back, which may move the elements and invalidate earlier pointers.
            target = &_map.tilesets.back();
        }
        if (local >= static_cast<uint32_t>(target->tileCount)) w.Fail("template's tile id is outside its tileset");
        return (target->firstGid + local) | (t.object.gid & kFlipMask);
    }

    Context& _ctx;
    std::string _file;
    TiledMap _map;
    int _order = 0;
};

}  // namespace
}  // namespace detail

Result<TiledMap> LoadMapFromText(const std::string& json, const std::filesystem::path& virtualPath,
                                 const LoadOptions& options) {
    // The boundary where exceptions become results. The Context lives only for this call, so its
    // caches are not shared between loads, and the map keeps copies of what it took from them.
    try {
        detail::Context ctx(options);
        // The path need not exist on disk: it labels errors and gives the folder that relative
        // references start from.
        detail::MapReader reader(ctx, virtualPath.string());
        return reader.Read(json);
    } catch (const detail::LoadError& e) {
        // A LoadError already carries the file and place. Other exceptions, such as one from the
        // JSON library, can be tied only to the map file.
        return e.error;
    } catch (const std::exception& e) {
        return Error{virtualPath.string(), e.what()};
    }
}

Result<TiledMap> LoadMap(const std::filesystem::path& file, const LoadOptions& options) {
    // Binary mode keeps the bytes as they are, without newline translation on Windows.
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{file.string(), "cannot open the file"};
    std::ostringstream ss;
    ss << in.rdbuf();
    return LoadMapFromText(ss.str(), file, options);
}

}  // namespace engine::tiled
