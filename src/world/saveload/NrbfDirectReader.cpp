// The direct MS-NRBF reader: one pass over a stream of our writer's layout,
// straight into the SaveData.
//
// It follows the writer step by step. The writer numbers objects in the order
// it meets them (the root 1, the library 2, then every value record, string
// and deferred reference in turn) and writes the deferred objects (dictionary,
// comparer, pair array, id and struct arrays) after the root, in the order of
// their references. So this reader knows at each point which record comes
// next and which id it carries: every reference it meets names a fresh id,
// and is kept with the place its object goes into until that object arrives;
// each string reference names a string read before.
//
// It is as strict as the general reader on what it accepts: every length and
// count is checked against the bytes that remain, booleans are 0 or 1, texts
// are UTF-8, the dictionary holds no key twice, and the general reader's object
// count and copy budget hold. Anything that is not exactly our layout ends the
// attempt (false), and DecodeSaveData hands the value to the general reader,
// which then reads it or says what is wrong and where.

#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "world/saveload/NrbfFormat.hpp"
#include "world/saveload/NrbfReaders.hpp"

namespace Hob::SaveLoadSystem::Nrbf {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the reader copies little-endian values as they lie in memory");

constexpr std::int32_t kRootId = 1;
constexpr std::int32_t kLibraryId = 2;
/// Strings up to this length are shared by the writer; the reader keeps at
/// most kMaxShared of them for references (more sends the value to the
/// general reader, so a hostile value cannot make the lookups quadratic).
constexpr std::size_t kLongString = 64;
constexpr std::size_t kMaxShared = 64;

enum InlineClass { kPair, kPerLevel, kVector2, kCameraState, kQuickRespawner, kFireball, kZombie, kInlineClassCount };

/// Not our layout (or broken): the general reader takes over.
struct Decline {};
[[noreturn, gnu::noinline, gnu::cold]] void No() { throw Decline{}; }

class Direct {
public:
    explicit Direct(std::span<const std::uint8_t> bytes)
        : _p(bytes.data()), _end(bytes.data() + bytes.size()), _budget(kBudgetFactor * bytes.size() + kBudgetSlack) {}

    void Run(SaveData& out) {
        if (static_cast<std::size_t>(_end - _p) > kMaxEncodedSaveBytes) No();
        Expect8(SerializedStreamHeader);
        ExpectI32(kRootId);
        ExpectI32(-1);
        ExpectI32(1);
        ExpectI32(0);
        Expect8(BinaryLibrary);
        ExpectI32(kLibraryId);
        ExpectStr(kLibraryName);
        Object();

        ReadRoot(out);
        for (std::size_t i = 0; i < _pending.size(); ++i) {
            const Pending p = _pending[i];  // reading it may add entries
            ReadPending(p);
        }
        Expect8(MessageEnd);
        if (_p != _end) No();
    }

private:
    enum class PendingKind : std::uint8_t { Dictionary, Comparer, PairArray, IntArray, FireballArray, ZombieArray };
    struct Pending {
        PendingKind kind;
        void* into;
        std::int32_t id;
    };

    // ---- bytes ----
    void Need(std::size_t n) const {
        if (static_cast<std::size_t>(_end - _p) < n) No();
    }
    std::uint8_t U8() {
        Need(1);
        return *_p++;
    }
    template <class T>
    T Fixed() {
        Need(sizeof(T));
        T v;
        std::memcpy(&v, _p, sizeof(T));
        _p += sizeof(T);
        return v;
    }
    std::int32_t I32() { return Fixed<std::int32_t>(); }
    bool Bool() {
        const std::uint8_t b = U8();
        if (b > 1) No();
        return b != 0;
    }
    void Expect8(std::uint8_t v) {
        if (U8() != v) No();
    }
    void ExpectI32(std::int32_t v) {
        if (I32() != v) No();
    }
    std::uint32_t Length() {
        std::uint32_t n = 0;
        for (int shift = 0;; shift += 7) {
            const std::uint8_t b = U8();
            if (shift == 28 && b > 0x07) No();
            n |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return n;
        }
    }
    std::string_view Str() {
        const std::uint32_t n = Length();
        Need(n);
        const std::string_view s(reinterpret_cast<const char*>(_p), n);
        if (!ValidUtf8(_p, n)) No();
        _p += n;
        return s;
    }
    void ExpectStr(std::string_view s) {
        if (Length() != s.size()) No();
        Need(s.size());
        if (std::memcmp(_p, s.data(), s.size()) != 0) No();
        _p += s.size();
    }

    // ---- the general reader's limits ----
    void Object() {
        if (++_objects > kMaxObjects / 2) No();
    }
    void Spend(std::size_t bytes) {
        if (bytes > _budget) No();
        _budget -= bytes;
    }
    std::int32_t NextId() {
        if (_next == std::numeric_limits<std::int32_t>::max()) No();
        return _next++;
    }

    // ---- records ----
    template <std::size_t N>
    void ExpectLayout(std::uint8_t type, std::int32_t id, std::string_view className,
                      const MemberLayout (&members)[N]) {
        Expect8(type);
        ExpectI32(id);
        ExpectStr(className);
        ExpectI32(static_cast<std::int32_t>(N));
        for (const auto& m : members) ExpectStr(m.name);
        for (const auto& m : members) Expect8(m.binaryType);
        for (const auto& m : members) {
            switch (m.binaryType) {
                case BtPrimitive:
                case BtPrimitiveArray: Expect8(m.primitive); break;
                case BtSystemClass: ExpectStr(m.typeName); break;
                case BtClass:
                    ExpectStr(m.typeName);
                    ExpectI32(kLibraryId);
                    break;
                default: break;
            }
        }
        if (type == ClassWithMembersAndTypes) ExpectI32(kLibraryId);
        Object();
    }

    /// An inline value record: the class's full layout the first time, ClassWithId after.
    template <std::size_t N>
    void BeginValue(InlineClass c, std::uint8_t type, std::string_view className, const MemberLayout (&members)[N]) {
        const std::int32_t id = -NextId();
        if (_layoutId[c] == 0) {
            ExpectLayout(type, id, className, members);
            _layoutId[c] = id;
        } else {
            Expect8(ClassWithId);
            ExpectI32(id);
            ExpectI32(_layoutId[c]);
            Object();
        }
    }

    /// A member that is null or refers to an object written later.
    bool Deferred(PendingKind kind, void* into) {
        const std::uint8_t t = U8();
        if (t == ObjectNull) return false;
        if (t != MemberReference) No();
        const std::int32_t id = NextId();
        ExpectI32(id);
        _pending.push_back({kind, into, id});
        return true;
    }

    void ReadString(std::optional<std::string>& out) {
        const std::uint8_t t = U8();
        if (t == ObjectNull) {
            out.reset();
            return;
        }
        std::string_view s;
        if (t == MemberReference) {
            const std::int32_t id = I32();
            bool found = false;
            for (const auto& [known, text] : _strings) {
                if (known == id) {
                    s = text;
                    found = true;
                    break;
                }
            }
            if (!found) No();
        } else if (t == BinaryObjectString) {
            const std::int32_t id = NextId();
            ExpectI32(id);
            s = Str();
            Object();
            if (s.size() <= kLongString && _strings.size() < kMaxShared) _strings.emplace_back(id, s);
        } else {
            No();
        }
        Spend(s.size());
        out.emplace(s);
    }

    void ReadIdArray(SaveIdArray& out) {
        if (Deferred(PendingKind::IntArray, &out))
            out.emplace();
        else
            out.reset();
    }

    SerializableV2 ReadVector2() {
        BeginValue(kVector2, ClassWithMembersAndTypes, "SerializableV2", kVector2Members);
        Need(8);
        SerializableV2 v;
        v.x = Fixed<float>();
        v.y = Fixed<float>();
        return v;
    }

    CameraStateData ReadCameraState() {
        BeginValue(kCameraState, ClassWithMembersAndTypes, "CameraStateData", kCameraStateMembers);
        CameraStateData c;
        c.haltX = Bool();
        c.haltY = Bool();
        c.fixedXPos = Fixed<float>();
        c.fixedYPos = Fixed<float>();
        return c;
    }

    void ReadRoot(SaveData& out) {
        ExpectLayout(ClassWithMembersAndTypes, kRootId, "SaveData", kSaveDataMembers);
        _next = kLibraryId + 1;
        out.perLevelSaveDataDictionary.reset();
        if (Deferred(PendingKind::Dictionary, &out.perLevelSaveDataDictionary))
            out.perLevelSaveDataDictionary.emplace();
        out.deathCount = I32();
        out.torchesLit = Fixed<std::uint16_t>();
        out.playTime = Fixed<float>();
        ReadString(out.currLevel);
        out.powerUpLevel = I32();
        out.collectibleCount = Fixed<std::uint16_t>();
        out.notesShown = Fixed<std::uint16_t>();
        out.logoShown = Bool();
        ReadString(out.currentMusicTheme);
    }

    void ReadPending(const Pending& p) {
        switch (p.kind) {
            case PendingKind::Dictionary:
                return ReadDictionary(p.id, *static_cast<std::optional<PerLevelSaveDataDictionary>*>(p.into));
            case PendingKind::Comparer:
                Expect8(SystemClassWithMembersAndTypes);
                ExpectI32(p.id);
                ExpectStr(kComparerName);
                ExpectI32(0);
                Object();
                return;
            case PendingKind::PairArray: return ReadPairArray(p.id, *static_cast<PerLevelSaveDataDictionary*>(p.into));
            case PendingKind::IntArray: {
                Expect8(ArraySinglePrimitive);
                ExpectI32(p.id);
                const std::int32_t length = I32();
                Expect8(PtInt32);
                if (length < 0) No();
                const std::size_t bytes = 4 * static_cast<std::size_t>(length);
                Need(bytes);
                Spend(bytes);
                Object();
                auto& out = **static_cast<SaveIdArray*>(p.into);
                out.resize(static_cast<std::size_t>(length));
                if (bytes != 0) std::memcpy(out.data(), _p, bytes);
                _p += bytes;
                return;
            }
            case PendingKind::FireballArray: {
                auto& out = **static_cast<std::optional<std::vector<MovingFireballSaveData>>*>(p.into);
                const std::size_t length =
                    BeginStructArray(p.id, "MovingFireballSaveData", sizeof(MovingFireballSaveData));
                out.reserve(length);
                for (std::size_t i = 0; i < length; ++i) {
                    BeginValue(kFireball, ClassWithMembersAndTypes, "MovingFireballSaveData", kFireballMembers);
                    MovingFireballSaveData f;
                    f.id = I32();
                    f.time = Fixed<float>();
                    out.push_back(f);
                }
                return;
            }
            case PendingKind::ZombieArray: {
                auto& out = **static_cast<std::optional<std::vector<ActiveZombieSaveData>>*>(p.into);
                const std::size_t length = BeginStructArray(p.id, "ActiveZombieSaveData", sizeof(ActiveZombieSaveData));
                out.reserve(length);
                for (std::size_t i = 0; i < length; ++i) {
                    BeginValue(kZombie, ClassWithMembersAndTypes, "ActiveZombieSaveData", kZombieMembers);
                    ActiveZombieSaveData z;
                    z.id = I32();
                    z.position = ReadVector2();
                    out.push_back(z);
                }
                return;
            }
        }
    }

    /// A BinaryArray header of value records of one of our classes; returns its length.
    std::size_t BeginStructArray(std::int32_t id, std::string_view elementClass, std::size_t elementBytes) {
        Expect8(BinaryArray);
        ExpectI32(id);
        Expect8(ArraySingle);
        ExpectI32(1);
        const std::int32_t length = I32();
        Expect8(BtClass);
        ExpectStr(elementClass);
        ExpectI32(kLibraryId);
        Object();
        if (length < 0) No();
        // Every element is a record of at least 9 bytes.
        if (static_cast<std::size_t>(length) > static_cast<std::size_t>(_end - _p) / 9) No();
        Spend(elementBytes * static_cast<std::size_t>(length));
        return static_cast<std::size_t>(length);
    }

    void ReadDictionary(std::int32_t id, std::optional<PerLevelSaveDataDictionary>& out) {
        ExpectLayout(SystemClassWithMembersAndTypes, id, kDictionaryName, kDictionaryMembers);
        I32();  // Version: a change counter, not checked on reading
        if (!Deferred(PendingKind::Comparer, nullptr)) No();
        // A dictionary without buckets has its pairs ignored by .NET; the general reader handles that case.
        if (I32() <= 0) No();
        if (!Deferred(PendingKind::PairArray, &*out)) No();
    }

    void ReadPairArray(std::int32_t id, PerLevelSaveDataDictionary& out) {
        Expect8(BinaryArray);
        ExpectI32(id);
        Expect8(ArraySingle);
        ExpectI32(1);
        const std::int32_t length = I32();
        Expect8(BtSystemClass);
        ExpectStr(kPairName);
        Object();
        if (length < 0) No();
        std::optional<std::string> key;
        for (std::int32_t i = 0; i < length; ++i) {
            BeginValue(kPair, SystemClassWithMembersAndTypes, kPairName, kPairMembers);
            ReadString(key);
            if (!key) No();
            const auto added = out.try_emplace(std::move(*key));
            if (!added.second) No();
            ReadPerLevel(added.first->second);
        }
    }

    void ReadPerLevel(PerLevelSaveData& r) {
        BeginValue(kPerLevel, ClassWithMembersAndTypes, "PerLevelSaveData", kPerLevelMembers);
        Spend(sizeof(PerLevelSaveData) + 64);
        ReadIdArray(r.litTorches);
        r.playerPosition = ReadVector2();
        ReadIdArray(r.beatenSeqDoorIds);
        ReadIdArray(r.beatenLockedDoorIds);
        ReadIdArray(r.beatenZombieIds);
        ReadIdArray(r.notesRead);
        ReadIdArray(r.goldenNotesRead);
        ReadIdArray(r.collectiblesCollected);
        ReadIdArray(r.autosavesUsed);
        ReadIdArray(r.brokenSolidTiles);
        ReadIdArray(r.activeJumpBubbles);
        ReadIdArray(r.beatenAutoFireballs);
        ReadIdArray(r.activeFireballTilesId);
        if (Deferred(PendingKind::FireballArray, &r.activeFireballTilesData))
            r.activeFireballTilesData.emplace();
        else
            r.activeFireballTilesData.reset();
        if (Deferred(PendingKind::ZombieArray, &r.activeZombiesPos))
            r.activeZombiesPos.emplace();
        else
            r.activeZombiesPos.reset();
        ReadIdArray(r.uncommitedDeadZombieIds);
        r.currCameraState = ReadCameraState();
        BeginValue(kQuickRespawner, ClassWithMembersAndTypes, "QuickRespawnerData", kQuickRespawnerMembers);
        QuickRespawnerData& q = r.lastQuickRespawner;
        q.cameraState = ReadCameraState();
        q.currentRespawnPos = ReadVector2();
        q.playerFacingDirection = Fixed<float>();
        ReadString(q.levelName);
        q.lastDestSpawner = I32();
    }

    const std::uint8_t* _p;
    const std::uint8_t* const _end;
    std::size_t _budget;
    std::size_t _objects = 0;
    std::int32_t _next = kLibraryId + 1;
    std::int32_t _layoutId[kInlineClassCount] = {};
    std::vector<Pending> _pending;
    std::vector<std::pair<std::int32_t, std::string_view>> _strings;
};

}  // namespace

bool ReadWriterStream(std::span<const std::uint8_t> bytes, SaveData& out) {
    try {
        Direct reader(bytes);
        reader.Run(out);
        return true;
    } catch (const Decline&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace Hob::SaveLoadSystem::Nrbf
