// Broken and hostile values: each is refused with a message that names what
// is wrong and the byte offset where it is.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "world/saveload/NrbfFormat.hpp"
#include "world/saveload/SaveDataCodec.hpp"

using namespace Hob::SaveLoadSystem;

namespace {

/// An encoded value with helpers to find and patch its bytes.
struct Stream {
  std::vector<std::uint8_t> bytes;

  // Answers the offset of the pattern's first byte, which is the length prefix when the pattern
  // includes one. A missing pattern throws instead of returning npos, so a mutation cannot go on
  // to patch a meaningless offset.
  std::size_t Find(std::string_view what, std::size_t from = 0) const {
    const std::string text(bytes.begin(), bytes.end());
    const std::size_t at = text.find(what, from);
    if (at == std::string::npos) throw std::runtime_error("pattern not in the stream");
    return at;
  }
  // Ids and counts lie at any byte offset, so the value is copied out rather than read through a
  // possibly misaligned pointer. The caller must make sure that four bytes remain.
  std::int32_t I32At(std::size_t at) const {
    std::int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  }
  void PutI32(std::size_t at, std::int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
  /// Inserts raw bytes just before the end record; returns where they start.
  std::size_t InsertBeforeEnd(const std::vector<std::uint8_t>& raw) {
    // The end record is a single byte, the last of the stream, so anything inserted at size - 1 is
    // still read as a record of its own before the end.
    const std::size_t at = bytes.size() - 1;
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), raw.begin(), raw.end());
    return at;
  }

  // Landmarks of the streams built below.
  /// Where SaveData's library id lies, after its member types.
  std::size_t SaveDataLibraryId() const { return Find(Nrbf::kDictionaryName) + Nrbf::kDictionaryName.size() + 7; }
  /// Where SaveData's member values start.
  std::size_t SaveDataValues() const { return SaveDataLibraryId() + 4; }
  // Steps back over the record's type byte and 4-byte id. The length prefix in the pattern keeps
  // it from matching inside "PerLevelSaveData".
  std::size_t RootRecord() const { return Find("\x08SaveData") - 5; }
  /// Where the dictionary's member values start.
  std::size_t DictionaryValues() const { return Find(Nrbf::kPairArrayName) + Nrbf::kPairArrayName.size(); }
  /// The first PerLevelSaveData's first member value (litTorches).
  std::size_t FirstLevelValues() const { return Find("\x12QuickRespawnerData") + 19 + 8; }
};

std::vector<std::uint8_t> Raw(std::initializer_list<int> v) {
  std::vector<std::uint8_t> out;
  for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}
// Writes the low byte first: 5000 (0x1388) becomes 88 13 00 00.
void AppendI32(std::vector<std::uint8_t>& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

// The respawn position is a byte pattern that one case searches for, so 123.5 must not turn up
// earlier in the stream. playerPosition comes before it and carries the full SerializableV2
// layout, which leaves the respawn position as a short ClassWithId record.
PerLevelSaveData Level() {
  PerLevelSaveData r;
  r.litTorches = std::vector<std::int32_t>{1, 2};
  r.playerPosition = {1.0f, 2.0f};
  r.lastQuickRespawner.currentRespawnPos = {123.5f, 77.25f};
  return r;
}

/// currLevel "A", theme "theme", one level "A" (its key shared with currLevel).
Stream Base() {
  SaveData d;
  d.perLevelSaveDataDictionary.emplace();
  (*d.perLevelSaveDataDictionary)["A"] = Level();
  d.deathCount = 7;
  d.currLevel = "A";
  d.currentMusicTheme = "theme";
  d.logoShown = true;
  return {EncodeSaveData(d)};
}

/// The theme shares currLevel's string, so it is written as a reference.
Stream SharedTheme() {
  SaveData d;
  d.currLevel = "A";
  d.currentMusicTheme = "A";
  return {EncodeSaveData(d)};
}

/// No currLevel (a null record) and two levels "Ka" and "Kb".
Stream TwoLevels() {
  // With currLevel unset its value is a one-byte null record, which a case can turn into another
  // record type without moving any bytes.
  SaveData d;
  d.perLevelSaveDataDictionary.emplace();
  (*d.perLevelSaveDataDictionary)["Ka"] = Level();
  (*d.perLevelSaveDataDictionary)["Kb"] = Level();
  return {EncodeSaveData(d)};
}

// One broken stream: make builds a valid value, mutate breaks it in place, and the error must then
// contain message and name the offset that mutate returned.
struct Case {
  const char* name;
  std::function<Stream()> make;
  /// Mutates the stream and answers the offset the error must name.
  std::function<std::size_t(Stream&)> mutate;
  const char* message;
};

// The fixed offsets follow from the first two records. The header takes 17 bytes: type at 0, root
// id at 1, header id at 5, major version at 9, minor version at 13. The library record follows
// with its type at 17, id at 18 and the name's length prefix at 22. In SaveData's values the
// dictionary reference takes 5 bytes, so deathCount lies at +5, torchesLit at +9, playTime at +11
// and currLevel at +15.
const Case kCases[] = {
    {"empty value", Base, [](Stream& s) { s.bytes.clear(); return std::size_t{0}; }, "the value is empty"},
    {"no stream header", Base, [](Stream& s) { s.bytes[0] = 5; return std::size_t{0}; }, "does not start with a stream header"},
    {"truncated header", Base, [](Stream& s) { s.bytes.resize(10); return std::size_t{9}; }, "truncated"},
    {"format version 2.0", Base, [](Stream& s) { s.PutI32(9, 2); return std::size_t{9}; }, "unsupported format version 2.0"},
    {"unknown record type", Base, [](Stream& s) { return s.InsertBeforeEnd(Raw({42})); }, "unknown record type 42"},
    {"remote call record", Base, [](Stream& s) { return s.InsertBeforeEnd(Raw({21})); }, "MethodCall record cannot stand"},
    {"second header", Base, [](Stream& s) { return s.InsertBeforeEnd(Raw({0})); }, "a second stream header"},
    {"bytes after the end", Base, [](Stream& s) { s.bytes.push_back(0); return s.bytes.size() - 1; }, "1 bytes follow the end record"},
    {"no end record", Base, [](Stream& s) { s.bytes.pop_back(); return s.bytes.size(); }, "truncated: a record needs 1 bytes, 0 remain"},
    {"root id undefined", Base, [](Stream& s) { s.PutI32(1, 99); return std::size_t{1}; }, "the root object id 99 is not defined"},
    {"library undefined", Base,
     [](Stream& s) { s.PutI32(18, 1000); return s.SaveDataLibraryId(); }, "library id 2 has no library record"},
    {"negative member count", Base,
     [](Stream& s) { s.PutI32(s.Find("\x08SaveData") + 9, -1); return s.Find("\x08SaveData") + 9; }, "a member count is negative"},
    {"member count past the end", Base,
     [](Stream& s) { s.PutI32(s.Find("\x08SaveData") + 9, 100000); return s.Find("\x08SaveData") + 9; }, "does not fit"},
    {"string longer than the input", Base,
     [](Stream& s) {
       const auto at = s.Find("\x05theme");
       // The prefix now claims 127 bytes, while the resize keeps the prefix and just the five
       // letters after it.
       s.bytes[at] = 0x7F;
       s.bytes.resize(at + 6);
       return at;
     },
     "a string of 127 bytes does not fit in the 5 bytes that remain"},
    {"length prefix of six bytes", Base,
     [](Stream& s) {
       // Writes 80 80 80 80 10 over the library name's prefix. The first four bytes carry only
       // continuation bits; the fifth adds 0x10 << 28, which is 2^32 and more than 31 bits can
       // hold.
       for (int i = 0; i < 5; ++i) s.bytes[22 + static_cast<std::size_t>(i)] = i < 4 ? 0x80 : 0x10;
       return std::size_t{22};
     },
     "is not a valid 31-bit number"},
    {"invalid UTF-8", Base,
     [](Stream& s) { const auto at = s.Find("\x05theme") + 1; s.bytes[at + 1] = 0xFF; return at; }, "is not valid UTF-8"},
    {"reference to nothing", SharedTheme,
     [](Stream& s) {
       // Walks from currLevel's string to the theme's record: 2 bytes of prefix and letter, 4 of
       // powerUpLevel, 2 of collectibleCount, 2 of notesShown and 1 of logoShown. The referenced
       // id follows the record's type byte.
       const std::size_t ref = s.Find("\x01" "A") + 2 + 4 + 2 + 2 + 1;
       s.PutI32(ref + 1, 4242);
       return ref;
     },
     "reference to object id 4242, which the value does not define"},
    {"id defined twice", Base,
     [](Stream& s) {
       // A string record's id lies in the four bytes before its length prefix. The theme takes
       // currLevel's id, and the error belongs to the second definition.
       const std::size_t themeId = s.Find("\x05theme") - 4;
       s.PutI32(themeId, s.I32At(s.Find("\x01" "A") - 4));
       return themeId;
     },
     "is defined twice"},
    {"object id 0", Base,
     [](Stream& s) { const std::size_t id = s.Find("\x05theme") - 4; s.PutI32(id, 0); return id; }, "object id 0 is not allowed"},
    {"reference cycle", Base,
     [](Stream& s) {
       // Skips Version (4 bytes), the Comparer reference (5) and HashSize (4) to reach the
       // KeyValuePairs reference.
       const std::size_t ref = s.DictionaryValues() + 4 + 5 + 4;
       s.PutI32(ref + 1, s.I32At(s.SaveDataValues() + 1));  // KeyValuePairs -> the dictionary itself
       return ref;
     },
     "(a reference cycle)"},
    {"nesting too deep", Base,
     [](Stream& s) {
       std::vector<std::uint8_t> raw;
       // Each array holds one element, the next array, and takes 9 bytes: type, id and length. The
       // outermost stands at depth 0, so index 32 is the last one allowed and the error falls on
       // index 33, at 33 * 9 bytes from the start.
       for (int i = 0; i < 40; ++i) {
         raw.push_back(Nrbf::ArraySingleObject);
         AppendI32(raw, 5000 + i);
         AppendI32(raw, 1);
       }
       raw.push_back(Nrbf::ObjectNull);
       return s.InsertBeforeEnd(raw) + 33 * 9;
     },
     "records nested deeper than 32"},
    {"array longer than the input", Base,
     [](Stream& s) {
       std::vector<std::uint8_t> raw{Nrbf::ArraySinglePrimitive};
       AppendI32(raw, 5000);
       AppendI32(raw, 1000000);
       raw.push_back(Nrbf::PtInt32);
       // The error names the length field, after the type byte and the id. A million Int32 values
       // would need 4,000,000 bytes.
       return s.InsertBeforeEnd(raw) + 5;
     },
     "an array of 1000000 Int32 values does not fit"},
    {"null run past the array's end", Base,
     [](Stream& s) {
       std::vector<std::uint8_t> raw{Nrbf::ArraySingleObject};
       AppendI32(raw, 5000);
       AppendI32(raw, 2);
       raw.push_back(Nrbf::ObjectNullMultiple256);
       raw.push_back(3);
       // The null run starts right after the array's 9-byte header.
       return s.InsertBeforeEnd(raw) + 9;
     },
     "a run of 3 nulls runs past the end of an array of 2"},
    {"null run as a member value", TwoLevels,
     [](Stream& s) { const std::size_t at = s.SaveDataValues() + 15; s.bytes[at] = Nrbf::ObjectNullMultiple256; return at; },
     "a run of nulls outside an array"},
    {"boolean holding 2", Base,
     [](Stream& s) { const std::size_t at = s.Find("\x05theme") - 6; s.bytes[at] = 2; return at; }, "a Boolean holds 2"},
    {"member of another primitive type", Base,
     [](Stream& s) {
       // The first type byte after the dictionary's name is deathCount's. UInt32 is as wide as
       // Int32, so the values after it stay in place and only the type is wrong.
       s.bytes[s.Find(Nrbf::kDictionaryName) + Nrbf::kDictionaryName.size()] = Nrbf::PtUInt32;
       return s.SaveDataValues() + 5;
     },
     "member 'deathCount' of SaveData should be Int32, but is UInt32"},
    {"root of another class", Base,
     [](Stream& s) {
       // Taken before the rename, because RootRecord finds the record by the name that the next
       // line changes.
       const std::size_t root = s.RootRecord();
       s.bytes[s.Find("\x08SaveData") + 8] = 'b';
       return root;
     },
     "should be a SaveData record, but is a 'SaveDatb' record"},
    {"member missing", Base,
     [](Stream& s) { s.bytes[s.Find("deathCount") + 9] = 'u'; return s.RootRecord(); },
     "the SaveData record has no member 'deathCount'"},
    {"layout of an unknown object", Base,
     [](Stream& s) {
       std::vector<std::uint8_t> raw{Nrbf::ClassWithId};
       AppendI32(raw, 5000);
       AppendI32(raw, 777);
       // Points at the layout id, after the type byte and the record's own id.
       return s.InsertBeforeEnd(raw) + 5;
     },
     "ClassWithId refers to the layout of object id 777"},
    {"array of rank 2", Base,
     [](Stream& s) {
       std::vector<std::uint8_t> raw{Nrbf::BinaryArray};
       AppendI32(raw, 5000);
       raw.push_back(0);
       AppendI32(raw, 2);
       // The rank follows the type byte, the id and the shape byte, hence +6; the case below fails
       // one byte earlier, at the shape.
       return s.InsertBeforeEnd(raw) + 6;
     },
     "a single-dimension array of rank 2"},
    {"rectangular array", Base,
     [](Stream& s) {
       std::vector<std::uint8_t> raw{Nrbf::BinaryArray};
       AppendI32(raw, 5000);
       raw.push_back(2);
       return s.InsertBeforeEnd(raw) + 5;
     },
     "array shape 2 is not supported"},
    {"value record replaced by null", Base,
     [](Stream& s) {
       float x = 123.5f;
       std::string pattern(reinterpret_cast<const char*>(&x), 4);
       const std::size_t values = s.Find(pattern);
       const std::size_t record = values - 9;  // its ClassWithId record
       // Removes the whole record, 9 bytes of ClassWithId header and two 4-byte floats, so that
       // the null stands exactly where the value was.
       s.bytes.erase(s.bytes.begin() + static_cast<std::ptrdiff_t>(record),
                     s.bytes.begin() + static_cast<std::ptrdiff_t>(values + 8));
       s.bytes.insert(s.bytes.begin() + static_cast<std::ptrdiff_t>(record), Nrbf::ObjectNull);
       return record;
     },
     "is null, but a SerializableV2 value cannot be null"},
    {"key twice", TwoLevels,
     [](Stream& s) {
       const std::size_t kb = s.Find("\x02Kb");
       s.bytes[kb + 2] = 'a';
       // Steps back over the string record's type and id (5 bytes) and the pair's ClassWithId
       // record (9). The second pair has that short form because the first one carried the layout.
       return kb - 5 - 9;  // the pair record before the key's string record
     },
     "the dictionary holds the key 'Ka' twice"},
    {"id array that is a string", Base,
     [](Stream& s) {
       const std::size_t ref = s.FirstLevelValues();
       // The theme's id exists, so the reference resolves and only the kind of its target is
       // wrong.
       s.PutI32(ref + 1, s.I32At(s.Find("\x05theme") - 4));
       return ref;
     },
     "member 'litTorches' of PerLevelSaveData should be an Int32 array, but is a string"},
    {"negative HashSize", Base,
     [](Stream& s) { const std::size_t at = s.DictionaryValues() + 9; s.PutI32(at, -3); return at; },
     "the dictionary's HashSize is negative"},
    {"pairs missing", Base,
     [](Stream& s) {
       // Renames the member to "KeyValuePairz" while HashSize keeps its 3. The search starts past
       // SaveData's member types, which name the dictionary too, and steps back over type, id and
       // a two-byte length prefix.
       s.bytes[s.Find("KeyValuePairs") + 12] = 'z';
       return s.Find(Nrbf::kDictionaryName, s.SaveDataValues()) - 7;
     },
     "the dictionary has a HashSize of 3 but no KeyValuePairs"},
};

}  // namespace

TEST(SaveMalformed, EachIsRefusedWithItsOffset) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Stream s = c.make();
    // Shows that a later refusal comes from the mutation and not from the stream it started with.
    ASSERT_TRUE(DecodeSaveData(s.bytes)) << "the unbroken stream must decode";
    std::size_t offset = 0;
    // Find throws when a landmark is gone; that fails this case alone and the loop goes on with
    // the next.
    try {
      offset = c.mutate(s);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    const auto decoded = DecodeSaveData(s.bytes);
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.error().message.find(c.message), std::string::npos) << decoded.error().message;
    EXPECT_EQ(decoded.error().offset, offset) << decoded.error().message;
    EXPECT_NE(decoded.error().message.find("(at byte " + std::to_string(offset) + ")"), std::string::npos)
        << decoded.error().message;
  }
}

TEST(SaveMalformed, ManyReferencesToOneBigArrayHitTheBudget) {
  // A value of less than a megabyte whose levels all point at one array of
  // 200000 ids would decode to hundreds of megabytes.
  SaveData d;
  d.perLevelSaveDataDictionary.emplace();
  PerLevelSaveData big;
  // 200000 ids take 800,000 bytes, so 300 levels that share them would decode to about 240 million
  // bytes.
  big.litTorches = std::vector<std::int32_t>(200000, 5);
  (*d.perLevelSaveDataDictionary)["L000"] = big;
  for (int i = 1; i < 300; ++i) {
    PerLevelSaveData r;
    // A different value in each small array makes its bytes unique, so the array can be found
    // again below.
    r.litTorches = std::vector<std::int32_t>{-777000 - i};
    char name[8];
    std::snprintf(name, sizeof name, "L%03d", i);
    (*d.perLevelSaveDataDictionary)[name] = r;
  }
  Stream s{EncodeSaveData(d)};
  ASSERT_TRUE(DecodeSaveData(s.bytes));
  // Find the big array's id, then point every small array's reference at it.
  std::string header{static_cast<char>(Nrbf::ArraySinglePrimitive)};
  std::vector<std::uint8_t> lengthAndType;
  AppendI32(lengthAndType, 200000);
  lengthAndType.push_back(Nrbf::PtInt32);
  // The pattern is the length and element type of the array record, and the id lies in the four
  // bytes before it.
  const std::size_t bigAt = s.Find(std::string(lengthAndType.begin(), lengthAndType.end())) - 4;
  const std::int32_t bigId = s.I32At(bigAt);
  for (int i = 1; i < 300; ++i) {
    std::vector<std::uint8_t> small;
    AppendI32(small, 1);
    small.push_back(Nrbf::PtInt32);
    AppendI32(small, -777000 - i);
    const std::int32_t smallId = s.I32At(s.Find(std::string(small.begin(), small.end())) - 4);
    std::vector<std::uint8_t> ref{Nrbf::MemberReference};
    AppendI32(ref, smallId);
    // Overwrites the id after the reference's type byte. The small arrays stay defined but unused,
    // and no offset moves.
    s.PutI32(s.Find(std::string(ref.begin(), ref.end())) + 1, bigId);
  }
  const auto decoded = DecodeSaveData(s.bytes);
  ASSERT_FALSE(decoded);
  EXPECT_NE(decoded.error().message.find("objects referenced too many times"), std::string::npos) << decoded.error().message;
}

TEST(SaveMalformed, OversizedValueIsRefusedBeforeReading) {
  // One byte over the limit. The zeros would otherwise start like a stream header, so the message
  // shows that the size is checked first.
  std::vector<std::uint8_t> huge(kMaxEncodedSaveBytes + 1, 0);
  const auto decoded = DecodeSaveData(huge);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().offset, 0u);
  EXPECT_NE(decoded.error().message.find("more than the"), std::string::npos) << decoded.error().message;

  // Valid Base64 in whole groups of four, decoding to at least 22 bytes over the limit, so only
  // the length of the text can be refused.
  const std::string text((kMaxEncodedSaveBytes / 3 + 8) * 4, 'A');
  const auto fromText = DecodeSaveDataText(text);
  ASSERT_FALSE(fromText);
  EXPECT_NE(fromText.error().message.find("characters long, more than a saved game may have"), std::string::npos)
      << fromText.error().message;
}
