/*
 * Loads JSON art definitions into an ArtLibrary from strings, from a temporary folder and from the
 * shipped content, then looks the results up by name. Drawing is checked without a window:
 * RasterizeSprite turns a found sprite into an RgbaImage whose pixels are compared with expected
 * colours. The failure tests check the error text and that the library's contents stayed as they
 * were before the load. The last test ties the shipped art to the sprite, controller and parameter
 * names listed in it, so renaming one there breaks it here.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/render/ArtLibrary.hpp"
#include "engine/render/ArtRaster.hpp"

using namespace engine;

namespace {

TEST(ArtLibraryTest, ShapesPaintWhereDefined) {
    ArtLibrary lib;
    auto r = lib.LoadText(R"({
      "palette": {"ink": "#102030"},
      "parts": {"dot": [{"circle": [0, 0, 2], "fill": "#ff0000"}]},
      "sprites": {
        "box": {"size": [16, 8], "ppu": 16, "pivot": [0.5, 0],
                "shapes": [{"rect": [0, 0, 16, 8], "fill": "$ink"},
                           {"polygon": [[8, 0], [16, 0], [16, 8]], "fill": "#00ff0080"},
                           {"part": "dot", "offset": [3, 4]}]}
      }})",
                          "box.json");
    ASSERT_TRUE(r) << r.error().ToString();
    const Sprite* s = lib.FindSprite("box");
    ASSERT_NE(s, nullptr);
    // World size is pixels divided by ppu: 16 / 16 = 1 and 8 / 16 = 0.5.
    EXPECT_EQ(s->size(), (Vec2{1.f, 0.5f}));
    EXPECT_EQ(s->pivot(), (Vec2{0.5f, 0.f}));
    RgbaImage img = RasterizeSprite(*s);
    ASSERT_EQ(img.width, 16);
    ASSERT_EQ(img.height, 8);
    // At() takes x, then y counted down from the top, and packs the pixel as 0xRRGGBBAA. Row 7 of
    // 8 is therefore the bottom row, outside both the triangle and the dot.
    EXPECT_EQ(img.At(1, 7), 0x102030ffu) << "bottom-left: the rectangle";
    // The dot's circle is defined around (0, 0), so the offset alone puts its centre at (3, 4). It
    // comes after the rectangle in the list and covers it.
    EXPECT_EQ(img.At(3, 4), 0xff0000ffu) << "the part, moved by its offset";
    // Half-transparent green over ink, top-right corner inside the triangle.
    uint32_t px = img.At(15, 1);
    // Alpha 0x80 is about one half, so green goes from ink's 0x20 (32) towards 255 and ends near
    // 143. The tolerance of 2 absorbs rounding in the blend.
    EXPECT_NEAR(int((px >> 16) & 0xff), (0x20 + 0xff) / 2, 2);
    EXPECT_EQ(px & 0xff, 0xffu);
    // Scaled painting keeps the layout.
    RgbaImage big = RasterizeSprite(*s, 2.f);
    EXPECT_EQ(big.width, 32);
    // At scale 2 the dot's centre moves to (6, 8) and its radius grows to 4, so pixel (7, 9) is
    // still inside it.
    EXPECT_EQ(big.At(7, 9), 0xff0000ffu);
}

TEST(ArtLibraryTest, BaseChainsAddShapesAndKeepSize) {
    ArtLibrary lib;
    // The text lists "b" ahead of its base "a", so a base has to be found whatever the order of
    // the definitions.
    auto r = lib.LoadText(R"({"sprites": {
        "b": {"base": "a", "shapes": [{"rect": [0, 0, 2, 2], "fill": "white"}]},
        "a": {"size": [4, 4], "ppu": 4, "shapes": [{"rect": [0, 0, 4, 4], "fill": "black"}]}}})",
                          "chain.json");
    ASSERT_TRUE(r) << r.error().ToString();
    const Sprite* b = lib.FindSprite("b");
    ASSERT_NE(b, nullptr);
    // "b" gives neither a size nor a ppu; both values of 4 are inherited from "a".
    EXPECT_EQ(b->pixelWidth(), 4);
    EXPECT_EQ(b->pixelsPerUnit(), 4.f);
    RgbaImage img = RasterizeSprite(*b);
    // The base's black square is painted first and the 2×2 white one of "b" over it. The corner
    // (0, 0) turns white while (3, 3) still shows the base.
    EXPECT_EQ(img.At(0, 0), 0xffffffffu);
    EXPECT_EQ(img.At(3, 3), 0x000000ffu);
}

// Each row is a complete text with one mistake and the part of the message that must point to it.
// The expected strings are matched as substrings, so rewording an error in the loader means
// updating the row here.
TEST(ArtLibraryTest, BrokenDefinitionsNameFileAndSprite) {
    struct Case {
        const char* text;
        const char* expected;  // fragment of the error
    };
    const Case cases[] = {
        {R"({"sprites": {"hero": {"shapes": []}}})", "broken.json: sprite 'hero': needs a \"size\""},
        {R"({"sprites": {"hero": {"size": [8, 8], "shapes": [{"rect": [0, 0, 8], "fill": "#fff"}]}}})",
         "sprite 'hero' shape 0: \"rect\" must be an array of 4 numbers"},
        {R"({"sprites": {"hero": {"size": [8, 8], "shapes": [{"rect": [0, 0, 8, 8], "fill": "#ggg"}]}}})",
         "sprite 'hero' shape 0: \"fill\" '#ggg' is not a colour"},
        {R"({"sprites": {"hero": {"size": [8, 8], "shapes": [{"rect": [0, 0, 8, 8], "fill": "$nope"}]}}})",
         "unknown palette colour '$nope'"},
        {R"({"sprites": {"hero": {"size": [8, 8], "shapes": [{"blob": 1}]}}})", "sprite 'hero' shape 0: needs one of"},
        {R"({"sprites": {"hero": {"size": [8, 8], "colour": "#fff"}}})", "sprite 'hero': unknown field \"colour\""},
        {R"({"sprites": {"hero": {"base": "ghost"}}})", "sprite 'hero': unknown \"base\" sprite 'ghost'"},
        {R"({"sprites": {"a": {"base": "b"}, "b": {"base": "a"}}})", "\"base\" chain loops back"},
        {R"({"sprites": {"hero": {"size": [0, 8]}}})", "sprite 'hero': \"size\" must be 1..4096"},
        {R"({"controllers": {"C": {"states": [{"name": "S", "frames": ["ghost"]}]}}})",
         "controller 'C' state 'S': frame names unknown sprite 'ghost'"},
        {R"({"controllers": {"C": {"parameters": [{"name": "P", "type": "vector"}], "states": []}}})",
         "controller 'C' parameter 'P': unknown type 'vector'"},
        {R"({"sprites": {"x": {"size": [1, 1]}}, "controllers": {"C": {"states": [{"name": "S", "frames": ["x"],
            "when": [["Missing"]]}]}}})",
         "controller 'C' state 'S': condition names unknown parameter 'Missing'"},
        {R"({"sprites": {"hero": )", "broken.json: not valid JSON"},
        {R"({"sprite": {}})", "unknown section \"sprite\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ArtLibrary lib;
        // A sprite present before the load makes the count below prove two things: the failed load
        // added nothing, and it did not drop what was already there.
        lib.AddSprite("keep", 1, 1, 1.f, {0.5f, 0.5f}, {});
        auto r = lib.LoadText(c.text, "broken.json");
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().ToString().find(c.expected), std::string::npos) << r.error().ToString();
        // The row with the unknown parameter 'Missing' also defines a valid sprite "x". The count
        // stays 1 only if the sprites are held back until the controllers have been checked too.
        EXPECT_EQ(lib.spriteCount(), 1u) << "a failed load adds nothing";
    }
}

TEST(ArtLibraryTest, FolderLoadIsAllOrNothingAndPngReplaces) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("gv_art_" + std::to_string(::getpid()));
    // A failed ASSERT returns before the cleanup at the end, so a folder left by an earlier run
    // may still exist.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before LoadFolder reads it.
    std::ofstream(dir / "a.json") << R"({"sprites": {"good": {"size": [4, 4], "shapes": [{"rect": [0,0,4,4], "fill": "white"}]}}})";
    // The circle has two numbers where the working one in the first test has three; this is the
    // mistake that fails the folder.
    std::ofstream(dir / "b.json") << R"({"sprites": {"bad": {"size": [4, 4], "shapes": [{"circle": [1, 1]}]}}})";
    ArtLibrary lib;
    auto r = lib.LoadFolder(dir.string());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().ToString().find("b.json: sprite 'bad' shape 0"), std::string::npos) << r.error().ToString();
    EXPECT_EQ(lib.FindSprite("good"), nullptr) << "nothing from a failed folder";

    // The same library is loaded again on purpose: after a failed folder it must still accept a
    // corrected one.
    fs::remove(dir / "b.json");
    // A 3×2 PNG header is enough for the size of a PNG-only sprite.
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0,    0,   0,   3,   0,    0,    0,    2};
    // The 24 bytes are the 8-byte signature, the IHDR length and type, then width 3 and height 2
    // as big-endian numbers. No image data follows, so the load succeeds only if it reads the size
    // without decoding the picture. Binary mode keeps the \r\n bytes unchanged.
    std::ofstream(dir / "good.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    std::ofstream(dir / "extra.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    r = lib.LoadFolder(dir.string());
    ASSERT_TRUE(r) << r.error().ToString();
    ASSERT_NE(lib.FindSprite("good"), nullptr);
    EXPECT_EQ(lib.FindSprite("good")->imageFile(), (dir / "good.png").string());
    // The JSON says 4 and the PNG header says 3. With a definition present the picture is replaced
    // but the size is not; "extra" has no definition and takes 3×2 from its header.
    EXPECT_EQ(lib.FindSprite("good")->pixelWidth(), 4) << "the definition's size still places it";
    ASSERT_NE(lib.FindSprite("extra"), nullptr);
    EXPECT_EQ(lib.FindSprite("extra")->pixelWidth(), 3);
    EXPECT_EQ(lib.FindSprite("extra")->pixelHeight(), 2);
    fs::remove_all(dir);
}

TEST(ArtLibraryTest, ShippedArtHasTheGamesSpritesAndControllers) {
    ArtLibrary lib;
    auto r = lib.LoadFolder(std::string(GV_SOURCE_DIR) + "/content/art");
    ASSERT_TRUE(r) << r.error().ToString();
    const char* sprites[] = {"tile_solid", "tile_oneway", "tile_slope_up", "tile_slope_down", "tile_breakable",
                             "tile_fire", "tile_spikes", "door", "door_open", "switch", "switch_on", "bubble",
                             "zombie_walk_0", "torch", "torch_lit_0", "dvd", "dvd_collected", "note", "note_read",
                             "portal_0", "player_idle_0", "player_run_0", "player_dash_0", "player_jetpack_0",
                             "player_fall_0", "player_death_0", "particle_dot", "background"};
    for (const char* n : sprites) EXPECT_NE(lib.FindSprite(n), nullptr) << n;
    const char* controllers[] = {"NakedAnimator", "BalletSuitAnimator", "InvisibleGauntletAnimator", "JetPackAnimator",
                                 "ArmoredSuitAnimator", "ZombieAnimator"};
    for (const char* n : controllers) {
        const AnimatorController* c = lib.FindController(n);
        ASSERT_NE(c, nullptr) << n;
        // FindParameter gives an index, and a negative number for an unknown name, so index 0
        // counts as found.
        for (const char* p : {"Grounded", "Walk", "yVelocity"}) EXPECT_GE(c->FindParameter(p), 0) << n << " " << p;
    }
    // Every suit's controller has the four parameters the player sets each
    // frame; only the suits that dash have the dash trigger.
    for (const char* n : {"NakedAnimator", "BalletSuitAnimator", "InvisibleGauntletAnimator", "JetPackAnimator",
                          "ArmoredSuitAnimator"})
        EXPECT_GE(lib.FindController(n)->FindParameter("Jetpacking"), 0) << n;
    EXPECT_LT(lib.FindController("NakedAnimator")->FindParameter("Dash"), 0);
    EXPECT_GE(lib.FindController("BalletSuitAnimator")->FindParameter("Dash"), 0);
    EXPECT_GE(lib.FindController("ZombieAnimator")->FindState("WalkBlend"), 0);
    // Every sprite paints something.
    for (const auto& s : lib.sprites()) {
        RgbaImage img = RasterizeSprite(*s);
        bool any = false;
        // Pixels are stored as four bytes with alpha last, so starting at 3 and stepping by 4
        // visits just the alpha values. The loop ends at the first one that is not zero.
        for (size_t i = 3; i < img.pixels.size() && !any; i += 4) any = img.pixels[i] > 0;
        EXPECT_TRUE(any) << s->name() << " paints nothing";
    }
}

}  // namespace
