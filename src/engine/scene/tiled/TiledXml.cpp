// The Tiled XML reader: external tilesets (.tsx, Tiled's default format for
// tilesets) and object templates (.tx).

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include <pugixml.hpp>

#include "engine/scene/tiled/TiledInternal.hpp"

namespace engine::tiled::detail {

namespace {

// Carries the place an error is reported at. `file` is a reference, so the string passed in must
// outlive every XWhere built on it. `where` grows as the reader descends, for example "tileset,
// tile 5, collision, object 3". Because Fail never returns, the readers below go straight on after
// a check without an error path of their own.
struct XWhere {
    const std::string& file;
    std::string where;
    [[noreturn]] void Fail(const std::string& what) const { detail::Fail(file, where, what); }
};

// Gives `fallback` only when the attribute is absent. One that is present must be a number to its
// last character: "12px" leaves `end` on the 'p' and fails, and an empty value fails because `end`
// never moves.
double AttrNumber(const pugi::xml_node& n, const char* name, const XWhere& w, double fallback) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) return fallback;
    const char* s = a.value();
    char* end = nullptr;
    double v = std::strtod(s, &end);
    if (end == s || *end != '\0') w.Fail(std::string("attribute \"") + name + "\" is not a number: \"" + s + "\"");
    return v;
}

// Passing std::nullopt as `fallback` makes the attribute required; any number makes it optional.
int64_t AttrInt(const pugi::xml_node& n, const char* name, const XWhere& w, std::optional<int64_t> fallback) {
    pugi::xml_attribute a = n.attribute(name);
    if (!a) {
        if (fallback) return *fallback;
        w.Fail(std::string("missing attribute \"") + name + "\"");
    }
    const char* s = a.value();
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so a leftover ERANGE from an earlier
    // call would refuse a good value.
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    if (end == s || *end != '\0') w.Fail(std::string("attribute \"") + name + "\" is not an integer: \"" + s + "\"");
    // Every integer attribute is read into an int: a larger one is refused
    // rather than truncated.
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        w.Fail(std::string("attribute \"") + name + "\" is out of range: \"" + s + "\"");
    // The range check above is what lets callers narrow this to int without losing bits.
    return v;
}

// Separate from AttrInt because flip flags sit in the top bits: tile 5 flipped horizontally is
// 0x80000005, or 2147483653, which is above INT32_MAX. Overflow needs no errno test, since
// strtoull then returns its maximum, which the 32-bit limit already refuses.
uint32_t AttrGid(const pugi::xml_node& n, const XWhere& w) {
    const char* s = n.attribute("gid").value();
    char* end = nullptr;
    unsigned long long v = std::strtoull(s, &end, 10);
    if (end == s || *end != '\0' || v > 0xFFFFFFFFull) w.Fail(std::string("bad gid \"") + s + "\"");
    return static_cast<uint32_t>(v);
}

/// "class" (Tiled 1.9) or "type" (1.8, 1.10 and later).
std::string AttrClass(const pugi::xml_node& n) {
    // pugixml gives "" for a missing attribute, so an absent and an empty class both lead on to
    // "type".
    std::string c = n.attribute("class").value();
    if (c.empty()) c = n.attribute("type").value();
    return c;
}

// Declared ahead because class properties nest: ReadProperty and ReadProperties call each other.
Properties ReadProperties(const pugi::xml_node& parent, const XWhere& w);

Property ReadProperty(const pugi::xml_node& p, const XWhere& w) {
    Property out;
    out.name = p.attribute("name").value();
    // Built before the name is checked, so that even a nameless property is reported with the
    // element it belongs to.
    XWhere pw{w.file, w.where + ", property \"" + out.name + "\""};
    if (out.name.empty()) pw.Fail("a property without a name");
    std::string type = p.attribute("type").value();
    if (type.empty()) type = "string";
    out.propertyType = p.attribute("propertytype").value();
    // The test is on the attribute's presence, not its content: value="" is an empty value and
    // does not fall through to the element's text.
    pugi::xml_attribute va = p.attribute("value");
    // Multi-line strings are written as the element's text instead.
    std::string value = va ? va.value() : p.text().get();
    // Allows the full 64-bit range, unlike AttrInt, because Property::intValue is an int64_t:
    // 3000000000 is kept. The empty string is tested by itself since it is the one input where
    // strtoll stops at the terminator without having read a digit.
    auto parseInt = [&](const std::string& s) {
        char* end = nullptr;
        errno = 0;
        long long v = std::strtoll(s.c_str(), &end, 10);
        if (s.empty() || *end != '\0') pw.Fail("value \"" + s + "\" is not an integer");
        if (errno == ERANGE) pw.Fail("value \"" + s + "\" is out of range");
        return static_cast<int64_t>(v);
    };
    if (type == "string" || type == "file" || type == "color") {
        out.type = type == "string" ? PropertyType::String : type == "file" ? PropertyType::File : PropertyType::Color;
        out.stringValue = value;
    } else if (type == "int" || type == "object") {
        out.type = type == "int" ? PropertyType::Int : PropertyType::Object;
        out.intValue = parseInt(value);
    } else if (type == "float") {
        char* end = nullptr;
        out.floatValue = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0') pw.Fail("value \"" + value + "\" is not a number");
        out.type = PropertyType::Float;
    } else if (type == "bool") {
        if (value != "true" && value != "false") pw.Fail("value \"" + value + "\" is not true or false");
        out.type = PropertyType::Bool;
        out.boolValue = value == "true";
    } else if (type == "class") {
        out.type = PropertyType::Class;
        // The members sit in a <properties> element inside this one. Passing `pw` makes an error
        // in a member name the whole chain of enclosing properties.
        out.members = ReadProperties(p, pw).items;
    } else {
        pw.Fail("unknown property type \"" + type + "\"");
    }
    return out;
}

// A parent without <properties> yields an empty list, as pugixml's null nodes have no children.
// Going through Set means a repeated name replaces the earlier value instead of adding a second
// entry.
Properties ReadProperties(const pugi::xml_node& parent, const XWhere& w) {
    Properties props;
    for (pugi::xml_node p : parent.child("properties").children("property")) props.Set(ReadProperty(p, w));
    return props;
}

// Splits on whitespace, then each piece at its first comma: "0,0 32,0 32,16" gives three points.
// "1,2,3" fails because the y part "2,3" stops at its comma, and "5," fails because y is empty.
std::vector<PixelPoint> ReadPoints(const char* text, const XWhere& w) {
    std::vector<PixelPoint> pts;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) {
        size_t comma = pair.find(',');
        if (comma == std::string::npos) w.Fail("bad point \"" + pair + "\"");
        char* e1 = nullptr;
        char* e2 = nullptr;
        std::string xs = pair.substr(0, comma), ys = pair.substr(comma + 1);
        float x = std::strtof(xs.c_str(), &e1);
        float y = std::strtof(ys.c_str(), &e2);
        if (xs.empty() || ys.empty() || *e1 != '\0' || *e2 != '\0') w.Fail("bad point \"" + pair + "\"");
        pts.push_back({x, y});
    }
    // Also catches a missing `points` attribute, which arrives as "" and yields no points.
    // Polygons are held to three by ReadObject.
    if (pts.size() < 2) w.Fail("a shape needs at least 2 points");
    return pts;
}

// Reads an object for both tile collision shapes and templates. The shape starts as Rectangle and
// is overridden by whatever marks another one; the checks run in sequence, so the last match
// decides.
MapObject ReadObject(const pugi::xml_node& o, const XWhere& w) {
    MapObject obj;
    obj.id = static_cast<int>(AttrInt(o, "id", w, 0));
    obj.name = o.attribute("name").value();
    obj.className = AttrClass(o);
    obj.x = static_cast<float>(AttrNumber(o, "x", w, 0));
    obj.y = static_cast<float>(AttrNumber(o, "y", w, 0));
    obj.width = static_cast<float>(AttrNumber(o, "width", w, 0));
    obj.height = static_cast<float>(AttrNumber(o, "height", w, 0));
    obj.rotation = static_cast<float>(AttrNumber(o, "rotation", w, 0));
    obj.visible = AttrInt(o, "visible", w, 1) != 0;
    if (obj.width < 0 || obj.height < 0) w.Fail("negative size");
    // The gid is kept as written, flip bits included. In a template it counts from the firstgid
    // that ParseTemplateXml returns beside the object.
    if (o.attribute("gid")) {
        obj.gid = AttrGid(o, w);
        obj.shape = ObjectShape::Tile;
    }
    if (o.child("ellipse")) obj.shape = ObjectShape::Ellipse;
    if (o.child("point")) obj.shape = ObjectShape::Point;
    if (pugi::xml_node poly = o.child("polygon")) {
        obj.points = ReadPoints(poly.attribute("points").value(), w);
        if (obj.points.size() < 3) w.Fail("a polygon needs at least 3 points");
        obj.shape = ObjectShape::Polygon;
    }
    if (pugi::xml_node line = o.child("polyline")) {
        obj.points = ReadPoints(line.attribute("points").value(), w);
        obj.shape = ObjectShape::Polyline;
    }
    if (pugi::xml_node text = o.child("text")) {
        obj.text = text.text().get();
        obj.shape = ObjectShape::Text;
    }
    // Must follow the shape, size and points above, since it judges the assembled object. An empty
    // string means no fault.
    if (std::string fault = ObjectGeometryFault(obj); !fault.empty()) w.Fail(fault);
    obj.properties = ReadProperties(o, w);
    return obj;
}

// Builds the location text for errors, such as: tileset, tile 5, collision, object 3 "Door". The
// id and name are left out when absent, so a bare template object is just "template, object".
std::string ObjectWhere(const std::string& prefix, const pugi::xml_node& o) {
    std::string s = prefix + ", object";
    if (o.attribute("id")) s += std::string(" ") + o.attribute("id").value();
    if (*o.attribute("name").value()) s += std::string(" \"") + o.attribute("name").value() + "\"";
    return s;
}

// load_buffer copies the text, so the document does not depend on `text` afterwards. Nodes are
// only handles into the document: callers must keep the returned value alive while they use any of
// them.
pugi::xml_document Parse(const std::string& text, const std::string& file) {
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size());
    if (!r) Fail(file, "", std::string("not valid XML (") + r.description() + " at offset " + std::to_string(r.offset) + ")");
    return doc;
}

}  // namespace

// Fills what the file itself states. `firstGid` and `source` keep their defaults, since they
// depend on who refers to the tileset. Tile size is required, while a missing tilecount or columns
// reads as 0.
Tileset ParseTilesetXml(const std::string& text, const std::string& file, Context&) {
    pugi::xml_document doc = Parse(text, file);
    pugi::xml_node root = doc.child("tileset");
    if (!root) Fail(file, "", "no <tileset> element");
    XWhere w{file, "tileset"};
    Tileset ts;
    ts.name = root.attribute("name").value();
    ts.tileWidth = static_cast<int>(AttrInt(root, "tilewidth", w, std::nullopt));
    ts.tileHeight = static_cast<int>(AttrInt(root, "tileheight", w, std::nullopt));
    ts.tileCount = static_cast<int>(AttrInt(root, "tilecount", w, 0));
    ts.columns = static_cast<int>(AttrInt(root, "columns", w, 0));
    // Stored as written, not resolved against `file`; stays empty when the tileset has no <image>
    // of its own.
    ts.image = root.child("image").attribute("source").value();
    ts.properties = ReadProperties(root, w);
    for (pugi::xml_node t : root.children("tile")) {
        TileInfo info;
        // Read with the tileset's location because the tile's own one, built next, needs this id.
        info.id = static_cast<int>(AttrInt(t, "id", w, std::nullopt));
        XWhere tw{file, "tileset, tile " + std::to_string(info.id)};
        info.className = AttrClass(t);
        info.properties = ReadProperties(t, tw);
        for (pugi::xml_node o : t.child("objectgroup").children("object"))
            info.collision.push_back(ReadObject(o, XWhere{file, ObjectWhere(tw.where + ", collision", o)}));
        ts.tiles.push_back(std::move(info));
    }
    FinishTileset(ts, file, "tileset");
    return ts;
}

// Returns the object together with the path and firstgid of its tileset, without loading that
// tileset.
TemplateData ParseTemplateXml(const std::string& text, const std::string& file, Context& ctx) {
    pugi::xml_document doc = Parse(text, file);
    pugi::xml_node root = doc.child("template");
    if (!root) Fail(file, "", "no <template> element");
    pugi::xml_node o = root.child("object");
    if (!o) Fail(file, "template", "no <object> element");
    TemplateData t;
    if (pugi::xml_node ts = root.child("tileset")) {
        XWhere w{file, "template tileset"};
        t.tilesetFirstGid = static_cast<uint32_t>(AttrInt(ts, "firstgid", w, std::nullopt));
        std::string src = ts.attribute("source").value();
        t.tilesetSource = ctx.Resolve(file, src, "template tileset").string();
    }
    t.object = ReadObject(o, XWhere{file, ObjectWhere("template", o)});
    // A tile gid means nothing without the tileset it counts from: gid 3 with firstgid 1 is local
    // tile 2.
    if (t.object.shape == ObjectShape::Tile && t.tilesetSource.empty())
        Fail(file, "template", "a tile object template needs a tileset");
    return t;
}

}  // namespace engine::tiled::detail
