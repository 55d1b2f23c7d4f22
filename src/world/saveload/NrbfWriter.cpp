// The MS-NRBF writer for SaveData. Objects are written in the order .NET's
// BinaryFormatter uses: the root, then every referenced object (dictionary,
// arrays) in the order its reference was written; value records inline.
// Everything goes into one byte buffer through a raw cursor; capacity is
// checked once per record, not per field.

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "world/saveload/Base64.hpp"
#include "world/saveload/NrbfFormat.hpp"
#include "world/saveload/SaveDataCodec.hpp"

namespace Hob::SaveLoadSystem {
namespace {

using namespace Nrbf;

// Numbers, floats and whole integer arrays go into the stream by memcpy, and the format is
// little-endian. On a big-endian host each value would come out byte-reversed, so the build stops
// here instead.
static_assert(std::endian::native == std::endian::little,
              "the writer copies little-endian values as they lie in memory");

// The root and the library have fixed ids, because the header and the class layouts name them. The
// counter for all other objects starts just after them, at 3.
constexpr std::int32_t kRootId = 1;
constexpr std::int32_t kLibraryId = 2;
// Longest text, in bytes, that WriteString shares between uses. The limit is inclusive, so a
// 64-byte string is still shared and a 65-byte one is not.
constexpr std::size_t kLongString = 64;

/// The smallest bucket count of .NET's prime table that holds `count` entries
/// (the HashSize a dictionary grown by adding that many entries reports).
std::int32_t DotNetHashSize(std::size_t count) {
    // Must stay in ascending order, since the search below takes the first entry that is large
    // enough: 5 entries give 7, and 7 entries also give 7.
    static constexpr std::int32_t primes[] = {
        3,      7,       11,      17,      23,      29,      37,      47,      59,      71,      89,      107,
        131,    163,     197,     239,     293,     353,     431,     521,     631,     761,     919,     1103,
        1327,   1597,    1931,    2333,    2801,    3371,    4049,    4861,    5839,    7013,    8419,    10103,
        12143,  14591,   17519,   21023,   25229,   30293,   36353,   43627,   52361,   62851,   75431,   90523,
        108631, 130363,  156437,  187751,  225307,  270371,  324449,  389357,  467237,  560689,  672827,  807403,
        968897, 1162687, 1395263, 1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
    for (std::int32_t p : primes)
        if (static_cast<std::size_t>(p) >= count) return p;
    // Reached only past the last table entry. Setting the low bit gives an odd number no smaller
    // than the count, so 7199370 becomes 7199371; it need not be prime.
    return static_cast<std::int32_t>(count | 1);
}

// Write cursor over a vector whose size is the room available, not the bytes written. The put
// methods do no bounds check: a caller must have asked Need for at least as many bytes as it then
// writes, or the cursor runs past the buffer.
class Sink {
public:
    // A buffer that is already large enough keeps its size, and its old bytes are overwritten from
    // the start. This lets a caller reuse one vector for many saves.
    Sink(std::vector<std::uint8_t>& buffer, std::size_t estimate) : _buf(buffer) {
        if (_buf.size() < estimate) _buf.resize(estimate);
        _p = _buf.data();
        _end = _buf.data() + _buf.size();
    }

    /// Makes room for n more bytes.
    void Need(std::size_t n) {
        // Measured from the current cursor, so requests do not add up. After a nested write that
        // used its own Need, the caller has to ask again for its remaining fields.
        if (static_cast<std::size_t>(_end - _p) < n) Grow(n);
    }

    void U8(std::uint8_t v) { *_p++ = v; }
    void I32(std::int32_t v) {
        std::memcpy(_p, &v, 4);
        _p += 4;
    }
    void U16(std::uint16_t v) {
        std::memcpy(_p, &v, 2);
        _p += 2;
    }
    void F32(float v) {
        std::memcpy(_p, &v, 4);
        _p += 4;
    }
    void Raw(const void* data, std::size_t n) {
        // An empty vector may return a null data pointer, which memcpy must not receive even for
        // zero bytes.
        if (n != 0) std::memcpy(_p, data, n);
        _p += n;
    }
    /// A length-prefixed string; needs at most 5 + size bytes.
    void Str(std::string_view s) {
        auto n = static_cast<std::uint32_t>(s.size());
        // Seven bits per byte, lowest first, with the top bit set while more follow. A length of
        // 300 becomes 0xAC 0x02; a 32-bit length takes at most five bytes.
        while (n >= 0x80) {
            *_p++ = static_cast<std::uint8_t>(n | 0x80);
            n >>= 7;
        }
        *_p++ = static_cast<std::uint8_t>(n);
        Raw(s.data(), s.size());
    }

    // Cuts off the unused tail, which holds zeros or bytes from an earlier use. It has to be the
    // last call, since _end is not updated to the shorter size.
    void Finish() { _buf.resize(static_cast<std::size_t>(_p - _buf.data())); }

private:
    void Grow(std::size_t n) {
        // The resize may move the storage, so the position is kept as an offset and both pointers
        // are rebuilt from it.
        std::size_t used = static_cast<std::size_t>(_p - _buf.data());
        // Doubling keeps repeated growth cheap, and the second term covers one large request. With
        // 4000 of 4096 bytes used and 500 wanted, the new size is 8596, not 8192.
        _buf.resize(std::max(_buf.size() * 2, used + n + 4096));
        _p = _buf.data() + used;
        _end = _buf.data() + _buf.size();
    }

    std::vector<std::uint8_t>& _buf;
    std::uint8_t* _p;
    std::uint8_t* _end;
};

template <std::size_t N>
std::size_t LayoutBytes(std::string_view className, const MemberLayout (&members)[N]) {
    // An upper bound, not the exact size. It counts five bytes for each length prefix, and for
    // each member a primitive code, a type name and a library id, though a member uses only some
    // of these.
    std::size_t n = 1 + 4 + 5 + className.size() + 4 + 4;
    for (const auto& m : members) n += 5 + m.name.size() + 1 + 1 + 5 + m.typeName.size() + 4;
    return n;
}

/// The value-record classes, each of which gets its full layout once per stream.
enum InlineClass { kPair, kPerLevel, kVector2, kCameraState, kQuickRespawner, kFireball, kZombie, kInlineClassCount };

// Writes one stream and is then used up, since its ids, known layouts and shared strings belong to
// that stream. It keeps pointers and views into the save data, which must stay unchanged until Run
// returns. The direct reader accepts exactly this record order and id numbering, so a change here
// must be matched there, or streams fall to the general reader.
class Writer {
public:
    Writer(const SaveData& data, std::vector<std::uint8_t>& out) : _data(data), _s(out, Estimate(data)) {
        // A level queues at most 15 arrays (13 id arrays, fireballs, zombies), and the dictionary
        // adds three entries. Five levels need at most 78 places and get 88.
        _pending.reserve(8 + 16 * (data.perLevelSaveDataDictionary ? data.perLevelSaveDataDictionary->size() : 0));
    }

    void Run() {
        // The header is a type byte and four integers, 17 bytes. The library record is a type
        // byte, an id and a string.
        _s.Need(17 + 5 + 5 + kLibraryName.size());
        _s.U8(SerializedStreamHeader);
        _s.I32(kRootId);
        _s.I32(-1);
        _s.I32(1);
        _s.I32(0);
        _s.U8(BinaryLibrary);
        _s.I32(kLibraryId);
        _s.Str(kLibraryName);

        WriteSaveData();
        // Indexed, with the size read again each turn, because writing one object can append
        // others. Going front to back writes the objects in the order their references were
        // issued.
        for (std::size_t i = 0; i < _pending.size(); ++i) {
            const Pending p = _pending[i];  // WritePending may add entries
            WritePending(p);
        }

        _s.Need(1);
        _s.U8(MessageEnd);
        _s.Finish();
    }

private:
    enum class PendingKind { Dictionary, Comparer, PairArray, IntArray, FireballArray, ZombieArray };
    // The kind alone tells what type the untyped pointer has, so Defer and WritePending must agree
    // on it. The comparer has no data and carries a null pointer.
    struct Pending {
        PendingKind kind;
        const void* what;
        std::int32_t id;
    };

    // Only the starting size of the buffer. A low guess costs a reallocation, never correctness,
    // since each write still goes through Need.
    static std::size_t Estimate(const SaveData& d) {
        std::size_t n = 4096;
        auto str = [](const std::optional<std::string>& s) { return s ? s->size() + 10 : 1; };
        n += str(d.currLevel) + str(d.currentMusicTheme);
        if (d.perLevelSaveDataDictionary) {
            for (const auto& [name, r] : *d.perLevelSaveDataDictionary) {
                n += 400 + 2 * name.size() + str(r.lastQuickRespawner.levelName);
                for (const SaveIdArray* a : IdArrays(r))
                    if (*a) n += 14 + 4 * (*a)->size();
                // A repeated fireball takes 17 bytes: 9 for its ClassWithId record and 8 for its
                // fields. A zombie takes 30, as its position is a second inline record. The first
                // of each class is longer because it carries the layout.
                if (r.activeFireballTilesData) n += 32 + 17 * r.activeFireballTilesData->size();
                if (r.activeZombiesPos) n += 32 + 30 * r.activeZombiesPos->size();
            }
        }
        return n;
    }

    // Serves the size estimate only, so the order here has no effect on the stream; WritePerLevel
    // sets that. The pointers are valid as long as the record is.
    static std::array<const SaveIdArray*, 13> IdArrays(const PerLevelSaveData& r) {
        return {&r.litTorches,
                &r.beatenSeqDoorIds,
                &r.beatenLockedDoorIds,
                &r.beatenZombieIds,
                &r.notesRead,
                &r.goldenNotesRead,
                &r.collectiblesCollected,
                &r.autosavesUsed,
                &r.brokenSolidTiles,
                &r.activeJumpBubbles,
                &r.beatenAutoFireballs,
                &r.activeFireballTilesId,
                &r.uncommitedDeadZombieIds};
    }

    // One counter serves strings, deferred objects and inline values, so no number is used twice.
    // If both root strings are short and distinct, the dictionary gets 3, the strings 4 and 5, the
    // comparer 6, the pair array 7 and the first pair -8.
    std::int32_t NextId() { return _nextId++; }

    // Fixes the object's id now and writes the object later. The caller must write a reference
    // with the returned id, or nothing in the stream will point to the object.
    std::int32_t Defer(PendingKind kind, const void* what) {
        std::int32_t id = NextId();
        _pending.push_back({kind, what, id});
        return id;
    }

    // The target may come later in the stream, as it does for each deferred object, or earlier, as
    // for a shared string.
    void Reference(std::int32_t id) {
        _s.Need(5);
        _s.U8(MemberReference);
        _s.I32(id);
    }
    // Stands for an absent value. An empty array or string is different: it gets a record of its
    // own with length zero, so the two stay distinct when read.
    void Null() {
        _s.Need(1);
        _s.U8(ObjectNull);
    }

    template <std::size_t N>
    void WriteLayout(RecordType type, std::int32_t id, std::string_view className, const MemberLayout (&members)[N]) {
        _s.Need(LayoutBytes(className, members));
        _s.U8(type);
        _s.I32(id);
        _s.Str(className);
        _s.I32(static_cast<std::int32_t>(N));
        // Three passes, because the format groups the data by kind: all names, then all type
        // codes, then the extra type details. The values follow the layout in the same member
        // order, without tags.
        for (const auto& m : members) _s.Str(m.name);
        for (const auto& m : members) _s.U8(m.binaryType);
        for (const auto& m : members) {
            // Only some type codes have details. A primitive adds its code, a system class its
            // name, and a class of ours its name and library; the remaining kinds add nothing.
            switch (m.binaryType) {
                case BtPrimitive:
                case BtPrimitiveArray: _s.U8(m.primitive); break;
                case BtSystemClass: _s.Str(m.typeName); break;
                case BtClass:
                    _s.Str(m.typeName);
                    _s.I32(kLibraryId);
                    break;
                default: break;
            }
        }
        if (type == ClassWithMembersAndTypes) _s.I32(kLibraryId);
    }

    /// Starts an inline value record: its full layout the first time, ClassWithId after.
    template <std::size_t N>
    void BeginValue(InlineClass c, RecordType type, std::string_view className, const MemberLayout (&members)[N]) {
        // Inline values take the negated number. An id is used up on each call, also when only the
        // short form is written.
        std::int32_t id = -NextId();
        // Zero means the layout has not been written yet; it cannot be a real id, since numbering
        // starts at 3. If the first vector had id -12, a later one with id -20 writes just the
        // type byte, -20 and -12.
        if (_layoutId[c] == 0) {
            WriteLayout(type, id, className, members);
            _layoutId[c] = id;
        } else {
            _s.Need(9);
            _s.U8(ClassWithId);
            _s.I32(id);
            _s.I32(_layoutId[c]);
        }
    }

    void WriteString(const std::optional<std::string>& s) {
        if (!s) return Null();
        WriteString(std::string_view(*s));
    }
    void WriteString(std::string_view s) {
        // Each distinct short string is written once and referenced after. Long
        // ones are written in full each time, so that no value of ours grows
        // much when read back (the reader limits that growth).
        const bool share = s.size() <= kLongString;
        if (share) {
            // A linear search, so its cost grows with the number of distinct short strings. A
            // level name used as dictionary key and again as the respawner's level is written
            // once, then as a five-byte reference.
            for (const auto& [text, id] : _strings)
                if (text == s) return Reference(id);
        }
        std::int32_t id = NextId();
        // Stores a view, not a copy, so the text must live as long as the writer. Strings are
        // written at once, not deferred, so the id is already defined when a later reference uses
        // it.
        if (share) _strings.emplace_back(s, id);
        _s.Need(10 + s.size());
        _s.U8(BinaryObjectString);
        _s.I32(id);
        _s.Str(s);
    }

    // The values carry no names, so the calls must follow the order and widths in
    // kSaveDataMembers. Swapping two of them would make a reader assign values to the wrong
    // members.
    void WriteSaveData() {
        WriteLayout(ClassWithMembersAndTypes, kRootId, "SaveData", kSaveDataMembers);
        _nextId = kLibraryId + 1;
        if (_data.perLevelSaveDataDictionary)
            Reference(Defer(PendingKind::Dictionary, &*_data.perLevelSaveDataDictionary));
        else
            Null();
        // Covers the next three fields, 4 + 2 + 4 bytes. The string after them reserves its own
        // room, so the fields behind it need a new request.
        _s.Need(10);
        _s.I32(_data.deathCount);
        _s.U16(_data.torchesLit);
        _s.F32(_data.playTime);
        WriteString(_data.currLevel);
        _s.Need(9);
        _s.I32(_data.powerUpLevel);
        _s.U16(_data.collectibleCount);
        _s.U16(_data.notesShown);
        _s.U8(_data.logoShown ? 1 : 0);
        WriteString(_data.currentMusicTheme);
    }

    void WritePending(const Pending& p) {
        switch (p.kind) {
            case PendingKind::Dictionary:
                return WriteDictionary(p.id, *static_cast<const PerLevelSaveDataDictionary*>(p.what));
            case PendingKind::Comparer:
                _s.Need(16 + kComparerName.size());
                _s.U8(SystemClassWithMembersAndTypes);
                _s.I32(p.id);
                _s.Str(kComparerName);
                _s.I32(0);
                return;
            case PendingKind::PairArray:
                return WritePairArray(p.id, *static_cast<const PerLevelSaveDataDictionary*>(p.what));
            case PendingKind::IntArray: {
                const auto& v = *static_cast<const std::vector<std::int32_t>*>(p.what);
                _s.Need(10 + 4 * v.size());
                // An empty array still gets its header, with length zero. The elements are copied
                // as one block, which relies on the little-endian check at the top.
                _s.U8(ArraySinglePrimitive);
                _s.I32(p.id);
                _s.I32(static_cast<std::int32_t>(v.size()));
                _s.U8(PtInt32);
                _s.Raw(v.data(), 4 * v.size());
                return;
            }
            case PendingKind::FireballArray: {
                const auto& v = *static_cast<const std::vector<MovingFireballSaveData>*>(p.what);
                BeginStructArray(p.id, v.size(), "MovingFireballSaveData");
                for (const auto& f : v) {
                    BeginValue(kFireball, ClassWithMembersAndTypes, "MovingFireballSaveData", kFireballMembers);
                    _s.Need(8);
                    _s.I32(f.id);
                    _s.F32(f.time);
                }
                return;
            }
            case PendingKind::ZombieArray: {
                const auto& v = *static_cast<const std::vector<ActiveZombieSaveData>*>(p.what);
                BeginStructArray(p.id, v.size(), "ActiveZombieSaveData");
                for (const auto& z : v) {
                    BeginValue(kZombie, ClassWithMembersAndTypes, "ActiveZombieSaveData", kZombieMembers);
                    // Room for the id alone, as WriteVector2 reserves its own space.
                    _s.Need(4);
                    _s.I32(z.id);
                    WriteVector2(z.position);
                }
                return;
            }
        }
    }

    void BeginStructArray(std::int32_t id, std::size_t length, std::string_view elementClass) {
        // The fixed fields take 20 bytes plus up to four more for the length prefix beyond its
        // first byte. The elements must follow directly, exactly as many as the length says.
        _s.Need(24 + elementClass.size());
        _s.U8(BinaryArray);
        _s.I32(id);
        _s.U8(ArraySingle);
        _s.I32(1);
        _s.I32(static_cast<std::int32_t>(length));
        _s.U8(BtClass);
        _s.Str(elementClass);
        _s.I32(kLibraryId);
    }

    void WriteDictionary(std::int32_t id, const PerLevelSaveDataDictionary& dict) {
        WriteLayout(SystemClassWithMembersAndTypes, id, kDictionaryName, kDictionaryMembers);
        _s.Need(4);
        _s.I32(5);  // Version: what a dictionary filled by five adds reports; .NET does not check it
        // Deferred before the pair array, so the comparer gets the lower id and is written first.
        Reference(Defer(PendingKind::Comparer, nullptr));
        _s.Need(4);
        _s.I32(DotNetHashSize(dict.size()));
        Reference(Defer(PendingKind::PairArray, &dict));
    }

    void WritePairArray(std::int32_t id, const PerLevelSaveDataDictionary& dict) {
        _s.Need(24 + kPairName.size());
        _s.U8(BinaryArray);
        _s.I32(id);
        _s.U8(ArraySingle);
        _s.I32(1);
        _s.I32(static_cast<std::int32_t>(dict.size()));
        _s.U8(BtSystemClass);
        _s.Str(kPairName);
        // Each pair is written inline as its key and then its level record, in the dictionary's
        // iteration order. The arrays of all levels come after the whole pair array.
        for (const auto& [name, record] : dict) {
            BeginValue(kPair, SystemClassWithMembersAndTypes, kPairName, kPairMembers);
            WriteString(std::string_view(name));
            WritePerLevel(record);
        }
    }

    void WriteIdArray(const SaveIdArray& a) {
        if (a)
            Reference(Defer(PendingKind::IntArray, &*a));
        else
            Null();
    }

    // Here too the call order must match the member table. Arrays leave only a reference or a null
    // in this record, while positions, camera state and respawner data are written in place.
    void WritePerLevel(const PerLevelSaveData& r) {
        BeginValue(kPerLevel, ClassWithMembersAndTypes, "PerLevelSaveData", kPerLevelMembers);
        WriteIdArray(r.litTorches);
        WriteVector2(r.playerPosition);
        WriteIdArray(r.beatenSeqDoorIds);
        WriteIdArray(r.beatenLockedDoorIds);
        WriteIdArray(r.beatenZombieIds);
        WriteIdArray(r.notesRead);
        WriteIdArray(r.goldenNotesRead);
        WriteIdArray(r.collectiblesCollected);
        WriteIdArray(r.autosavesUsed);
        WriteIdArray(r.brokenSolidTiles);
        WriteIdArray(r.activeJumpBubbles);
        WriteIdArray(r.beatenAutoFireballs);
        WriteIdArray(r.activeFireballTilesId);
        if (r.activeFireballTilesData)
            Reference(Defer(PendingKind::FireballArray, &*r.activeFireballTilesData));
        else
            Null();
        if (r.activeZombiesPos)
            Reference(Defer(PendingKind::ZombieArray, &*r.activeZombiesPos));
        else
            Null();
        WriteIdArray(r.uncommitedDeadZombieIds);
        WriteCameraState(r.currCameraState);
        // The respawner is itself an inline record with nested ones, so its camera state and
        // position reuse the layouts already written for this level's own.
        BeginValue(kQuickRespawner, ClassWithMembersAndTypes, "QuickRespawnerData", kQuickRespawnerMembers);
        WriteCameraState(r.lastQuickRespawner.cameraState);
        WriteVector2(r.lastQuickRespawner.currentRespawnPos);
        _s.Need(4);
        _s.F32(r.lastQuickRespawner.playerFacingDirection);
        WriteString(r.lastQuickRespawner.levelName);
        _s.Need(4);
        _s.I32(r.lastQuickRespawner.lastDestSpawner);
    }

    void WriteVector2(const SerializableV2& v) {
        BeginValue(kVector2, ClassWithMembersAndTypes, "SerializableV2", kVector2Members);
        _s.Need(8);
        _s.F32(v.x);
        _s.F32(v.y);
    }

    void WriteCameraState(const CameraStateData& c) {
        BeginValue(kCameraState, ClassWithMembersAndTypes, "CameraStateData", kCameraStateMembers);
        _s.Need(10);
        _s.U8(c.haltX ? 1 : 0);
        _s.U8(c.haltY ? 1 : 0);
        _s.F32(c.fixedXPos);
        _s.F32(c.fixedYPos);
    }

    // Declared before the sink, and Estimate is static, so the constructor can size the buffer
    // before the other members exist.
    const SaveData& _data;
    Sink _s;
    std::int32_t _nextId = kLibraryId + 1;
    std::int32_t _layoutId[kInlineClassCount] = {};
    // Entries are never removed; the loop in Run just moves past them.
    std::vector<Pending> _pending;
    std::vector<std::pair<std::string_view, std::int32_t>> _strings;
};

}  // namespace

// Replaces whatever the vector held and leaves it at the exact stream length. Its storage is
// reused when large enough.
void EncodeSaveData(const SaveData& data, std::vector<std::uint8_t>& out) { Writer(data, out).Run(); }

std::vector<std::uint8_t> EncodeSaveData(const SaveData& data) {
    std::vector<std::uint8_t> out;
    EncodeSaveData(data, out);
    return out;
}

// Both buffers belong to the caller and can be kept between saves to avoid new allocations.
// Afterwards the scratch buffer still holds the binary stream that the text encodes.
void EncodeSaveDataText(const SaveData& data, std::vector<std::uint8_t>& scratch, std::string& out) {
    EncodeSaveData(data, scratch);
    Base64Encode(scratch, out);
}

std::string EncodeSaveDataText(const SaveData& data) {
    std::vector<std::uint8_t> scratch;
    std::string out;
    EncodeSaveDataText(data, scratch, out);
    return out;
}

}  // namespace Hob::SaveLoadSystem
