/*
 * Supplies the codes, class names and member tables that describe a save as a .NET binary stream.
 * The enums give the byte values that tag records, member types and primitives, and two constexpr
 * functions turn a primitive code into its width or its validity. The MemberLayout tables then
 * list the save's classes, where a BtClass or BtSystemClass entry also names the class of the
 * nested record. The reader matches a record's members to a table by name and from then on
 * addresses them by table index, so moving an entry means changing the index constants in
 * NrbfReader.cpp with it.
 */
#pragma once
// Constants of the MS-NRBF format as the save codec uses them (internal to
// world/saveload).

#include <cstdint>
#include <string_view>

namespace Hob::SaveLoadSystem::Nrbf {

enum RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

enum BinaryType : std::uint8_t {
    BtPrimitive = 0,
    BtString = 1,
    BtObject = 2,
    BtSystemClass = 3,
    BtClass = 4,
    BtObjectArray = 5,
    BtStringArray = 6,
    BtPrimitiveArray = 7,
};

// The codes start at 1 and have no entry for 4. PtNull and PtString are listed, but PrimitiveSize
// gives 0 for them and IsValidPrimitive refuses them, so the reader rejects both as a member or
// element type.
enum PrimitiveType : std::uint8_t {
    PtBoolean = 1,
    PtByte = 2,
    PtChar = 3,
    PtDecimal = 5,
    PtDouble = 6,
    PtInt16 = 7,
    PtInt32 = 8,
    PtInt64 = 9,
    PtSByte = 10,
    PtSingle = 11,
    PtTimeSpan = 12,
    PtDateTime = 13,
    PtUInt16 = 14,
    PtUInt32 = 15,
    PtUInt64 = 16,
    PtNull = 17,
    PtString = 18,
};

enum BinaryArrayType : std::uint8_t { ArraySingle = 0 };

/// Size in bytes of a fixed-size primitive; 0 for Char and Decimal (variable) and for invalid codes.
constexpr int PrimitiveSize(std::uint8_t t) {
    // A nonzero result lets the reader find the end of a block by arithmetic alone: ten Int32
    // values take 10 * 4 = 40 bytes. For Char and Decimal the zero sends it to code that works out
    // the end of each value from its own bytes.
    switch (t) {
        case PtBoolean:
        case PtByte:
        case PtSByte: return 1;
        case PtInt16:
        case PtUInt16: return 2;
        case PtInt32:
        case PtUInt32:
        case PtSingle: return 4;
        case PtDouble:
        case PtInt64:
        case PtUInt64:
        case PtTimeSpan:
        case PtDateTime: return 8;
        default: return 0;
    }
}

// Char and Decimal are named here because their size of 0 would otherwise make them look like
// unknown codes.
constexpr bool IsValidPrimitive(std::uint8_t t) { return PrimitiveSize(t) != 0 || t == PtChar || t == PtDecimal; }

// Names .NET records for the classes of the save.
inline constexpr std::string_view kLibraryName = "Gloomvault, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr std::string_view kDictionaryName =
    "System.Collections.Generic.Dictionary`2[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089],[PerLevelSaveData, Gloomvault, Version=0.0.0.0, Culture=neutral, "
    "PublicKeyToken=null]]";
inline constexpr std::string_view kComparerName =
    "System.Collections.Generic.GenericEqualityComparer`1[[System.String, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
inline constexpr std::string_view kPairName =
    "System.Collections.Generic.KeyValuePair`2[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089],[PerLevelSaveData, Gloomvault, Version=0.0.0.0, Culture=neutral, "
    "PublicKeyToken=null]]";
inline constexpr std::string_view kPairArrayName =
    "System.Collections.Generic.KeyValuePair`2[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089],[PerLevelSaveData, Gloomvault, Version=0.0.0.0, Culture=neutral, "
    "PublicKeyToken=null]][]";

// What the reader requires of the system classes, whatever their generic arguments.
inline constexpr std::string_view kDictionaryPrefix = "System.Collections.Generic.Dictionary`2[[System.String,";
// Comparing only this far fixes the key type as string and leaves the value type and the assembly
// details open; the class of the value is checked when each level record is opened.
inline constexpr std::string_view kPairPrefix = "System.Collections.Generic.KeyValuePair`2[[System.String,";

}  // namespace Hob::SaveLoadSystem::Nrbf

namespace Hob::SaveLoadSystem::Nrbf {

/// One member of a class layout: its name and its declared type.
struct MemberLayout {
    std::string_view name;
    std::uint8_t binaryType;
    std::uint8_t primitive = 0;      ///< for BtPrimitive and BtPrimitiveArray
    std::string_view typeName = {};  ///< for BtClass (in the game library) and BtSystemClass
};

// The layouts the writer emits and the reader expects, members in stored order.
inline constexpr MemberLayout kSaveDataMembers[] = {
    {"perLevelSaveDataDictionary", BtSystemClass, 0, kDictionaryName},
    {"deathCount", BtPrimitive, PtInt32},
    {"torchesLit", BtPrimitive, PtUInt16},
    {"playTime", BtPrimitive, PtSingle},
    {"currLevel", BtString},
    {"powerUpLevel", BtPrimitive, PtInt32},
    {"collectibleCount", BtPrimitive, PtUInt16},
    {"notesShown", BtPrimitive, PtUInt16},
    {"logoShown", BtPrimitive, PtBoolean},
    {"currentMusicTheme", BtString},
};

// KeyValuePairs stands last because the reader treats the members from index 3 on as optional for
// this class.
inline constexpr MemberLayout kDictionaryMembers[] = {
    {"Version", BtPrimitive, PtInt32},
    {"Comparer", BtSystemClass, 0, kComparerName},
    {"HashSize", BtPrimitive, PtInt32},
    {"KeyValuePairs", BtSystemClass, 0, kPairArrayName},
};

inline constexpr MemberLayout kPairMembers[] = {
    {"key", BtString},
    {"value", BtClass, 0, "PerLevelSaveData"},
};

// ReadPerLevel pairs the Int32 arrays with a pointer table by position and reads entries 1, 13,
// 14, 16 and 17 by number. A member added in the middle therefore has to shift both.
inline constexpr MemberLayout kPerLevelMembers[] = {
    {"litTorches", BtPrimitiveArray, PtInt32},
    {"playerPosition", BtClass, 0, "SerializableV2"},
    {"beatenSeqDoorIds", BtPrimitiveArray, PtInt32},
    {"beatenLockedDoorIds", BtPrimitiveArray, PtInt32},
    {"beatenZombieIds", BtPrimitiveArray, PtInt32},
    {"notesRead", BtPrimitiveArray, PtInt32},
    {"goldenNotesRead", BtPrimitiveArray, PtInt32},
    {"collectiblesCollected", BtPrimitiveArray, PtInt32},
    {"autosavesUsed", BtPrimitiveArray, PtInt32},
    {"brokenSolidTiles", BtPrimitiveArray, PtInt32},
    {"activeJumpBubbles", BtPrimitiveArray, PtInt32},
    {"beatenAutoFireballs", BtPrimitiveArray, PtInt32},
    {"activeFireballTilesId", BtPrimitiveArray, PtInt32},
    {"activeFireballTilesData", BtClass, 0, "MovingFireballSaveData[]"},
    {"activeZombiesPos", BtClass, 0, "ActiveZombieSaveData[]"},
    {"uncommitedDeadZombieIds", BtPrimitiveArray, PtInt32},
    {"currCameraState", BtClass, 0, "CameraStateData"},
    {"lastQuickRespawner", BtClass, 0, "QuickRespawnerData"},
};

inline constexpr MemberLayout kVector2Members[] = {
    {"x", BtPrimitive, PtSingle},
    {"y", BtPrimitive, PtSingle},
};

// Each member has a fixed size, so in this order a record's values take 1 + 1 + 4 + 4 = 10 bytes,
// with fixedXPos at byte 2 and fixedYPos at byte 6.
inline constexpr MemberLayout kCameraStateMembers[] = {
    {"haltX", BtPrimitive, PtBoolean},
    {"haltY", BtPrimitive, PtBoolean},
    {"fixedXPos", BtPrimitive, PtSingle},
    {"fixedYPos", BtPrimitive, PtSingle},
};

inline constexpr MemberLayout kQuickRespawnerMembers[] = {
    {"cameraState", BtClass, 0, "CameraStateData"},   {"currentRespawnPos", BtClass, 0, "SerializableV2"},
    {"playerFacingDirection", BtPrimitive, PtSingle}, {"levelName", BtString},
    {"lastDestSpawner", BtPrimitive, PtInt32},
};

inline constexpr MemberLayout kFireballMembers[] = {
    {"id", BtPrimitive, PtInt32},
    {"time", BtPrimitive, PtSingle},
};

// The nested position record keeps this class from being packed, so each zombie takes two value
// cells in the reader, unlike a fireball.
inline constexpr MemberLayout kZombieMembers[] = {
    {"id", BtPrimitive, PtInt32},
    {"position", BtClass, 0, "SerializableV2"},
};

}  // namespace Hob::SaveLoadSystem::Nrbf
