/*
 * Turns JSON art definitions and PNG files into sprites and animator controllers that can be
 * looked up by name. Each load runs in three steps over one staging object: Parse checks the text
 * and collects definitions, Resolve replaces names by pointers and indexes, and Commit moves the
 * result into the library. Parse and Resolve only read the library, so a load that fails in either
 * leaves it as it was. Inside these steps errors travel as a private exception and leave as a
 * Result. The static Find functions go through one global pointer to the current library, which
 * the constructor, MakeCurrent and the destructor maintain.
 */
#include "engine/render/ArtLibrary.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

namespace engine {

namespace {
ArtLibrary* gCurrent = nullptr;
using json = nlohmann::json;

// The -1 for a non-hex character lets ParseArtColor store and test a digit in one expression.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/// Reads width and height from a PNG's IHDR chunk.
bool ReadPngSize(const std::string& path, int& w, int& h) {
    std::ifstream in(path, std::ios::binary);
    // 24 bytes reach just to the end of the height: 8 of signature, 4 of chunk length, 4 of chunk
    // type, then 4 each for width and height. A shorter file fails the read.
    unsigned char b[24];
    if (!in.read(reinterpret_cast<char*>(b), 24)) return false;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(b, sig, 8) != 0 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    // PNG stores integers with the high byte first, so bytes 0, 0, 1, 0 give 1 << 8 = 256.
    // Building the value by shifts keeps it independent of the machine's byte order.
    w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
    h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
    // The upper bound rejects absurd sizes from a damaged header before they become a sprite's
    // dimensions.
    return w > 0 && h > 0 && w <= 8192 && h <= 8192;
}

/// Thrown inside the parser only; turned into a Result at the edge.
struct ArtError {
    Error error;
};
}  // namespace

// Accepts three names or '#' with 3, 4, 6 or 8 hex digits; without alpha digits the colour is
// opaque. On failure out is left untouched, since it is assigned only on the paths that return
// true.
bool ParseArtColor(std::string_view t, Color& out) {
    if (t == "white") return out = Color::White(), true;
    if (t == "black") return out = Color::Black(), true;
    if (t == "clear") return out = Color::Clear(), true;
    if (t.empty() || t[0] != '#') return false;
    t.remove_prefix(1);
    int v[8];
    // The index test has to come first: it stops a ninth digit from being written past the end of
    // v.
    for (size_t i = 0; i < t.size(); ++i)
        if (i >= 8 || (v[i] = HexDigit(t[i])) < 0) return false;
    // Two digits make one channel: "80" is 8 * 16 + 0 = 128, and 128 / 255 is about 0.5.
    auto byte = [&](int i) { return (v[i] * 16 + v[i + 1]) / 255.f; };
    // One digit stands for itself doubled, because d * 17 equals d * 16 + d: "8" reads as "88",
    // which is 136, and "f" as 255. So "#f80" and "#ff8800" give the same colour.
    auto nib = [&](int i) { return (v[i] * 17) / 255.f; };
    switch (t.size()) {
        case 3: out = {nib(0), nib(1), nib(2), 1.f}; return true;
        case 4: out = {nib(0), nib(1), nib(2), nib(3)}; return true;
        case 6: out = {byte(0), byte(2), byte(4), 1.f}; return true;
        case 8: out = {byte(0), byte(2), byte(4), byte(6)}; return true;
        default: return false;
    }
}

// The index returned is what conditions store as their param, so the order of parameters must not
// change once conditions have been parsed.
int AnimatorController::FindParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}
// Resolve stores this index as a state's next, so reordering the states afterwards would send
// transitions to the wrong one.
int AnimatorController::FindState(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}
const AnimatorController* AnimatorController::Find(std::string_view name) {
    return gCurrent ? gCurrent->FindController(name) : nullptr;
}
const Sprite* Sprite::Find(std::string_view name) { return gCurrent ? gCurrent->FindSprite(name) : nullptr; }

// ---- Staging -----------------------------------------------------------------

struct ArtLibrary::Staged {
    struct PendingSprite {
        // Held by pointer so that the sprite's address survives growth of the vector and the move
        // into the library; animation frames and the name map keep that address.
        std::unique_ptr<Sprite> sprite;
        // Kept so that Resolve, which runs after all texts are parsed, can still name the source
        // of an error.
        std::string file;
        std::string base;  ///< resolved after every file is read
        // resolving is set while the sprite is on the current base chain, which exposes loops;
        // resolved means its fields are final.
        bool resolving = false, resolved = false;
    };
    struct PendingController {
        std::unique_ptr<AnimatorController> controller;
        std::string file;
        // Runs parallel to controller->states: entry i belongs to state i. Names are kept because
        // a frame may be a sprite from a file not read yet.
        std::vector<std::vector<std::string>> frameNames;  ///< per state
        std::vector<std::string> nextNames;                ///< per state, empty: none
    };
    std::unordered_map<std::string, Color> palette;
    std::unordered_map<std::string, std::vector<ArtShape>> parts;
    std::vector<PendingSprite> sprites;
    // Maps a name to a position in sprites. Positions stay valid as the vector grows, where
    // pointers to its elements would not.
    std::unordered_map<std::string, size_t> spriteIndex;
    std::vector<PendingController> controllers;
    std::vector<std::string> sortingLayers;
    std::unordered_map<std::string, std::string> images;  ///< sprite name -> png path
};

// The first library becomes current by itself; later ones have to call MakeCurrent.
ArtLibrary::ArtLibrary() {
    if (!gCurrent) gCurrent = this;
}
ArtLibrary::~ArtLibrary() {
    // Hands the role back to the library that was displaced by MakeCurrent. _previous is a plain
    // pointer, so that library must still be alive here.
    if (gCurrent == this) gCurrent = _previous;
}
ArtLibrary* ArtLibrary::Current() { return gCurrent; }
void ArtLibrary::MakeCurrent() {
    // Without this return a second call would make the library its own _previous, and the
    // destructor would then restore a pointer to the object being destroyed.
    if (gCurrent == this) return;
    _previous = gCurrent;
    gCurrent = this;
}

const Sprite* ArtLibrary::FindSprite(std::string_view name) const {
    auto it = _byName.find(std::string(name));
    return it == _byName.end() ? nullptr : it->second;
}
const AnimatorController* ArtLibrary::FindController(std::string_view name) const {
    auto it = _controllersByName.find(name);
    return it == _controllersByName.end() ? nullptr : it->second;
}

// Never fails: an unknown layer is appended and gets the next index. With three layers known, a
// new name returns 3, and returns 3 again on the next call.
int ArtLibrary::SortingLayerIndex(std::string_view layer) {
    for (size_t i = 0; i < _sortingLayers.size(); ++i)
        if (_sortingLayers[i] == layer) return static_cast<int>(i);
    _sortingLayers.emplace_back(layer);
    return static_cast<int>(_sortingLayers.size() - 1);
}

// Adds a sprite from code, bypassing the staging. Returns nullptr and changes nothing when the
// name is taken or when a side or the pixels per unit is not positive. The library owns the sprite
// that is returned.
const Sprite* ArtLibrary::AddSprite(const std::string& name, int width, int height, float ppu, Vec2 pivot,
                                    std::vector<ArtShape> shapes) {
    if (_byName.count(name) || width <= 0 || height <= 0 || ppu <= 0.f) return nullptr;
    auto s = std::make_unique<Sprite>();
    s->_name = name;
    // The id is the sprite's position in _sprites, so it must be read before the push_back below.
    // Commit numbers its sprites the same way.
    s->_id = static_cast<uint32_t>(_sprites.size());
    s->_width = width;
    s->_height = height;
    s->_ppu = ppu;
    s->_pivot = pivot;
    s->_shapes = std::move(shapes);
    _byName[name] = s.get();
    _sprites.push_back(std::move(s));
    return _sprites.back().get();
}

// ---- Parsing -------------------------------------------------------------------

namespace {

// Says where in the input the parser stands, for error messages. It refers to the file name
// without copying it, so that string must outlive the Ctx.
struct Ctx {
    const std::string& file;
    std::string item;  ///< "sprite 'x'" etc.
    // Always throws, and callers rely on it: many use an iterator or an array element right after
    // the check that calls Fail, with no return in between.
    [[noreturn]] void Fail(const std::string& what) const {
        throw ArtError{Error{item, what}.Within(file)};
    }
};

float Num(const Ctx& c, const json& j, const char* what) {
    if (!j.is_number()) c.Fail(std::string(what) + " must be a number");
    return j.get<float>();
}

// Demands exactly n elements, so callers may index the result up to n - 1 without a check of their
// own.
std::vector<float> Nums(const Ctx& c, const json& j, const char* what, size_t n) {
    if (!j.is_array() || j.size() != n)
        c.Fail(std::string(what) + " must be an array of " + std::to_string(n) + " numbers");
    std::vector<float> v;
    for (const auto& e : j) v.push_back(Num(c, e, what));
    return v;
}

Color ColorOf(const Ctx& c, const json& j, const std::unordered_map<std::string, Color>& palette,
              const char* what) {
    if (!j.is_string()) c.Fail(std::string(what) + " must be a colour string");
    std::string s = j.get<std::string>();
    // A leading '$' means a palette entry: "$skin" looks up "skin". Anything else goes to
    // ParseArtColor.
    if (!s.empty() && s[0] == '$') {
        auto it = palette.find(s.substr(1));
        if (it == palette.end()) c.Fail("unknown palette colour '" + s + "'");
        return it->second;
    }
    Color col;
    if (!ParseArtColor(s, col)) c.Fail(std::string(what) + " '" + s + "' is not a colour");
    return col;
}

// Appends to out, in array order. A "part" entry is replaced on the spot by copies of that part's
// shapes, so stored shapes never refer to a part and later steps need no knowledge of them.
void ParseShapes(const Ctx& c, const json& arr, const std::unordered_map<std::string, Color>& palette,
                 const std::unordered_map<std::string, std::vector<ArtShape>>& parts,
                 std::vector<ArtShape>& out) {
    if (!arr.is_array()) c.Fail("\"shapes\" must be an array");
    for (size_t i = 0; i < arr.size(); ++i) {
        const json& s = arr[i];
        // The position goes into the message because shapes have no name: the third one reads
        // "sprite 'x' shape 2".
        Ctx sc{c.file, c.item + " shape " + std::to_string(i)};
        if (!s.is_object()) sc.Fail("must be an object");
        // Looked at before the other kinds: an entry with "part" takes only "offset" into account,
        // and its colours come from the part.
        if (s.contains("part")) {
            if (!s["part"].is_string()) sc.Fail("\"part\" must be a name");
            auto it = parts.find(s["part"].get<std::string>());
            if (it == parts.end()) sc.Fail("unknown part '" + s["part"].get<std::string>() + "'");
            Vec2 off{};
            if (s.contains("offset")) {
                auto o = Nums(sc, s["offset"], "\"offset\"", 2);
                off = {o[0], o[1]};
            }
            // Iterates by value on purpose: the offset is applied to a copy, so the same part can
            // be placed again elsewhere from its original position.
            for (ArtShape sh : it->second) {
                if (sh.kind == ArtShape::Kind::Polygon || sh.kind == ArtShape::Kind::Line) {
                    for (auto& p : sh.points) p += off;
                } else {
                    // For the remaining kinds the second pair is an extent, not a position, so
                    // only the first one moves. A circle [10, 10, 4] with offset [2, 0] becomes
                    // points (12, 10) and (4, 4).
                    sh.points[0] += off;
                }
                out.push_back(std::move(sh));
            }
            continue;
        }
        ArtShape sh;
        if (s.contains("rect")) {
            auto v = Nums(sc, s["rect"], "\"rect\"", 4);
            sh.kind = ArtShape::Kind::Rect;
            sh.points = {{v[0], v[1]}, {v[2], v[3]}};
        } else if (s.contains("roundrect")) {
            auto v = Nums(sc, s["roundrect"], "\"roundrect\"", 5);
            sh.kind = ArtShape::Kind::RoundRect;
            sh.points = {{v[0], v[1]}, {v[2], v[3]}};
            sh.radius = v[4];
        } else if (s.contains("circle")) {
            auto v = Nums(sc, s["circle"], "\"circle\"", 3);
            sh.kind = ArtShape::Kind::Ellipse;
            // A circle is stored as an ellipse with equal radii, so there is no separate kind to
            // handle.
            sh.points = {{v[0], v[1]}, {v[2], v[2]}};
        } else if (s.contains("ellipse")) {
            auto v = Nums(sc, s["ellipse"], "\"ellipse\"", 4);
            sh.kind = ArtShape::Kind::Ellipse;
            sh.points = {{v[0], v[1]}, {v[2], v[3]}};
        } else if (s.contains("polygon") || s.contains("line")) {
            bool poly = s.contains("polygon");
            // The two notations differ: a polygon is a list of [x, y] pairs, a line is a flat list
            // of numbers.
            const json& pts = poly ? s["polygon"] : s["line"];
            sh.kind = poly ? ArtShape::Kind::Polygon : ArtShape::Kind::Line;
            if (poly) {
                if (!pts.is_array() || pts.size() < 3) sc.Fail("\"polygon\" needs at least 3 points [x, y]");
                for (const auto& p : pts) {
                    auto v = Nums(sc, p, "a polygon point", 2);
                    sh.points.push_back({v[0], v[1]});
                }
            } else {
                // The count must be even, as the loop below reads two numbers at a time: [0, 0, 8,
                // 0, 8, 8] gives the three points (0, 0), (8, 0) and (8, 8).
                if (!pts.is_array() || pts.size() < 4 || pts.size() % 2)
                    sc.Fail("\"line\" needs x0, y0, x1, y1 (more pairs for a polyline)");
                for (size_t k = 0; k < pts.size(); k += 2)
                    sh.points.push_back({Num(sc, pts[k], "\"line\""), Num(sc, pts[k + 1], "\"line\"")});
            }
        } else {
            sc.Fail("needs one of rect, roundrect, circle, ellipse, polygon, line, part");
        }
        if (s.contains("fill")) {
            sh.hasFill = true;
            sh.fill = ColorOf(sc, s["fill"], palette, "\"fill\"");
        }
        if (s.contains("stroke")) {
            sh.hasStroke = true;
            sh.stroke = ColorOf(sc, s["stroke"], palette, "\"stroke\"");
        }
        if (s.contains("width")) {
            sh.strokeWidth = Num(sc, s["width"], "\"width\"");
            if (sh.strokeWidth <= 0.f) sc.Fail("\"width\" must be positive");
        }
        // A fill alone would pass the general check below, so lines need this one of their own.
        if (sh.kind == ArtShape::Kind::Line && !sh.hasStroke) sc.Fail("a line needs a \"stroke\" colour");
        if (!sh.hasFill && !sh.hasStroke) sc.Fail("needs a \"fill\" or a \"stroke\" colour");
        out.push_back(std::move(sh));
    }
}

// Turns a condition into a parameter index, an operator and a float. ["!Grounded"] becomes the
// index of Grounded with IsFalse; ["Speed", ">", 0.1] becomes the index of Speed with Gt and 0.1.
// The controller's parameters must already be filled in.
AnimatorCondition ParseCondition(const Ctx& c, const json& j, const AnimatorController& ctl) {
    if (!j.is_array() || j.empty() || !j[0].is_string())
        c.Fail("a condition must be [\"Name\"], [\"!Name\"] or [\"Name\", op, value]");
    std::string name = j[0].get<std::string>();
    AnimatorCondition cond;
    bool negate = !name.empty() && name[0] == '!';
    // The '!' has to go before the lookup, since parameters are declared without it.
    if (negate) name.erase(0, 1);
    cond.param = ctl.FindParameter(name);
    if (cond.param < 0) c.Fail("condition names unknown parameter '" + name + "'");
    AnimatorParamType type = ctl.parameters[static_cast<size_t>(cond.param)].type;
    if (j.size() == 1) {
        // The short form asks for true or false, which has a meaning only for bools and triggers;
        // a number needs something to be compared with.
        if (type != AnimatorParamType::Bool && type != AnimatorParamType::Trigger)
            c.Fail("condition on '" + name + "' needs an operator and a value");
        cond.op = negate ? AnimatorCondition::Op::IsFalse : AnimatorCondition::Op::IsTrue;
        return cond;
    }
    // '!' is refused together with an operator; the opposite operator says the same thing.
    if (j.size() != 3 || !j[1].is_string() || negate) c.Fail("a condition must be [\"Name\", op, value]");
    static const std::pair<const char*, AnimatorCondition::Op> ops[] = {
        {"==", AnimatorCondition::Op::Eq}, {"!=", AnimatorCondition::Op::Ne}, {"<", AnimatorCondition::Op::Lt},
        {"<=", AnimatorCondition::Op::Le}, {">", AnimatorCondition::Op::Gt},  {">=", AnimatorCondition::Op::Ge}};
    std::string op = j[1].get<std::string>();
    auto it = std::find_if(std::begin(ops), std::end(ops), [&](auto& p) { return op == p.first; });
    if (it == std::end(ops)) c.Fail("unknown condition operator '" + op + "'");
    if (type == AnimatorParamType::Trigger) c.Fail("trigger '" + name + "' takes no operator");
    cond.op = it->second;
    // The value is held as a float whatever the parameter's type, so true is stored as 1 and false
    // as 0.
    if (j[2].is_boolean()) cond.value = j[2].get<bool>() ? 1.f : 0.f;
    else cond.value = Num(c, j[2], "a condition value");
    return cond;
}

}  // namespace

// Reads one text into st. Sections are handled in dependency order, whatever their order in the
// text: palette, then the parts that use its colours, then the sprites that use both. References
// to sprites and to following states are kept as names for Resolve, because their targets may come
// later.
Result<void> ArtLibrary::Parse(std::string_view text, const std::string& fileName, const std::string& folder,
                                Staged& st) {
    try {
        json root;
        try {
            root = json::parse(text.begin(), text.end());
        } catch (const json::exception& e) {  // a syntax error, or a number too large for a double
            throw ArtError{Error{fileName, std::string("not valid JSON: ") + e.what()}};
        }
        Ctx top{fileName, {}};
        if (!root.is_object()) top.Fail("the top level must be an object");
        for (auto it = root.begin(); it != root.end(); ++it) {
            // Unknown keys are errors, so that a misspelt section is reported and not silently
            // dropped. "comment" is accepted and ignored, as it is inside a sprite.
            static const char* known[] = {"palette", "sortingLayers", "parts", "sprites", "controllers", "comment"};
            if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
                std::end(known))
                top.Fail("unknown section \"" + it.key() + "\"");
        }
        if (root.contains("palette")) {
            if (!root["palette"].is_object()) top.Fail("\"palette\" must be an object");
            for (auto it = root["palette"].begin(); it != root["palette"].end(); ++it) {
                Ctx c{fileName, "palette colour '" + it.key() + "'"};
                // The palette being filled is also the one searched, so a colour may refer to one
                // already stored. The JSON library iterates object keys in sorted order, so within
                // a file "already" means a name that sorts earlier, not one written earlier.
                st.palette[it.key()] = ColorOf(c, it.value(), st.palette, "the colour");
            }
        }
        if (root.contains("sortingLayers")) {
            if (!root["sortingLayers"].is_array()) top.Fail("\"sortingLayers\" must be an array of names");
            for (const auto& n : root["sortingLayers"]) {
                if (!n.is_string()) top.Fail("\"sortingLayers\" must be an array of names");
                st.sortingLayers.push_back(n.get<std::string>());
            }
        }
        if (root.contains("parts")) {
            if (!root["parts"].is_object()) top.Fail("\"parts\" must be an object");
            for (auto it = root["parts"].begin(); it != root["parts"].end(); ++it) {
                Ctx c{fileName, "part '" + it.key() + "'"};
                std::vector<ArtShape> shapes;
                // The shapes are collected apart and stored only when complete. A part can thus
                // use parts stored before it (earlier file, or a name that sorts earlier), and no
                // endless nesting can arise.
                ParseShapes(c, it.value(), st.palette, st.parts, shapes);
                st.parts[it.key()] = std::move(shapes);
            }
        }
        if (root.contains("sprites")) {
            if (!root["sprites"].is_object()) top.Fail("\"sprites\" must be an object");
            for (auto it = root["sprites"].begin(); it != root["sprites"].end(); ++it) {
                const std::string& name = it.key();
                Ctx c{fileName, "sprite '" + name + "'"};
                // Both places are needed: the first finds sprites from former loads, the second
                // those from this one. Commit relies on names being unique.
                if (_byName.count(name) || st.spriteIndex.count(name)) c.Fail("is defined twice");
                const json& d = it.value();
                if (!d.is_object()) c.Fail("must be an object");
                for (auto f = d.begin(); f != d.end(); ++f) {
                    static const char* known[] = {"size", "ppu", "pivot", "shapes", "base", "comment"};
                    if (std::find_if(std::begin(known), std::end(known),
                                     [&](const char* k) { return f.key() == k; }) == std::end(known))
                        c.Fail("unknown field \"" + f.key() + "\"");
                }
                auto s = std::make_unique<Sprite>();
                s->_name = name;
                Staged::PendingSprite p;
                if (d.contains("base")) {
                    if (!d["base"].is_string()) c.Fail("\"base\" must be a sprite name");
                    p.base = d["base"].get<std::string>();
                }
                if (d.contains("size")) {
                    auto v = Nums(c, d["size"], "\"size\"", 2);
                    // Checked before the conversion to int, which drops fractions: 16.9 becomes
                    // 16. The lower bound of 1 also keeps 0 free to mean that no size was given.
                    if (v[0] < 1.f || v[1] < 1.f || v[0] > 4096.f || v[1] > 4096.f)
                        c.Fail("\"size\" must be 1..4096 pixels on each side");
                    s->_width = static_cast<int>(v[0]);
                    s->_height = static_cast<int>(v[1]);
                } else if (p.base.empty()) {
                    c.Fail("needs a \"size\" [width, height] in pixels");
                }
                if (d.contains("ppu")) {
                    s->_ppu = Num(c, d["ppu"], "\"ppu\"");
                    if (s->_ppu <= 0.f) c.Fail("\"ppu\" must be positive");
                }
                if (d.contains("pivot")) {
                    auto v = Nums(c, d["pivot"], "\"pivot\"", 2);
                    s->_pivot = {v[0], v[1]};
                }
                if (d.contains("shapes")) ParseShapes(c, d["shapes"], st.palette, st.parts, s->_shapes);
                p.sprite = std::move(s);
                p.file = fileName;
                // Keep which fields were given so a base can fill the rest.
                if (!d.contains("ppu")) p.sprite->_ppu = -1.f;
                if (!d.contains("pivot")) p.sprite->_pivot = {-1.f, -1.f};
                // The size before the push is the index the sprite is about to get, so this line
                // must stay ahead of the push_back.
                st.spriteIndex[name] = st.sprites.size();
                st.sprites.push_back(std::move(p));
            }
        }
        if (root.contains("controllers")) {
            if (!root["controllers"].is_object()) top.Fail("\"controllers\" must be an object");
            for (auto it = root["controllers"].begin(); it != root["controllers"].end(); ++it) {
                Ctx c{fileName, "controller '" + it.key() + "'"};
                if (_controllersByName.count(it.key())) c.Fail("is defined twice");
                for (const auto& pc : st.controllers)
                    if (pc.controller->name == it.key()) c.Fail("is defined twice");
                const json& d = it.value();
                if (!d.is_object()) c.Fail("must be an object");
                auto ctl = std::make_unique<AnimatorController>();
                ctl->name = it.key();
                // Parameters are read before the states because ParseCondition looks them up in
                // ctl to check types and store indexes.
                if (d.contains("parameters")) {
                    if (!d["parameters"].is_array()) c.Fail("\"parameters\" must be an array");
                    for (const auto& pj : d["parameters"]) {
                        if (!pj.is_object() || !pj.contains("name") || !pj["name"].is_string())
                            c.Fail("each parameter needs a \"name\"");
                        AnimatorParamDef pd;
                        pd.name = pj["name"].get<std::string>();
                        Ctx pcx{fileName, c.item + " parameter '" + pd.name + "'"};
                        if (ctl->FindParameter(pd.name) >= 0) pcx.Fail("is declared twice");
                        // value() supplies the fallback only when the key is absent. A "type" that
                        // is not a string throws a json exception, which the last handler of this
                        // function turns into an Error; "loop" and "hold" below work alike.
                        std::string type = pj.value("type", std::string("float"));
                        if (type == "float") pd.type = AnimatorParamType::Float;
                        else if (type == "int") pd.type = AnimatorParamType::Int;
                        else if (type == "bool") pd.type = AnimatorParamType::Bool;
                        else if (type == "trigger") pd.type = AnimatorParamType::Trigger;
                        else pcx.Fail("unknown type '" + type + "' (float, int, bool, trigger)");
                        if (pj.contains("default")) {
                            const json& dv = pj["default"];
                            if (dv.is_boolean()) pd.defaultValue = dv.get<bool>() ? 1.f : 0.f;
                            else pd.defaultValue = Num(pcx, dv, "\"default\"");
                        }
                        ctl->parameters.push_back(std::move(pd));
                    }
                }
                // At least one state is required, so a loaded controller has a first state to
                // enter.
                if (!d.contains("states") || !d["states"].is_array() || d["states"].empty())
                    c.Fail("needs a non-empty \"states\" array");
                Staged::PendingController pc;
                for (const auto& sj : d["states"]) {
                    if (!sj.is_object() || !sj.contains("name") || !sj["name"].is_string())
                        c.Fail("each state needs a \"name\"");
                    AnimatorStateDef sd;
                    sd.name = sj["name"].get<std::string>();
                    Ctx scx{fileName, c.item + " state '" + sd.name + "'"};
                    if (ctl->FindState(sd.name) >= 0) scx.Fail("is declared twice");
                    std::vector<std::string> frames;
                    if (!sj.contains("frames") || !sj["frames"].is_array() || sj["frames"].empty())
                        scx.Fail("needs a non-empty \"frames\" array of sprite names");
                    for (const auto& f : sj["frames"]) {
                        if (!f.is_string()) scx.Fail("\"frames\" must hold sprite names");
                        frames.push_back(f.get<std::string>());
                    }
                    if (sj.contains("fps")) {
                        sd.fps = Num(scx, sj["fps"], "\"fps\"");
                        if (sd.fps <= 0.f) scx.Fail("\"fps\" must be positive");
                    }
                    sd.loop = sj.value("loop", true);
                    sd.hold = sj.value("hold", false);
                    if (sj.contains("when")) {
                        if (!sj["when"].is_array()) scx.Fail("\"when\" must be an array of conditions");
                        for (const auto& cj : sj["when"]) sd.when.push_back(ParseCondition(scx, cj, *ctl));
                    }
                    std::string next;
                    if (sj.contains("next")) {
                        if (!sj["next"].is_string()) scx.Fail("\"next\" must be a state name");
                        next = sj["next"].get<std::string>();
                    }
                    // These three pushes belong together: each state adds one entry to every list,
                    // even an empty "next", which keeps the lists aligned for Resolve.
                    ctl->states.push_back(std::move(sd));
                    pc.frameNames.push_back(std::move(frames));
                    pc.nextNames.push_back(std::move(next));
                }
                pc.controller = std::move(ctl);
                pc.file = fileName;
                st.controllers.push_back(std::move(pc));
            }
        }
        (void)folder;
        return {};
    } catch (const ArtError& e) {
        return e.error;
    } catch (const json::exception& e) {
        return Error{fileName, e.what()};
    }
}

// Publishes the staged content and has no error path: names were checked for duplicates by Parse
// and references by Resolve, so it must run after both have succeeded.
void ArtLibrary::Commit(Staged& st) {
    for (auto& p : st.sprites) {
        Sprite* s = p.sprite.get();
        s->_id = static_cast<uint32_t>(_sprites.size());
        // A PNG named like a sprite becomes its image, whether the sprite was defined in JSON or
        // made from the PNG itself.
        auto img = st.images.find(s->_name);
        if (img != st.images.end()) s->_imageFile = img->second;
        _byName[s->_name] = s;
        _sprites.push_back(std::move(p.sprite));
    }
    for (auto& pc : st.controllers) {
        // The name and the raw pointer are taken before the next line moves the controller out and
        // leaves pc.controller null.
        _controllersByName[pc.controller->name] = pc.controller.get();
        _controllers.push_back(std::move(pc.controller));
    }
    for (auto& l : st.sortingLayers)
        if (std::find(_sortingLayers.begin(), _sortingLayers.end(), l) == _sortingLayers.end()) {
            // Declared layers go before the implicit "Default" only when the
            // file lists "Default" itself; otherwise in file order after it.
            _sortingLayers.push_back(l);
        }
    // With Default and UI present and a load declaring Back and UI, the loop above gives Default,
    // UI, Back; here order becomes Default, Back, UI. UI moves from index 1 to 2, so a load can
    // renumber layers.
    if (!st.sortingLayers.empty()) {
        // The declared order wins: rebuild with the declared layers in their
        // order and any others after them.
        std::vector<std::string> order = st.sortingLayers;
        if (std::find(order.begin(), order.end(), "Default") == order.end()) order.insert(order.begin(), "Default");
        for (auto& l : _sortingLayers)
            if (std::find(order.begin(), order.end(), l) == order.end()) order.push_back(l);
        _sortingLayers = std::move(order);
    }
}

// Completes the staged objects in place: adds sprites for undefined PNGs, merges bases, then links
// frames and next states. The PNG step comes first so that bases and frames can name those sprites
// too.
Result<void> ArtLibrary::Resolve(Staged& st) {
    // "base" chains: the base's shapes first, its size/ppu/pivot where the
    // sprite gives none.
    std::function<const Sprite*(size_t)> resolve = [&](size_t i) -> const Sprite* {
        auto& p = st.sprites[i];
        Sprite* s = p.sprite.get();
        // A sprite may be reached both as a base and by the loop below; merging twice would put
        // the base's shapes in twice.
        if (p.resolved) return s;
        Ctx c{p.file, "sprite '" + s->_name + "'"};
        // With a based on b and b on a, the second visit to a finds it still in progress. Without
        // the check the recursion would not end.
        if (p.resolving) c.Fail("\"base\" chain loops back to itself");
        p.resolving = true;
        const Sprite* base = nullptr;
        if (!p.base.empty()) {
            auto it = st.spriteIndex.find(p.base);
            // The fallback lets a sprite build on one from an earlier load. No name can be in both
            // places, so the order of the two lookups does not affect the result.
            if (it != st.spriteIndex.end()) base = resolve(it->second);
            else base = FindSprite(p.base);
            if (!base) c.Fail("unknown \"base\" sprite '" + p.base + "'");
            if (s->_width == 0) {
                s->_width = base->_width;
                s->_height = base->_height;
            }
            // Works on a copy, as the base is a sprite in its own right and may serve others.
            std::vector<ArtShape> shapes = base->_shapes;
            shapes.insert(shapes.end(), s->_shapes.begin(), s->_shapes.end());
            s->_shapes = std::move(shapes);
        }
        if (s->_ppu < 0.f) s->_ppu = base ? base->_ppu : 32.f;
        // Only a pivot with both coordinates negative counts as not given, so [-0.5, 0.5] is kept.
        if (s->_pivot.x < 0.f && s->_pivot.y < 0.f) s->_pivot = base ? base->_pivot : Vec2{0.5f, 0.5f};
        p.resolving = false;
        p.resolved = true;
        return s;
    };
    // A PNG without a definition is a sprite of its own: its size from the
    // file's header, 32 pixels per unit, centred.
    for (auto& [name, path] : st.images) {
        // A name that has a definition needs no sprite made for it.
        if (st.spriteIndex.count(name) || _byName.count(name)) continue;
        int w = 0, h = 0;
        if (!ReadPngSize(path, w, h)) return Error{path, "not a readable PNG file"};
        Staged::PendingSprite p;
        p.sprite = std::make_unique<Sprite>();
        p.sprite->_name = name;
        p.sprite->_width = w;
        p.sprite->_height = h;
        p.file = path;
        st.spriteIndex[name] = st.sprites.size();
        // All additions to st.sprites have to be done before resolve runs, because it holds
        // references to elements across its recursive calls and a reallocation would invalidate
        // them.
        st.sprites.push_back(std::move(p));
    }
    try {
        for (size_t i = 0; i < st.sprites.size(); ++i) resolve(i);
        for (auto& pc : st.controllers) {
            for (size_t si = 0; si < pc.controller->states.size(); ++si) {
                auto& state = pc.controller->states[si];
                Ctx c{pc.file, "controller '" + pc.controller->name + "' state '" + state.name + "'"};
                for (const auto& fname : pc.frameNames[si]) {
                    const Sprite* f = nullptr;
                    auto it = st.spriteIndex.find(fname);
                    if (it != st.spriteIndex.end()) f = st.sprites[it->second].sprite.get();
                    else f = FindSprite(fname);
                    if (!f) c.Fail("frame names unknown sprite '" + fname + "'");
                    // The pointer stays good after Commit, which moves ownership of the sprite but
                    // not the sprite itself.
                    state.frames.push_back(f);
                }
                if (!pc.nextNames[si].empty()) {
                    // All states are known by now, so "next" may name a later state or the state
                    // itself.
                    state.next = pc.controller->FindState(pc.nextNames[si]);
                    if (state.next < 0) c.Fail("\"next\" names unknown state '" + pc.nextNames[si] + "'");
                }
            }
        }
    } catch (const ArtError& e) {
        return e.error;
    }
    return {};
}

// Loads a single text as one unit. An empty folder means that no PNGs are considered; a folder
// that cannot be opened gives an empty iteration here, not an error.
Result<void> ArtLibrary::LoadText(std::string_view text, const std::string& fileName, const std::string& folder) {
    Staged st;
    if (!folder.empty()) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec))
            if (e.is_regular_file() && e.path().extension() == ".png")
                st.images[e.path().stem().string()] = e.path().string();
    }
    if (Result<void> r = Parse(text, fileName, folder, st); !r) return r;
    if (Result<void> r = Resolve(st); !r) return r;
    Commit(st);
    return {};
}

// Loads all .json files directly in the folder, without subfolders, as one unit: one bad file
// means that nothing from the folder is added.
Result<void> ArtLibrary::LoadFolder(const std::string& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return Error{folder, "no such art folder"};
    std::vector<std::filesystem::path> files;
    Staged st;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        if (!e.is_regular_file()) continue;
        if (e.path().extension() == ".json") files.push_back(e.path());
        else if (e.path().extension() == ".png") st.images[e.path().stem().string()] = e.path().string();
    }
    // Directory order is unspecified. Sorting makes it fixed which files come first, and that
    // matters because a file can use palette colours and parts only from itself and from files
    // before it, and a later palette or part replaces one of the same name.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        if (!in) return Error{f.string(), "cannot be read"};
        std::stringstream ss;
        ss << in.rdbuf();
        if (Result<void> r = Parse(ss.str(), f.string(), folder, st); !r) return r;
    }
    // Runs once, after all files, so bases and frames may refer to sprites in any of them,
    // whatever the file order.
    if (Result<void> r = Resolve(st); !r) return r;
    Commit(st);
    return {};
}

}  // namespace engine
