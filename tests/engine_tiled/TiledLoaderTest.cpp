/*
 * Tests the Tiled map loader against a small fixture map, first as it stands and then with single
 * pieces of its text replaced. The usual path is to read the fixture, edit it with Replace, load
 * it under the fixture's own path so that its tilesets and templates still resolve, and check
 * either the resulting map or the parts of the error message. Small encoders build the base64 and
 * compressed forms of the ground layer, whose cells are kept both as fixture text and as numbers.
 * Tests that move or damage external files work on copies in a temporary folder, which they clear
 * before use.
 */
#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/scene/tiled/TiledMap.hpp"

using namespace engine::tiled;
using engine::Result;
namespace fs = std::filesystem;

namespace {

// GV_SOURCE_DIR must be defined by the build as a string literal; the fixtures are read straight
// from the source tree and must not be written to.
const fs::path kMaps = fs::path(GV_SOURCE_DIR) / "tests/engine_tiled/maps";

// Binary mode keeps line ends as they are on disk, which the multi-line searches in Replace depend
// on. A file that can't be opened gives an empty string, which then shows up as a "fixture lacks"
// failure wherever the text is edited.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string FixtureText() { return ReadFile(kMaps / "level.tmj"); }

/// Replaces the one occurrence of `from` in `text` (fails the test if absent).
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // find stops at the first match, so `from` has to carry enough context to be unique; that is
    // why many callers pass neighbouring keys along with the value they change.
    size_t at = text.find(from);
    // An EXPECT, because gtest's ASSERT macros return without a value and can't be used in a
    // function that returns a string. The text then goes back unchanged.
    EXPECT_NE(at, std::string::npos) << "fixture lacks: " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Encodes three bytes as four characters, with '=' padding at the end. For example 05 00 00 gives
// "BQAA": 0x050000 splits into the 6-bit values 1, 16, 0 and 0.
std::string Base64(const std::vector<uint8_t>& bytes) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() is unsigned: size() - 2 would wrap round to a huge
    // number for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += k[(v >> 18) & 63];
        out += k[(v >> 12) & 63];
        out += k[(v >> 6) & 63];
        out += k[v & 63];
    }
    // One byte left: its 8 bits fill two characters, the second padded with zero bits, so 05
    // becomes "BQ==".
    if (i + 1 == bytes.size()) {
        uint32_t v = bytes[i] << 16;
        out += k[(v >> 18) & 63];
        out += k[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        // Two bytes left: 16 bits fill three characters, so 05 00 becomes "BQA=".
        uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += k[(v >> 18) & 63];
        out += k[(v >> 12) & 63];
        out += k[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Writes each id as four bytes, lowest first, whatever the byte order of the host. The flipped
// cell 2147483653 (0x80000005) becomes 05 00 00 80.
std::vector<uint8_t> Bytes(const std::vector<uint32_t>& gids) {
    std::vector<uint8_t> b;
    for (uint32_t g : gids)
        for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(g >> s));
    return b;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in, bool gzip) {
    z_stream zs{};
    // The window bits choose the wrapper: 15 writes a zlib header and trailer, and adding 16 to it
    // (31) writes gzip ones instead.
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    // With at least deflateBound bytes of room, the single Z_FINISH call below can complete the
    // stream without a loop.
    std::vector<uint8_t> out(deflateBound(&zs, in.size()) + 32);
    // zlib declares next_in without const by default, but deflate does not write to its input.
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    // avail_out is the room left over, so the difference is the number of bytes produced; without
    // the cut the zero padding would end up in the base64 text.
    out.resize(out.size() - zs.avail_out);
    deflateEnd(&zs);
    return out;
}

std::vector<uint8_t> Zstd(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out(ZSTD_compressBound(in.size()));
    // ZSTD_compress runs before resize does, so it sees the full buffer; its return value is the
    // compressed size, to which the buffer is then cut.
    out.resize(ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3));
    return out;
}

// The ground layer's whole "data" member, which must match the fixture character for character,
// line breaks and indentation included, since Replace looks it up as one piece. Taking the whole
// member lets a test put "encoding" and "compression" keys in its place.
const std::string kGroundCsv =
    "\"data\": [ 0, 0, 0, 0, 0, 0,\n"
    "                    0, 0, 0, 0, 0, 0,\n"
    "                    0, 0, 0, 6, 9, 7,\n"
    "                    2147483653, 5, 5, 5, 5, 5 ]";
// The same 24 cells as numbers, 6 columns by 4 rows, row by row. 2147483653 is 0x80000000 + 5:
// tile 5 with the horizontal flip flag in the top bit. Keep it in step with kGroundCsv and the
// fixture.
const std::vector<uint32_t> kGround = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0, 0, 0, 6, 9, 7, 2147483653u, 5, 5, 5, 5, 5};

// The text comes from memory; the path gives the folder in which relative tileset and template
// references are looked up, and the file name seen in errors.
Result<TiledMap> LoadText(const std::string& text, LoadOptions o = {}) {
    return LoadMapFromText(text, kMaps / "level.tmj", o);
}

// Finds a layer by its full path, group names included, such as "World/Ground". The pointer leads
// into the map, so the map must outlive it; null means there is no such layer.
const TileLayer* Layer(const TiledMap& m, const std::string& path) {
    for (const TileLayer& l : m.tileLayers)
        if (l.path == path) return &l;
    return nullptr;
}

// Searches all object layers by id. As with Layer, the result points into the map and is null when
// nothing matches.
const MapObject* Obj(const TiledMap& m, int id) {
    for (const ObjectLayer& l : m.objectLayers)
        for (const MapObject& o : l.objects)
            if (o.id == id) return &o;
    return nullptr;
}

}  // namespace

TEST(TiledLoader, ReadsTheFixtureMap) {
    Result<TiledMap> r = LoadMap(kMaps / "level.tmj");
    // Stops the test here on a failed load, since the lines below dereference the result.
    ASSERT_TRUE(r) << r.error().ToString();
    const TiledMap& m = (*r);
    EXPECT_EQ(m.width, 6);
    EXPECT_EQ(m.height, 4);
    EXPECT_EQ(m.tileWidth, 32);
    EXPECT_FLOAT_EQ(m.pixelsPerUnit, 100.f);

    ASSERT_EQ(m.tilesets.size(), 2u);
    EXPECT_EQ(m.tilesets[0].name, "props");
    EXPECT_EQ(m.tilesets[1].name, "tiles");
    // Ids in this tileset count from 5, so gid 6 in the ground layer is its tile 1 and gid 7 its
    // tile 2.
    EXPECT_EQ(m.tilesets[1].firstGid, 5u);
    // Looks for the file name alone, so the test does not depend on the folder part of the stored
    // path.
    EXPECT_NE(m.tilesets[1].source.find("tiles.tsx"), std::string::npos);

    // Groups are flattened: the group's offset is added, visibility and
    // opacity multiply through.
    ASSERT_EQ(m.tileLayers.size(), 2u);
    const TileLayer* ground = Layer(m, "World/Ground");
    const TileLayer* oneWay = Layer(m, "World/OneWay");
    ASSERT_TRUE(ground && oneWay);
    EXPECT_FLOAT_EQ(ground->offsetX, 16.f);
    EXPECT_FLOAT_EQ(ground->offsetY, 8.f);
    // 16 from the group plus 4 from the layer itself.
    EXPECT_FLOAT_EQ(oneWay->offsetX, 20.f);
    EXPECT_FLOAT_EQ(ground->opacity, 0.5f);
    EXPECT_TRUE(ground->visible);
    EXPECT_FALSE(oneWay->visible);
    // The order values are compared with each other and not with fixed numbers, so just the
    // relative order of the two layers matters.
    EXPECT_LT(ground->order, oneWay->order);
    EXPECT_EQ(ground->properties.GetString("physicsLayer"), "Solid");
    EXPECT_EQ(oneWay->properties.GetString("tag"), "1wayTile");
    // The layer keeps the raw numbers with the flag bits still in them; decoding happens in At, as
    // the next checks show.
    EXPECT_EQ(ground->data, kGround);

    // Flip flags come off the id.
    TileRef flipped = ground->At(0, 3);
    EXPECT_EQ(flipped.gid, 5u);
    EXPECT_TRUE(flipped.flipH);
    EXPECT_FALSE(flipped.flipV);
    EXPECT_FALSE(ground->At(1, 3).flipH);

    // Tile data: a slope with its collision polygon, a breakable tile.
    const TileInfo* slope = m.TileFor(ground->At(3, 2).gid);
    // At takes the column first: (3, 2) is index 2 * 6 + 3 = 15 in kGround, which holds gid 6.
    ASSERT_NE(slope, nullptr);
    EXPECT_EQ(slope->className, "Slope");
    EXPECT_TRUE(slope->properties.GetBool("slope"));
    ASSERT_EQ(slope->collision.size(), 1u);
    EXPECT_EQ(slope->collision[0].shape, ObjectShape::Polygon);
    EXPECT_EQ(slope->collision[0].points, (std::vector<PixelPoint>{{0, 32}, {32, 32}, {32, 0}}));
    const TileInfo* shallow = m.TileFor(ground->At(4, 2).gid);
    ASSERT_NE(shallow, nullptr);
    EXPECT_EQ(shallow->className, "Slope");  // written as "class" by Tiled 1.9
    EXPECT_FLOAT_EQ(shallow->collision[0].y, 16.f);
    const TileInfo* breakable = m.TileFor(ground->At(5, 2).gid);
    ASSERT_NE(breakable, nullptr);
    EXPECT_TRUE(breakable->properties.GetBool("breakable"));
    EXPECT_EQ(breakable->properties.GetString("note"), "cracked");
    // Null is a normal answer for an existing tile without data of its own, so callers of TileFor
    // have to check for it.
    EXPECT_EQ(m.TileFor(5), nullptr);  // plain solid tile carries no data
}

// Parallax factors multiply through groups as offsets add; the map's
// parallax origin is read; a layer without factors moves with the map.
TEST(TiledLoader, ParallaxFactorsMultiplyThroughGroupsAndTheOriginIsRead) {
    // The offsetx key is part of the search text so that the edit lands on the group's own line,
    // and it is written back so that the offsets stay as they were.
    std::string text = Replace(FixtureText(), "\"type\": \"group\", \"offsetx\": 16",
                               "\"type\": \"group\", \"parallaxx\": 0.5, \"parallaxy\": 0.8, \"offsetx\": 16");
    text = Replace(text, "\"offsetx\": 4, \"opacity\"", "\"offsetx\": 4, \"parallaxx\": 0.5, \"opacity\"");
    text = Replace(text, "\"nextlayerid\": 6,", "\"nextlayerid\": 6, \"parallaxoriginx\": 96, \"parallaxoriginy\": -32,");
    Result<TiledMap> r = LoadMapFromText(text, kMaps / "level.tmj", {});
    ASSERT_TRUE(r) << r.error().ToString();
    const TileLayer* ground = Layer(*r, "World/Ground");
    const TileLayer* oneWay = Layer(*r, "World/OneWay");
    ASSERT_TRUE(ground && oneWay);
    EXPECT_FLOAT_EQ(ground->parallaxX, 0.5f);
    EXPECT_FLOAT_EQ(ground->parallaxY, 0.8f);
    // 0.5 from the group times 0.5 from the layer.
    EXPECT_FLOAT_EQ(oneWay->parallaxX, 0.25f);
    // The layer sets no vertical factor, which counts as 1, so the group's 0.8 comes through
    // unchanged.
    EXPECT_FLOAT_EQ(oneWay->parallaxY, 0.8f);
    EXPECT_FLOAT_EQ(r->parallaxOriginX, 96.f);
    EXPECT_FLOAT_EQ(r->parallaxOriginY, -32.f);

    // The untouched fixture has no factors, and both must come out as 1 rather than 0, which would
    // pin the layer in place.
    Result<TiledMap> plain = LoadMap(kMaps / "level.tmj");
    ASSERT_TRUE(plain) << plain.error().ToString();
    EXPECT_FLOAT_EQ(Layer(*plain, "World/Ground")->parallaxX, 1.f);
    EXPECT_FLOAT_EQ(Layer(*plain, "World/Ground")->parallaxY, 1.f);

    // 1e300 is a valid JSON number and fits a double but not a float, whose largest value is about
    // 3.4e38. The load has to fail and name the layer instead of passing on an infinite factor.
    Result<TiledMap> bad = LoadMapFromText(Replace(FixtureText(), "\"offsetx\": 4, \"opacity\"",
                                                   "\"offsetx\": 4, \"parallaxx\": 1e300, \"opacity\""),
                                           kMaps / "level.tmj", {});
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().ToString().find("layer \"World/OneWay\""), std::string::npos) << bad.error().ToString();
    EXPECT_NE(bad.error().ToString().find("parallax"), std::string::npos) << bad.error().ToString();
}

TEST(TiledLoader, ReadsObjectsOfEveryShapeWithTheirClassAndProperties) {
    Result<TiledMap> r = LoadMap(kMaps / "level.tmj");
    ASSERT_TRUE(r) << r.error().ToString();
    const TiledMap& m = (*r);
    ASSERT_EQ(m.objectLayers.size(), 1u);
    // Covers the ids 1 to 8. Objects 7 and 8 come from templates and have their own test below.
    EXPECT_EQ(m.ObjectCount(), 8);

    const MapObject* door = Obj(m, 1);
    ASSERT_TRUE(door);
    EXPECT_EQ(door->className, "Door");
    EXPECT_EQ(door->shape, ObjectShape::Rectangle);
    EXPECT_FLOAT_EQ(door->height, 64.f);
    EXPECT_EQ(door->properties.GetInt("doorId"), 7);
    ASSERT_TRUE(door->properties.Find("switch"));
    EXPECT_EQ(door->properties.Find("switch")->type, PropertyType::Object);
    // An object reference reads as the id of its target: 2 is the DoorSwitch checked next.
    EXPECT_EQ(door->properties.GetInt("switch"), 2);
    EXPECT_EQ(door->properties.Find("tint")->type, PropertyType::Color);

    const MapObject* sw = Obj(m, 2);
    ASSERT_TRUE(sw);
    EXPECT_EQ(sw->className, "DoorSwitch");  // the 1.9 "class" key
    const Property* timing = sw->properties.Find("timing");
    ASSERT_TRUE(timing);
    // A class property keeps its kind in type, the name of the class in propertyType and its
    // values as nested members.
    EXPECT_EQ(timing->type, PropertyType::Class);
    EXPECT_EQ(timing->propertyType, "Timing");
    ASSERT_EQ(timing->members.size(), 3u);

    EXPECT_EQ(Obj(m, 3)->shape, ObjectShape::Ellipse);
    EXPECT_EQ(Obj(m, 4)->shape, ObjectShape::Polygon);
    EXPECT_EQ(Obj(m, 4)->points.size(), 3u);
    EXPECT_EQ(Obj(m, 5)->shape, ObjectShape::Point);
    const MapObject* crate = Obj(m, 6);
    EXPECT_EQ(crate->shape, ObjectShape::Tile);
    // The stored gid still carries its flip bits, so it must be decoded before it is compared with
    // a tile number.
    EXPECT_EQ(TileRef::Decode(crate->gid).gid, 2u);
    EXPECT_TRUE(TileRef::Decode(crate->gid).flipV);
}

// An object placed from a template takes the template's values except where the instance sets its
// own; object 7 shows both within one property list.
TEST(TiledLoader, ResolvesTemplatesWithOverrides) {
    Result<TiledMap> r = LoadMap(kMaps / "level.tmj");
    ASSERT_TRUE(r) << r.error().ToString();
    const TiledMap& m = (*r);
    const MapObject* door = Obj(m, 7);
    ASSERT_TRUE(door);
    EXPECT_EQ(door->name, "door");
    EXPECT_EQ(door->className, "DoorLocked");
    EXPECT_FLOAT_EQ(door->x, 160.f);
    EXPECT_FLOAT_EQ(door->width, 32.f);
    EXPECT_FLOAT_EQ(door->height, 64.f);
    EXPECT_EQ(door->properties.GetInt("doorId"), 9);            // overridden on the instance
    EXPECT_DOUBLE_EQ(door->properties.GetFloat("openTime"), 1.5);  // kept from the template
    EXPECT_NE(door->templatePath.find("door.tx"), std::string::npos);

    // The tile template counts gids in its own tileset numbering (firstgid 1);
    // in the map the same tileset starts at 5.
    const MapObject* bubble = Obj(m, 8);
    ASSERT_TRUE(bubble);
    EXPECT_EQ(bubble->shape, ObjectShape::Tile);
    EXPECT_EQ(bubble->className, "JumpBubble");
    // The template's gid 3 is the third tile of the tileset, so in the map it becomes 5 + 2 = 7.
    // Without the shift it would point into the props tileset.
    EXPECT_EQ(TileRef::Decode(bubble->gid).gid, 7u);
    // Gid 7 is the same breakable tile that the ground layer has at (5, 2), so the shifted id is
    // also checked against the tile's data.
    EXPECT_TRUE(m.TileFor(bubble->gid)->properties.GetBool("breakable"));
}

TEST(TiledLoader, JsonAndXmlTilesetsReadAlike) {
    Result<TiledMap> xml = LoadMap(kMaps / "level.tmj");
    // Just the reference changes from .tsx to .tsj, so a difference between the two maps comes
    // from the tileset files or their readers.
    Result<TiledMap> json = LoadText(Replace(FixtureText(), "\"source\": \"tiles.tsx\"", "\"source\": \"tiles.tsj\""));
    ASSERT_TRUE(xml) << xml.error().ToString();
    ASSERT_TRUE(json) << json.error().ToString();
    const Tileset& a = (*xml).tilesets[1];
    const Tileset& b = (*json).tilesets[1];
    EXPECT_EQ(a.tileCount, b.tileCount);
    // The sizes are asserted first because the loop indexes both lists with the same i; the
    // collision lists below are guarded in the same way.
    ASSERT_EQ(a.tiles.size(), b.tiles.size());
    for (size_t i = 0; i < a.tiles.size(); ++i) {
        SCOPED_TRACE(a.tiles[i].id);
        EXPECT_EQ(a.tiles[i].id, b.tiles[i].id);
        EXPECT_EQ(a.tiles[i].className, b.tiles[i].className);
        // Compares how many properties there are, not their names or values.
        EXPECT_EQ(a.tiles[i].properties.size(), b.tiles[i].properties.size());
        ASSERT_EQ(a.tiles[i].collision.size(), b.tiles[i].collision.size());
        for (size_t k = 0; k < a.tiles[i].collision.size(); ++k) {
            EXPECT_EQ(a.tiles[i].collision[k].points, b.tiles[i].collision[k].points);
            EXPECT_FLOAT_EQ(a.tiles[i].collision[k].y, b.tiles[i].collision[k].y);
        }
    }
}

TEST(TiledLoader, EveryTileDataEncodingGivesTheSameCells) {
    // 24 cells of 4 bytes make 96 bytes, the size that the error cases in the next test refer to
    // as well.
    std::vector<uint8_t> raw = Bytes(kGround);
    struct Case {
        const char* name;
        std::string data;
    } cases[] = {
        {"base64", "\"encoding\": \"base64\", \"data\": \"" + Base64(raw) + "\""},
        {"base64 zlib", "\"encoding\": \"base64\", \"compression\": \"zlib\", \"data\": \"" + Base64(Deflate(raw, false)) + "\""},
        {"base64 gzip", "\"encoding\": \"base64\", \"compression\": \"gzip\", \"data\": \"" + Base64(Deflate(raw, true)) + "\""},
        {"base64 zstd", "\"encoding\": \"base64\", \"compression\": \"zstd\", \"data\": \"" + Base64(Zstd(raw)) + "\""},
        {"csv explicit", "\"encoding\": \"csv\", " + kGroundCsv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Swaps the whole data member for the encoded form and leaves the rest of the map alone,
        // so each case must end in the same cells, flip flag included.
        Result<TiledMap> r = LoadText(Replace(FixtureText(), kGroundCsv, c.data));
        ASSERT_TRUE(r) << r.error().ToString();
        EXPECT_EQ(Layer((*r), "World/Ground")->data, kGround);
    }
}

// Each case makes one edit to the valid fixture, so the error can be traced to that edit. The
// message has to say where the fault is (file, layer, object or property) and what is wrong.
TEST(TiledLoader, BadMapsFailWithFileWhereAndWhat) {
    std::vector<uint8_t> raw = Bytes(kGround);
    // One cell of 4 bytes less: valid base64, but 92 bytes where the layer needs 96.
    std::vector<uint8_t> shortRaw(raw.begin(), raw.end() - 4);
    std::vector<uint8_t> corrupt = Deflate(raw, false);
    // Damages the middle of the stream and then cuts 3 bytes of the 4-byte checksum at its end, so
    // the data can't pass as complete even if the changed byte still decodes to something.
    corrupt[corrupt.size() / 2] ^= 0xFF;
    corrupt.resize(corrupt.size() - 3);
    // Some sizes are picked for what a careless conversion would do. 4294967336 is 2^32 + 40 and
    // would turn into a plausible width of 40 if cut to 32 bits; 18446744073709551615 is 2^64 - 1
    // and would turn into -1 as a signed number. 2000000000 fits 32 bits by itself, but the
    // product of two does not.
    struct Case {
        const char* name;
        // The "zlib bomb" text unpacks to 4096 bytes for a 96-byte layer, and must be refused for
        // its size. In "short csv" one zero is removed, which leaves 23 values.
        std::string from, to;
        std::vector<std::string> expect;  // substrings of the error
    } cases[] = {
        {"not json", "{ \"compressionlevel\"", "{ compressionlevel", {"level.tmj", "not valid JSON"}},
        {"infinite", "\"infinite\": false", "\"infinite\": true", {"level.tmj", "infinite maps are not supported"}},
        {"isometric", "\"orthogonal\"", "\"isometric\"", {"orientation \"isometric\" is not supported"}},
        {"short csv", "0, 0, 0, 6, 9, 7,", "0, 0, 6, 9, 7,", {"layer \"World/Ground\"", "holds 23 tiles, expected 24"}},
        {"unknown gid", "0, 0, 0, 6, 9, 7,", "0, 0, 0, 6, 99, 7,", {"layer \"World/Ground\"", "tile id 99 at cell (4, 2)"}},
        {"bad base64", kGroundCsv, "\"encoding\": \"base64\", \"data\": \"AAA*\"", {"World/Ground", "invalid character"}},
        {"short base64", kGroundCsv, "\"encoding\": \"base64\", \"data\": \"" + Base64(shortRaw) + "\"",
         {"World/Ground", "92 bytes, expected 96"}},
        {"corrupt zlib", kGroundCsv,
         "\"encoding\": \"base64\", \"compression\": \"zlib\", \"data\": \"" + Base64(corrupt) + "\"",
         {"World/Ground", "zlib data"}},
        {"zlib bomb", kGroundCsv,
         "\"encoding\": \"base64\", \"compression\": \"zlib\", \"data\": \"" +
             Base64(Deflate(std::vector<uint8_t>(4096, 0), false)) + "\"",
         {"World/Ground", "more than the layer's 96 bytes"}},
        {"unknown compression", kGroundCsv, "\"encoding\": \"base64\", \"compression\": \"lz4\", \"data\": \"AAAA\"",
         {"unknown compression \"lz4\""}},
        {"missing tileset", "\"source\": \"tiles.tsx\"", "\"source\": \"nothere.tsx\"", {"tileset \"nothere.tsx\"", "cannot open"}},
        {"absolute tileset", "\"source\": \"tiles.tsx\"", "\"source\": \"/etc/passwd\"", {"absolute path", "refused"}},
        {"bad property type", "\"type\": \"color\", \"value\": \"#ff00ff00\"", "\"type\": \"colour\", \"value\": \"#ff00ff00\"",
         {"object 1 \"door1\"", "property \"tint\"", "unknown property type \"colour\""}},
        {"wrong property value", "\"name\": \"doorId\", \"type\": \"int\", \"value\": 7", "\"name\": \"doorId\", \"type\": \"int\", \"value\": \"7\"",
         {"object 1 \"door1\"", "property \"doorId\"", "must be an integer"}},
        {"two-point polygon", "{\"x\": 0, \"y\": 0}, {\"x\": 32, \"y\": 0}, {\"x\": 32, \"y\": -16}", "{\"x\": 0, \"y\": 0}, {\"x\": 32, \"y\": 0}",
         {"object 4 \"ramp\"", "at least 3 points"}},
        {"missing template", "\"template\": \"door.tx\"", "\"template\": \"gone.tx\"", {"object 7", "cannot open"}},
        {"layer size", "\"name\": \"OneWay\", \"type\": \"tilelayer\", \"width\": 6", "\"name\": \"OneWay\", \"type\": \"tilelayer\", \"width\": 5",
         {"layer \"World/OneWay\"", "layer is 5x4, the map 6x4"}},
        {"unknown layer type", "\"type\": \"imagelayer\"", "\"type\": \"picture\"", {"layer \"Backdrop\"", "unknown layer type"}},
        {"chunks", "\"name\": \"OneWay\", \"type\": \"tilelayer\",", "\"name\": \"OneWay\", \"type\": \"tilelayer\", \"chunks\": [],",
         {"World/OneWay", "chunked"}},
        {"overlapping firstgid", "\"firstgid\": 5", "\"firstgid\": 3", {"firstgid 3 overlaps tileset \"props\""}},
        {"width past 32 bits", "\"width\": 6, \"height\": 4, \"tilewidth\"", "\"width\": 4294967336, \"height\": 4, \"tilewidth\"",
         {"level.tmj", "\"width\" is out of range: 4294967336"}},
        {"width past 64 bits", "\"width\": 6, \"height\": 4, \"tilewidth\"", "\"width\": 1e300, \"height\": 4, \"tilewidth\"",
         {"level.tmj", "\"width\" is out of range"}},
        {"width past unsigned 64 bits", "\"width\": 6, \"height\": 4, \"tilewidth\"",
         "\"width\": 18446744073709551615, \"height\": 4, \"tilewidth\"", {"level.tmj", "\"width\" is out of range"}},
        {"negative height", "\"width\": 6, \"height\": 4, \"tilewidth\"", "\"width\": 6, \"height\": -4, \"tilewidth\"",
         {"level.tmj", "map size must be positive"}},
        {"huge area", "\"width\": 6, \"height\": 4, \"tilewidth\"", "\"width\": 2000000000, \"height\": 2000000000, \"tilewidth\"",
         {"level.tmj", "2000000000x2000000000 tiles is too large"}},
        {"fractional width", "\"width\": 6, \"height\": 4, \"tilewidth\"", "\"width\": 6.5, \"height\": 4, \"tilewidth\"",
         {"level.tmj", "\"width\" must be an integer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<TiledMap> r = LoadText(Replace(FixtureText(), c.from, c.to));
        // Guards the error() calls below, which need a failed result.
        ASSERT_FALSE(r);
        // All the listed pieces must occur, in any order, so the wording around them can change
        // without breaking the test.
        for (const std::string& s : c.expect) EXPECT_NE(r.error().ToString().find(s), std::string::npos) << r.error().ToString();
    }
}

TEST(TiledLoader, ReferencesMustStayInsideTheContentFolder) {
    // The map is placed in levels/ and its tileset and templates one folder above, so each
    // reference has to climb out with "../".
    fs::path dir = fs::temp_directory_path() / "gv_tiled_root";
    // Clears what a failed run may have left behind: an ASSERT returns before the cleanup at the
    // end, and copy_file throws if its target already exists.
    fs::remove_all(dir);
    fs::create_directories(dir / "levels");
    fs::copy_file(kMaps / "tiles.tsx", dir / "tiles.tsx");
    std::string text = Replace(FixtureText(), "\"source\": \"tiles.tsx\"", "\"source\": \"../tiles.tsx\"");
    text = Replace(text, "\"template\": \"door.tx\"", "\"template\": \"../door.tx\"");
    text = Replace(text, "\"template\": \"bubble.tx\"", "\"template\": \"../bubble.tx\"");
    fs::copy_file(kMaps / "door.tx", dir / "door.tx");
    fs::copy_file(kMaps / "bubble.tx", dir / "bubble.tx");

    LoadOptions inside;
    inside.contentRoot = dir;
    // No a.tmj is written; the path just tells the loader where the map counts as being. With dir
    // as the root, "../tiles.tsx" leaves levels/ but stays inside the content folder.
    Result<TiledMap> ok = LoadMapFromText(text, dir / "levels/a.tmj", inside);
    EXPECT_TRUE(ok) << (ok ? std::string() : ok.error().ToString());

    LoadOptions narrow;
    // The same text, path and files as before with a narrower root, so the refusal can come from
    // the root alone and not from a missing file.
    narrow.contentRoot = dir / "levels";
    Result<TiledMap> bad = LoadMapFromText(text, dir / "levels/a.tmj", narrow);
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().ToString().find("outside the content folder"), std::string::npos) << bad.error().ToString();
    fs::remove_all(dir);
}

TEST(TiledLoader, BrokenExternalFilesNameTheirOwnFile) {
    fs::path dir = fs::temp_directory_path() / "gv_tiled_ext";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Copies everything the map refers to, so that the damage below stays out of the source tree
    // and one file at a time is broken.
    for (const char* f : {"tiles.tsx", "door.tx", "bubble.tx"}) fs::copy_file(kMaps / f, dir / f);
    // The slope case searches across several lines, up to the object group that follows, to pick
    // out one particular "true" value in this text.
    std::string tsx = ReadFile(kMaps / "tiles.tsx");
    struct Case {
        const char* file;
        std::string content;
        std::vector<std::string> expect;
    } cases[] = {
        {"tiles.tsx", tsx.substr(0, tsx.size() / 2), {"tiles.tsx", "not valid XML"}},
        {"tiles.tsx", Replace(tsx, "value=\"true\"/>\n  </properties>\n  <objectgroup draworder=\"index\" id=\"2\">",
                               "value=\"yes\"/>\n  </properties>\n  <objectgroup draworder=\"index\" id=\"2\">"),
         {"tiles.tsx", "tile 1", "property \"slope\"", "not true or false"}},
        {"door.tx", "<template></template>", {"door.tx", "no <object>"}},
        {"bubble.tx", "<template><object gid=\"3\"/></template>", {"bubble.tx", "needs a tileset"}},
    };
    // The cases share the folder, so each one writes its damaged file, loads the map and then puts
    // the good copy back for the next.
    for (const Case& c : cases) {
        // The first 40 characters of the damaged content identify the case, as the table has no
        // name column.
        SCOPED_TRACE(c.content.substr(0, 40));
        fs::path target = dir / c.file;
        // Read from the source tree and not from the copy, so what is restored is the good file
        // whatever the folder holds.
        std::string original = ReadFile(kMaps / c.file);
        { std::ofstream(target, std::ios::binary) << c.content; }
        // The damaged text is complete on disk by now: the stream above is a temporary and closes
        // at the end of its statement. The map text itself is the unedited fixture, loaded as if
        // it lay in the copied folder.
        Result<TiledMap> r = LoadMapFromText(FixtureText(), dir / "level.tmj");
        ASSERT_FALSE(r);
        // The first expected piece is the name of the broken file, so an error that mentions just
        // level.tmj does not pass.
        for (const std::string& s : c.expect) EXPECT_NE(r.error().ToString().find(s), std::string::npos) << r.error().ToString();
        { std::ofstream(target, std::ios::binary) << original; }
    }
    fs::remove_all(dir);
}
