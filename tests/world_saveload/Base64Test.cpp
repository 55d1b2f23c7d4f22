/*
 * Checks Base64 coding from single strings up to the save decoder built on it. Known vectors fix
 * the expected text, then the default and scalar routines are held against each other on random
 * data. The refusal tests require the exact offset of the fault as well as a failure. Random bytes
 * come from fixed seeds, so a failing case comes back on the next run.
 */
#include <gtest/gtest.h>

#include <random>

#include "world/saveload/Base64.hpp"
#include "world/saveload/SaveDataCodec.hpp"

using namespace Hob::SaveLoadSystem;

namespace {

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> RandomBytes(std::mt19937& rng, std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  return v;
}

}  // namespace

TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> vectors[] = {{"", ""},         {"f", "Zg=="},       {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},  {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, encoded] : vectors) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(Base64Encode(Bytes(plain)), encoded);
    std::vector<std::uint8_t> out;
    const auto decoded = Base64Decode(encoded, out);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(out, Bytes(plain));
  }
}

TEST(Base64, VectorAndScalarPathsAgreeOnEveryLength) {
  std::mt19937 rng(6);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  // 4095, 4096 and 4097 leave remainders 0, 1 and 2 when divided by 3, so large inputs end with no
  // padding, two '=' and one '='.
  for (std::size_t n : {1000u, 4095u, 4096u, 4097u, 30001u}) lengths.push_back(n);
  for (std::size_t n : lengths) {
    SCOPED_TRACE(n);
    const auto data = RandomBytes(rng, n);
    std::string fast, scalar;
    Base64Encode(data, fast);
    Base64EncodeScalar(data, scalar);
    ASSERT_EQ(fast, scalar);
    // Each started group of 3 bytes gives 4 characters: n = 4 gives 6 / 3 * 4 = 8, and n = 0 gives
    // 0.
    ASSERT_EQ(fast.size(), (n + 2) / 3 * 4);
    std::vector<std::uint8_t> a, b;
    const auto viaBest = Base64Decode(fast, a);
    ASSERT_TRUE(viaBest) << viaBest.error().message;
    const auto viaScalar = Base64DecodeScalar(fast, b);
    ASSERT_TRUE(viaScalar) << viaScalar.error().message;
    EXPECT_EQ(a, data);
    EXPECT_EQ(b, data);
  }
}

TEST(Base64, StrictDecodingRefusesWithTheOffset) {
  struct Case {
    const char* text;
    std::size_t offset;
    const char* message;
  };
  // A wrong length is reported at the text's own length and wins over a bad character: the newline
  // in the nine-character case sits at 8, yet the offset is 9. Leftover bits are reported at the
  // last character before the padding: 'h' is 33, binary 100001, and its low four bits should be
  // zero.
  const Case cases[] = {
      {"Zg=", 3, "length 3 is not a multiple of 4"},
      {"Zm9vYg", 6, "length 6 is not a multiple of 4"},
      {"Zg==Zg==", 2, "padding '=' before the end"},
      {"====", 0, "padding '=' before the end"},
      {"A===", 1, "padding '=' before the end"},
      {"Zm9v====", 4, "padding '=' before the end"},
      {"Zh==", 1, "bits left over before the padding are not zero"},
      {"Zm9=", 2, "bits left over before the padding are not zero"},
      {" Zg=", 0, "character 0x20 is not in the Base64 alphabet"},
      {"Zm9vYmFy\n", 9, "not a multiple of 4"},
      {"Zm9v\r\nYm", 4, "character 0x0D"},
      {"Zm-v", 2, "0x2D '-'"},  // the URL-safe alphabet is not accepted
      {"Zm_v", 2, "0x5F '_'"},
      {"Zm9v\xC3\xA9Zg", 4, "character 0xC3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::uint8_t> out;
    const auto decoded = Base64Decode(c.text, out);
    ASSERT_FALSE(decoded);
    const CodecError& error = decoded.error();
    EXPECT_EQ(error.offset, c.offset) << error.message;
    // Matches a substring, so a row may hold just the telling part of the message.
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    EXPECT_NE(error.message.find("(at offset " + std::to_string(c.offset) + ")"), std::string::npos) << error.message;
    const auto scalar = Base64DecodeScalar(c.text, out);
    ASSERT_FALSE(scalar);
    EXPECT_EQ(scalar.error().offset, c.offset);
  }
}

TEST(Base64, ABadCharacterAnywhereInALongTextIsFoundWhereItIs) {
  std::mt19937 rng(7);
  const std::string good = Base64Encode(RandomBytes(rng, 300));  // 400 characters, no padding
  std::vector<unsigned char> bad;
  for (int c = 0; c < 256; ++c)
    if (!std::isalnum(c) && c != '+' && c != '/') bad.push_back(static_cast<unsigned char>(c));
  for (std::size_t pos = 0; pos < good.size(); ++pos) {
    // Each position tries every seventh bad byte, starting at pos % 7, so any seven neighbouring
    // positions cover all 194 between them at a seventh of the cost.
    for (std::size_t k = pos % 7; k < bad.size(); k += 7) {  // every bad byte at some positions of each residue
      std::string text = good;
      text[pos] = static_cast<char>(bad[k]);
      std::vector<std::uint8_t> out;
      // Only position 399 is skipped; an '=' at 398 still has a character after it and must be
      // refused there.
      if (bad[k] == '=' && pos >= good.size() - 1) continue;  // that is valid padding
      const auto decoded = Base64Decode(text, out);
      ASSERT_FALSE(decoded) << "byte " << int(bad[k]) << " at " << pos;
      ASSERT_EQ(decoded.error().offset, pos) << decoded.error().message;
    }
  }
}

TEST(Base64, TextThatIsNotBase64IsNotASave) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The first three rows fail as Base64: a space at offset 5, then lengths 17 and 18. The last two
  // are valid Base64, for "hello world" and a single zero byte, so they get through to the record
  // reader and must fail with its message instead.
  const Case cases[] = {
      {"hello world!", "not valid Base64"},
      {"{\"deathCount\": 3}", "not valid Base64"},
      {"GloomvaultSaveData", "not valid Base64"},
      {"aGVsbG8gd29ybGQ=", "record is broken: NRBF: the value does not start with a stream header"},
      {"AA==", "record is broken: NRBF: truncated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto decoded = DecodeSaveDataText(c.text);
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.error().message.find(c.message), std::string::npos) << decoded.error().message;
  }
}
