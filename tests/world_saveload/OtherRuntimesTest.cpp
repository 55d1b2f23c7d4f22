// Saved games written by other .NET runtimes. .NET Framework writes the
// dictionary, its comparer and its key/value pairs as System class records
// (of mscorlib); .NET Core and .NET 5+ may write them as ordinary class
// records of a library named System.Private.CoreLib, and a netstandard build
// as records of netstandard. The streams here are built byte by byte, in the
// order BinaryFormatter writes them (the library record before the first
// record that names it, repeated layouts as ClassWithId, a string shared by
// reference), independently of our own writer.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "world/saveload/NrbfFormat.hpp"
#include "world/saveload/NrbfReaders.hpp"
#include "world/saveload/SaveDataCodec.hpp"

namespace {

using namespace Hob::SaveLoadSystem;
namespace N = Hob::SaveLoadSystem::Nrbf;

/// How the system types of the save (dictionary, comparer, pair) are recorded.
struct Runtime {
  const char* what;
  const char* library;        ///< the library of their class records; nullptr: System class records
  const char* stringLibrary;  ///< the library named for System.String in their generic arguments
};

constexpr const char* kMscorlib = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
constexpr const char* kCoreLib = "System.Private.CoreLib, Version=8.0.0.0, Culture=neutral, PublicKeyToken=7cec85d7bea7798e";
constexpr const char* kNetStandard = "netstandard, Version=2.0.0.0, Culture=neutral, PublicKeyToken=cc7b13ffcd2d9ddb";
constexpr const char* kGameLibrary = "Gloomvault.Game, Version=1.2.0.0, Culture=neutral, PublicKeyToken=null";
constexpr std::int32_t kGameLibraryId = 2;
constexpr std::int32_t kSystemLibraryId = 3;

class Stream {
 public:
  explicit Stream(const Runtime& rt, std::string dictionaryClass = {}) : _rt(rt) {
    const std::string str = std::string("[[System.String, ") + rt.stringLibrary + "]";
    const std::string value = std::string("[PerLevelSaveData, ") + kGameLibrary + "]";
    _dictionary = dictionaryClass.empty() ? "System.Collections.Generic.Dictionary`2" + str + "," + value + "]"
                                          : dictionaryClass;
    _comparer = "System.Collections.Generic.GenericEqualityComparer`1" + str + "]";
    _pair = "System.Collections.Generic.KeyValuePair`2" + str + "," + value + "]";
  }

  std::vector<std::uint8_t> Write(const SaveData& d) {
    U8(N::SerializedStreamHeader);
    I32(1);
    I32(-1);
    I32(1);
    I32(0);
    Library(kGameLibraryId, kGameLibrary);
    // SaveData names the dictionary's class in its member types, so a
    // library of the system classes comes before it.
    if (_rt.library) Library(kSystemLibraryId, _rt.library);

    // SaveData
    Layout(N::ClassWithMembersAndTypes, 1, "SaveData", N::kSaveDataMembers);
    if (d.perLevelSaveDataDictionary) Ref(kDictionaryId); else U8(N::ObjectNull);
    I32(d.deathCount);
    U16(d.torchesLit);
    F32(d.playTime);
    String(d.currLevel);
    I32(d.powerUpLevel);
    U16(d.collectibleCount);
    U16(d.notesShown);
    U8(d.logoShown ? 1 : 0);
    String(d.currentMusicTheme);

    if (d.perLevelSaveDataDictionary) {
      const auto& dict = *d.perLevelSaveDataDictionary;
      // the dictionary
      Layout(SystemRecord(), kDictionaryId, _dictionary, N::kDictionaryMembers);
      I32(static_cast<std::int32_t>(dict.size()));  // Version
      Ref(kComparerId);
      I32(dict.empty() ? 0 : 3);  // HashSize
      Ref(kPairsId);
      // its comparer, a class without members
      U8(SystemRecord());
      I32(kComparerId);
      Str(_comparer);
      I32(0);
      if (_rt.library) I32(kSystemLibraryId);
      // the pairs
      U8(N::BinaryArray);
      I32(kPairsId);
      U8(N::ArraySingle);
      I32(1);
      I32(static_cast<std::int32_t>(dict.size()));
      SystemType(_pair);
      for (const auto& [name, record] : dict) {
        Begin(SystemRecord(), _pair, N::kPairMembers);
        String(name);
        PerLevel(record);
      }
    }
    for (const auto& [id, ints] : _arrays) {
      U8(N::ArraySinglePrimitive);
      I32(id);
      I32(static_cast<std::int32_t>(ints.size()));
      U8(N::PtInt32);
      for (std::int32_t v : ints) I32(v);
    }
    U8(N::MessageEnd);
    return _b;
  }

 private:
  static constexpr std::int32_t kDictionaryId = 4, kComparerId = 5, kPairsId = 6;

  N::RecordType SystemRecord() const {
    return _rt.library ? N::ClassWithMembersAndTypes : N::SystemClassWithMembersAndTypes;
  }
  /// The type information of a system type: its name, and its library when
  /// it is recorded as an ordinary class.
  void SystemType(const std::string& name) {
    U8(_rt.library ? N::BtClass : N::BtSystemClass);
    Str(name);
    if (_rt.library) I32(kSystemLibraryId);
  }

  std::string NameOf(const N::MemberLayout& m) const {
    if (m.binaryType != N::BtSystemClass) return std::string(m.typeName);
    if (m.name == "perLevelSaveDataDictionary") return _dictionary;
    if (m.name == "Comparer") return _comparer;
    return _pair + "[]";  // KeyValuePairs
  }

  template <std::size_t M>
  void Layout(N::RecordType type, std::int32_t id, const std::string& className, const N::MemberLayout (&members)[M]) {
    U8(type);
    I32(id);
    Str(className);
    I32(static_cast<std::int32_t>(M));
    for (const auto& m : members) Str(std::string(m.name));
    for (const auto& m : members)
      U8(m.binaryType == N::BtSystemClass && _rt.library ? std::uint8_t{N::BtClass} : m.binaryType);
    for (const auto& m : members) {
      switch (m.binaryType) {
        case N::BtPrimitive:
        case N::BtPrimitiveArray: U8(m.primitive); break;
        case N::BtSystemClass:
          Str(NameOf(m));
          if (_rt.library) I32(kSystemLibraryId);
          break;
        case N::BtClass:
          Str(NameOf(m));
          I32(kGameLibraryId);
          break;
        default: break;
      }
    }
    if (type == N::ClassWithMembersAndTypes) I32(className.rfind("System.", 0) == 0 ? kSystemLibraryId : kGameLibraryId);
  }

  /// A record of `className`: its whole layout the first time, ClassWithId after.
  template <std::size_t M>
  void Begin(N::RecordType type, const std::string& className, const N::MemberLayout (&members)[M]) {
    const std::int32_t id = _nextId++;
    auto it = _layouts.find(className);
    if (it == _layouts.end()) {
      _layouts[className] = id;
      Layout(type, id, className, members);
    } else {
      U8(N::ClassWithId);
      I32(id);
      I32(it->second);
    }
  }

  void PerLevel(const PerLevelSaveData& r) {
    Begin(N::ClassWithMembersAndTypes, "PerLevelSaveData", N::kPerLevelMembers);
    IntArray(r.litTorches);
    Vector2(r.playerPosition);
    // Every other list left out: a null record each (runs of nulls are
    // written as one record only inside arrays).
    for (int i = 0; i < 14; ++i) U8(N::ObjectNull);
    Camera(r.currCameraState);
    Begin(N::ClassWithMembersAndTypes, "QuickRespawnerData", N::kQuickRespawnerMembers);
    Camera(r.lastQuickRespawner.cameraState);
    Vector2(r.lastQuickRespawner.currentRespawnPos);
    F32(r.lastQuickRespawner.playerFacingDirection);
    String(r.lastQuickRespawner.levelName);
    I32(r.lastQuickRespawner.lastDestSpawner);
  }
  void Vector2(const SerializableV2& v) {
    Begin(N::ClassWithMembersAndTypes, "SerializableV2", N::kVector2Members);
    F32(v.x);
    F32(v.y);
  }
  void Camera(const CameraStateData& c) {
    Begin(N::ClassWithMembersAndTypes, "CameraStateData", N::kCameraStateMembers);
    U8(c.haltX);
    U8(c.haltY);
    F32(c.fixedXPos);
    F32(c.fixedYPos);
  }
  void IntArray(const SaveIdArray& a) {
    if (!a) return U8(N::ObjectNull);
    const std::int32_t id = _nextId++;
    _arrays.emplace_back(id, *a);
    Ref(id);
  }
  /// A string written once, referenced after.
  void String(const std::optional<std::string>& s) {
    if (!s) return U8(N::ObjectNull);
    if (auto it = _strings.find(*s); it != _strings.end()) return Ref(it->second);
    const std::int32_t id = _nextId++;
    _strings[*s] = id;
    U8(N::BinaryObjectString);
    I32(id);
    Str(*s);
  }
  void Library(std::int32_t id, const char* name) {
    U8(N::BinaryLibrary);
    I32(id);
    Str(name);
  }
  void Ref(std::int32_t id) {
    U8(N::MemberReference);
    I32(id);
  }

  void U8(std::uint8_t v) { _b.push_back(v); }
  void U16(std::uint16_t v) { Raw(&v, 2); }
  void I32(std::int32_t v) { Raw(&v, 4); }
  void F32(float v) { Raw(&v, 4); }
  void Raw(const void* p, std::size_t n) {
    const auto* c = static_cast<const std::uint8_t*>(p);
    _b.insert(_b.end(), c, c + n);
  }
  /// A length-prefixed string (7 bits of the length per byte, low first).
  void Str(const std::string& s) {
    std::size_t n = s.size();
    do {
      std::uint8_t b = n & 0x7f;
      n >>= 7;
      U8(n ? (b | 0x80) : b);
    } while (n);
    Raw(s.data(), s.size());
  }

  const Runtime& _rt;
  std::string _dictionary, _comparer, _pair;
  std::vector<std::uint8_t> _b;
  std::int32_t _nextId = 7;
  std::map<std::string, std::int32_t> _layouts, _strings;
  std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> _arrays;
};

PerLevelSaveData Level(float x, std::vector<std::int32_t> torches) {
  PerLevelSaveData r;
  r.litTorches = std::move(torches);
  r.playerPosition = {x, -3.25f};
  r.currCameraState = {true, false, 12.5f, 0.f};
  r.lastQuickRespawner.cameraState = {false, true, 0.f, -7.75f};
  r.lastQuickRespawner.currentRespawnPos = {x, -3.25f};
  r.lastQuickRespawner.playerFacingDirection = -1.f;
  r.lastQuickRespawner.levelName = "Level3";
  r.lastQuickRespawner.lastDestSpawner = 2;
  return r;
}

SaveData Saved() {
  SaveData d;
  d.perLevelSaveDataDictionary.emplace();
  (*d.perLevelSaveDataDictionary)["Level2"] = Level(4.5f, {11, 12});
  (*d.perLevelSaveDataDictionary)["Level3"] = Level(88.f, {});
  d.deathCount = 17;
  d.playTime = 1234.5f;
  d.currLevel = "Level3";  // shared with the pair's key and the respawner's level
  d.powerUpLevel = 5;
  d.collectibleCount = 6;
  d.notesShown = 2;
  d.logoShown = true;
  d.currentMusicTheme = "level3intro";
  return d;
}

const Runtime kRuntimes[] = {
    {".NET Framework: System class records", nullptr, kMscorlib},
    {".NET Core and .NET 5+: class records of System.Private.CoreLib", kCoreLib, kCoreLib},
    {"System.Private.CoreLib records whose arguments name mscorlib", kCoreLib, kMscorlib},
    {"netstandard: class records of netstandard", kNetStandard, kNetStandard},
};

TEST(SaveFromOtherRuntimes, TheDictionaryItsComparerAndPairsReadAsSystemOrLibraryClassRecords) {
  const SaveData d = Saved();
  for (const Runtime& rt : kRuntimes) {
    SCOPED_TRACE(rt.what);
    const std::vector<std::uint8_t> bytes = Stream(rt).Write(d);
    auto decoded = DecodeSaveData(bytes);
    ASSERT_TRUE(decoded) << decoded.error().ToString();
    EXPECT_EQ(*decoded, d);
    // The same through the general reader alone (our direct reader declines
    // any layout but our writer's).
    auto general = N::DecodeSaveDataGeneral(bytes);
    ASSERT_TRUE(general) << general.error().ToString();
    EXPECT_EQ(*general, d);
    // An empty dictionary (HashSize 0, no pairs) and none at all.
    SaveData empty = d;
    empty.perLevelSaveDataDictionary.emplace();
    auto e = DecodeSaveData(Stream(rt).Write(empty));
    ASSERT_TRUE(e) << e.error().ToString();
    EXPECT_EQ(*e, empty);
    SaveData none = d;
    none.perLevelSaveDataDictionary.reset();
    auto n = DecodeSaveData(Stream(rt).Write(none));
    ASSERT_TRUE(n) << n.error().ToString();
    EXPECT_EQ(*n, none);
  }
}

TEST(SaveFromOtherRuntimes, ALibraryClassThatIsNoDictionaryStaysRefused) {
  const Runtime& rt = kRuntimes[1];
  for (const char* other : {"System.Collections.Generic.SortedDictionary`2[[System.String, System.Private.CoreLib]]",
                            "System.Collections.Hashtable", "Gloomvault.Dictionary`2[[System.String, x]]"}) {
    SCOPED_TRACE(other);
    auto decoded = DecodeSaveData(Stream(rt, other).Write(Saved()));
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.error().ToString().find(other), std::string::npos) << decoded.error().ToString();
  }
}

}  // namespace
