// Text layout with a measurer whose answers are known: Latin wraps at
// spaces, Japanese and Chinese between characters but never before closing
// punctuation, Korean at its spaces,
// long words are cut, lines beyond the box are dropped, best fit picks the
// largest size that fits, alignment places the lines.

#include <string>

#include "UiFixture.hpp"

using namespace engine;
using namespace engine::ui;
using ui_test::UiFixture;

namespace {

// Checks line breaking, fitting and alignment with a made-up measurer, so widths can be worked out
// by hand without a font. MakeText() puts a text on the canvas, and Drawn() builds the draw list
// and returns that text's lines joined by bars. Layout results such as the drawn size are read
// after Drawn(), since building the list is what lays the text out. The list is kept as a member
// so a test can inspect its commands afterwards.
class UiTextTest : public UiFixture {
protected:
    UiTextTest() {
        // Half an em per Latin character, one em per CJK one; lines one em high.
        UiSystem::Get().SetMeasurer([](std::string_view s, int px, FontFace) {
            float w = 0.f;
            for (size_t i = 0; i < s.size();) {
                unsigned char c = static_cast<unsigned char>(s[i]);
                // The top bits of a UTF-8 lead byte give the character's length: 110 means two
                // bytes, 1110 three, and the rest of the non-ASCII ones are taken as four.
                size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
                // Three-byte characters count as full width, which covers the kana, kanji and
                // Hangul used here. Cyrillic takes two bytes and would count as half.
                w += n == 3 ? 1.f : 0.5f;
                i += n;
            }
            return Vec2{w * px, float(px)};
        });
        canvas = MakeCanvas();
    }
    Text* MakeText(const std::string& s, Vec2 size, int fontSize = 20) {
        RectTransform* rt = Element(canvas, "Text", {0, 0}, size);
        Text* t = rt->gameObject()->AddComponent<Text>();
        t->fontSize = fontSize;
        t->SetText(s);
        return t;
    }
    std::string Drawn(Text* t) {
        list.Clear();
        UiSystem::Get().BuildDrawList(list);
        std::string out;
        // Commands hold views into the string of the text they came from, so the address tells
        // this text's lines from those of other elements, even when the words are the same.
        for (const UiDrawCommand& c : list.commands)
            if (c.kind == UiDrawCommand::Kind::Text && c.text.data() >= t->text().data() &&
                c.text.data() <= t->text().data() + t->text().size())
                out += (out.empty() ? "" : "|") + std::string(c.text);
        return out;
    }
    Canvas* canvas;
    UiDrawList list;
};

TEST_F(UiTextTest, LinesBreakWhereEachScriptAllows) {
    struct Case {
        const char* name;
        std::string text;
        Vec2 box;
        bool wrap, truncate;
        const char* lines;
    };
    // At 20 pixels a Latin character is 10 wide and a CJK one 20. In a box 100 wide "the quick"
    // takes 90, and adding " brown" would make 150. "저장 후" takes 40 + 10 + 20 = 70 of 80. Ten
    // letters fill 100 exactly, so a line may be as wide as its box.
    const Case cases[] = {
        {"latin at spaces", "the quick brown fox jumps", {100, 200}, true, true, "the quick|brown fox|jumps"},
        {"a text that fits", "short", {100, 200}, true, true, "short"},
        {"cjk between characters, not before the full stop",
         "今日は晴れ。明日も晴れ",
         {80, 200},
         true,
         true,
         "今日は晴|れ。明日|も晴れ"},
        {"korean at its spaces", "저장 후 종료", {80, 200}, true, true, "저장 후|종료"},
        {"a korean word longer than the box is cut", "한국어로하는놀이", {60, 200}, true, true, "한국어|로하는|놀이"},
        {"new lines", "ab\ncd", {100, 200}, true, true, "ab|cd"},
        {"a word longer than the box is cut", "abcdefghijklmnop", {100, 200}, true, true, "abcdefghij|klmnop"},
        {"no wrap", "the quick brown fox jumps", {100, 200}, false, true, "the quick brown fox jumps"},
        {"lines beyond the box are dropped", "the quick brown fox jumps", {100, 40}, true, true, "the quick|brown fox"},
        {"but never the first line", "the quick brown fox jumps", {100, 12}, true, true, "the quick"},
        {"unless truncation is off", "the quick brown fox jumps", {100, 40}, true, false, "the quick|brown fox|jumps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Text* t = MakeText(c.text, c.box);
        t->wrap = c.wrap;
        t->truncate = c.truncate;
        EXPECT_EQ(Drawn(t), c.lines);
        // Switched off so that finished cases no longer add to the draw list.
        t->gameObject()->SetActive(false);
    }
}

TEST_F(UiTextTest, BestFitTakesTheLargestSizeThatFitsAndFollowsTheCanvasScale) {
    Text* t = MakeText("aaaa bbbb", {100, 20});
    t->bestFit = true;
    t->bestFitMin = 10;
    t->bestFitMax = 40;
    EXPECT_EQ(Drawn(t), "aaaa bbbb");
    EXPECT_EQ(t->drawnPixelSize(), 20);  // one line: 4.5 em <= 100 and 1 em <= 20
    t->SetText("aaaa bbbb cccc dddd");
    // At 11 pixels the line would need 104.5 of the 100 available, and two lines would need 22 of
    // the 20 in height, so 10 is the largest that fits.
    EXPECT_EQ(Drawn(t), "aaaa bbbb cccc dddd");
    EXPECT_EQ(t->drawnPixelSize(), 10);  // 9.5 em <= 100 at 10 px, the smallest allowed
    // On a window twice the reference size the same text is drawn twice as large.
    UiSystem::Get().SetScreenSize(2560, 1440);
    t->SetText("aaaa bbbb");
    Drawn(t);
    EXPECT_EQ(t->drawnPixelSize(), 40);
}

TEST_F(UiTextTest, AlignmentPlacesTheLinesInTheBox) {
    // Box 200×100 centred on the 1280×720 window: x 540..740, y 310..410 (window, y down).
    struct Case {
        TextAlign align;
        VerticalAlign vertical;
        // x is the point the line is aligned to, not its left edge: the box's left side, centre or
        // right side. y is the top of the 20-pixel line, so the middle is 310 + (100 - 20) / 2 =
        // 350 and the bottom is 410 - 20 = 390.
        float x, y;
    };
    const Case cases[] = {
        {TextAlign::Left, VerticalAlign::Top, 540, 310},
        {TextAlign::Center, VerticalAlign::Middle, 640, 350},
        {TextAlign::Right, VerticalAlign::Bottom, 740, 390},
    };
    for (const Case& c : cases) {
        Text* t = MakeText("hi", {200, 100});
        t->align = c.align;
        t->verticalAlign = c.vertical;
        t->color = Color{0.2f, 0.4f, 0.6f, 0.5f};
        Drawn(t);
        // One line gives one command. This relies on the earlier cases' texts having been switched
        // off.
        ASSERT_EQ(list.commands.size(), 1u);
        EXPECT_FLOAT_EQ(list.commands[0].rect.x, c.x);
        EXPECT_FLOAT_EQ(list.commands[0].rect.y, c.y);
        EXPECT_EQ(list.commands[0].align, c.align);
        EXPECT_EQ(list.commands[0].pixelSize, 20);
        EXPECT_EQ(list.commands[0].color, t->color);
        t->gameObject()->SetActive(false);
    }
}

TEST_F(UiTextTest, ASteadyTextIsNotLaidOutAgain) {
    int measured = 0;
    // Counts its calls, which stands in for counting layouts. Byte length serves as width because
    // these strings are plain ASCII.
    UiSystem::Get().SetMeasurer([&](std::string_view s, int px, FontFace) {
        ++measured;
        return Vec2{float(s.size()) * px * 0.5f, float(px)};
    });
    Text* t = MakeText("the quick brown fox jumps", {100, 200});
    Drawn(t);
    int first = measured;
    // Guards the comparison below, which would prove nothing if the first draw had measured
    // nothing.
    EXPECT_GT(first, 0);
    Drawn(t);
    Drawn(t);
    EXPECT_EQ(measured, first) << "nothing is measured again";
    t->SetText("something else entirely");
    Drawn(t);
    EXPECT_GT(measured, first);
}

}  // namespace
