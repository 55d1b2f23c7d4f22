// The general bounded MS-NRBF reader for SaveData: any layout BinaryFormatter
// may write. (DecodeSaveData first tries the direct reader of
// NrbfDirectReader.cpp, which reads our own writer's layout in one pass; what
// that one declines comes here.)
//
// Two passes. The first reads every record of the stream, checking each count
// and length against the bytes that remain, and keeps one small node per
// object (its offset, kind and where its members lie) and one value cell per
// member or array element; primitive data stays in the input. The second walks
// the object graph from the root and builds the SaveData, checking class and
// member names and types, rejecting reference cycles and keeping the total of
// what it copies out within a budget proportional to the input, so objects
// referenced many times cannot blow the output up.
//
// Working memory: a node per object record (each at least 5 input bytes), a
// 12-byte cell per member value (each at least 1 input byte) and the id table;
// the decoded record itself is bounded by the copy budget.

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

#include "world/saveload/Base64.hpp"
#include "world/saveload/NrbfFormat.hpp"
#include "world/saveload/NrbfReaders.hpp"
#include "world/saveload/SaveDataCodec.hpp"

namespace Hob::SaveLoadSystem {
namespace {

using namespace Nrbf;

static_assert(std::endian::native == std::endian::little,
              "the reader copies little-endian values as they lie in memory");

// Nested records are read by recursion, from ReadValue to ReadObject to ReadMembers or
// ReadRecordElements and back, so this bound keeps the input from choosing the stack depth.
// Top-level records start at 0 and each nested value is one deeper; depth 32 is still accepted, 33
// is refused.
constexpr int kMaxDepth = 32;
// Caps one class layout. It also keeps MemberInfo::packedOffset inside 16 bits: 1024 members of at
// most 8 bytes put the last one at 1023 * 8 = 8184.
constexpr std::size_t kMaxMembers = 1024;
// Stands for no node, no layout and no slot. The id tables use it as their empty mark too, so a
// real node index must not take this value.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Carries an error out of any depth of reading. DecodeSaveDataGeneral catches it and turns it into
// a CodecError; offset is the byte of the stream that the message is about.
struct Failure {
    std::size_t offset;
    std::string message;
};

[[noreturn]] void Fail(std::size_t offset, std::string message) { throw Failure{offset, std::move(message)}; }

/// Failing with a message built only when it happens, out of line, so that
/// the checks on the way through a good value stay small.
template <class F>
[[noreturn, gnu::noinline, gnu::cold]] void FailLazy(std::size_t offset, F&& message) {
    Fail(offset, message());
}
// Wraps the message in a lambda that FailLazy calls before it throws, so capturing locals by
// reference is enough. The message may be a literal or a std::string, since the lambda's return
// type converts it, and the whole macro is one expression, which lets it stand as the body of an
// if without braces.
#define NRBF_FAIL(offset, message) FailLazy((offset), [&]() -> std::string { return message; })

// A null result marks a code outside the format, and callers test for it to tell an unknown record
// from a known one in the wrong place.
const char* RecordName(std::uint8_t t) {
    switch (t) {
        case SerializedStreamHeader: return "SerializedStreamHeader";
        case ClassWithId: return "ClassWithId";
        case SystemClassWithMembers: return "SystemClassWithMembers";
        case ClassWithMembers: return "ClassWithMembers";
        case SystemClassWithMembersAndTypes: return "SystemClassWithMembersAndTypes";
        case ClassWithMembersAndTypes: return "ClassWithMembersAndTypes";
        case BinaryObjectString: return "BinaryObjectString";
        case BinaryArray: return "BinaryArray";
        case MemberPrimitiveTyped: return "MemberPrimitiveTyped";
        case MemberReference: return "MemberReference";
        case ObjectNull: return "ObjectNull";
        case MessageEnd: return "MessageEnd";
        case BinaryLibrary: return "BinaryLibrary";
        case ObjectNullMultiple256: return "ObjectNullMultiple256";
        case ObjectNullMultiple: return "ObjectNullMultiple";
        case ArraySinglePrimitive: return "ArraySinglePrimitive";
        case ArraySingleObject: return "ArraySingleObject";
        case ArraySingleString: return "ArraySingleString";
        case MethodCall: return "MethodCall";
        case MethodReturn: return "MethodReturn";
        default: return nullptr;
    }
}

std::string RecordLabel(std::uint8_t t) {
    const char* n = RecordName(t);
    return n ? std::string(n) : "unknown record type " + std::to_string(t);
}

const char* PrimitiveName(std::uint8_t t) {
    switch (t) {
        case PtBoolean: return "Boolean";
        case PtByte: return "Byte";
        case PtChar: return "Char";
        case PtDecimal: return "Decimal";
        case PtDouble: return "Double";
        case PtInt16: return "Int16";
        case PtInt32: return "Int32";
        case PtInt64: return "Int64";
        case PtSByte: return "SByte";
        case PtSingle: return "Single";
        case PtTimeSpan: return "TimeSpan";
        case PtDateTime: return "DateTime";
        case PtUInt16: return "UInt16";
        case PtUInt32: return "UInt32";
        case PtUInt64: return "UInt64";
        default: return "?";
    }
}

enum class NodeKind : std::uint8_t { Class, String, PrimitiveArray, RecordArray, Library };
enum class Visit : std::uint8_t { No, InProgress, Done };

// One object or library record found by the first pass. Its index in _nodes is its identity: the
// id table and inline values store that index. The vector may move while records are still being
// read, so code that reads nested records goes back through the index instead of holding a
// reference.
struct Node {
    std::uint32_t offset;  ///< where the record starts
    NodeKind kind;
    std::uint8_t primitive = 0;  ///< element type of a primitive array
    Visit visit = Visit::No;
    bool packed = false;  ///< class whose members are all fixed-size primitives: they lie from `first` on, no cells
    std::int32_t id;
    std::uint32_t meta = kNone;  ///< class layout
    std::uint32_t first = 0;     ///< class/record array: first value cell; string/primitive array: data offset
    std::uint32_t count = 0;     ///< class/record array: value cells; string: bytes
    std::uint32_t length = 0;    ///< arrays: element count
};

// A member as its class record declares it. The name stays in the input as offset and length. For
// a record that carries no types binaryType is set to BtObject, which makes ReadMembers expect a
// full value record for the member.
struct MemberInfo {
    std::uint32_t nameOffset;
    std::uint32_t nameLength;
    std::uint8_t binaryType;
    std::uint8_t primitive;
    std::uint16_t packedOffset = 0;  ///< in a packed layout: where the member lies
};

// A class layout, shared by the record that declared it and the ClassWithId records that name it.
// The first pass fills the description of the members; OpenClass fills layout, slots, fast and
// offsets when the second pass first meets the layout, so later records of that class skip the
// name comparison.
struct Meta {
    std::uint32_t nameOffset;
    std::uint32_t nameLength;
    std::uint32_t firstMember;
    std::uint32_t memberCount;
    bool typed;
    bool packed = false;   ///< every member a fixed-size primitive (SerializableV2, CameraStateData, ...)
    bool hasBool = false;  ///< packed with Boolean members, which are checked
    std::uint32_t packedSize = 0;
    const void* layout = nullptr;  ///< the expected layout it was matched against, once matched
    std::uint32_t slots = kNone;   ///< where that match's member slots lie
    bool fast = false;             ///< packed, and every member has the layout's type: read straight from the bytes
    std::uint32_t offsets = 0;     ///< when fast: where the members' byte offsets, in layout order, lie
};

// Inline means that the record itself stood at this place, Reference that only an id did. NullRun
// is one cell for one or more array elements, so cell and element numbers are sure to agree only
// in an array without runs.
enum class ValueKind : std::uint8_t { Null, NullRun, Primitive, Reference, Inline };

/// One member value or array element, 8 bytes: where it starts (primitives:
/// their bytes, which stay in the input), its kind, and one payload word.
struct Value {
    // Three bit fields share one 32-bit word: 24 bits of offset, 3 for the five kinds and 5 for
    // the primitive code, whose highest value is 18. A larger input limit or more than eight kinds
    // would not fit.
    std::uint32_t offset : 24;
    ValueKind kind : 3;
    std::uint32_t primitive : 5;
    std::uint32_t payload;  ///< Reference: the id; Inline: node index; NullRun: count

    Value() : offset(0), kind(ValueKind::Null), primitive(0), payload(0) {}
    Value(std::size_t at, std::uint32_t p, ValueKind k, std::uint8_t prim)
        : offset(static_cast<std::uint32_t>(at)), kind(k), primitive(prim), payload(p) {}
};
static_assert(sizeof(Value) == 8);
static_assert(kMaxEncodedSaveBytes <= (1u << 24), "value offsets are 24 bits");

/// Object id to node index: direct tables for ids near zero (what writers
/// produce: .NET numbers objects from 1, value records negative), a hash
/// table for the rest. The direct tables grow to at most `limit` entries.
class IdMap {
public:
    // expected only sets the starting size and limit the largest. The Reader passes 64 + bytes / 4
    // as limit and 64 + bytes / 32 as expected, so a 3200-byte stream starts with 164 entries per
    // table and may grow to 864.
    explicit IdMap(std::size_t limit, std::size_t expected) : _limit(limit) {
        _positive.assign(std::min(limit, expected), kNone);
        _negative.assign(std::min(limit, expected), kNone);
    }

    // A miss inside a direct table's range is final, because Insert does not put such an id in the
    // hash table. The id is widened to 64 bits before its sign is changed, since the lowest 32-bit
    // value has no positive counterpart. Id 0 passes both tests by and is not found, as AddNode
    // refuses to store it.
    std::uint32_t Find(std::int32_t id) const {
        if (id > 0 && static_cast<std::size_t>(id) < _positive.size()) return _positive[static_cast<std::size_t>(id)];
        if (id < 0 && static_cast<std::size_t>(-static_cast<std::int64_t>(id)) < _negative.size())
            return _negative[static_cast<std::size_t>(-static_cast<std::int64_t>(id))];
        if (_used == 0) return kNone;
        return _hash.Find(id);
    }

    /// false when the id is already there.
    bool Insert(std::int32_t id, std::uint32_t node) {
        // The magnitude of the id is its slot in a direct table. In a 3200-byte stream, id 200
        // lies past the first 164 entries but below the limit of 864, so the table grows to
        // max(64, 400) = 400; id 900 goes to the hash table.
        const std::int64_t wide = id;
        const std::size_t mag = static_cast<std::size_t>(wide < 0 ? -wide : wide);
        if (mag < _limit) {
            auto& table = id > 0 ? _positive : _negative;
            if (mag >= table.size()) {
                // Ids in the hash table that now fall inside the direct table's range would be missed.
                if (_used == 0) table.resize(std::min(_limit, std::max<std::size_t>(64, mag * 2)), kNone);
            }
            if (mag < table.size()) {
                if (table[mag] != kNone) return false;
                table[mag] = node;
                return true;
            }
        }
        if (Find(id) != kNone) return false;
        ++_used;
        return _hash.Insert(id, node);
    }

private:
    // Open addressing with linear probing. The slot count starts at 64 and only doubles, so it
    // stays a power of two and size - 1 works as the index mask. A slot is empty when its node is
    // kNone.
    class Hash {
    public:
        Hash() { _slots.assign(64, {0, kNone}); }
        std::uint32_t Find(std::int32_t id) const {
            std::size_t mask = _slots.size() - 1;
            // The loop needs no end test: Insert keeps at least half of the slots empty, so a
            // probe for a missing id comes to an empty one.
            for (std::size_t i = HashOf(id) & mask;; i = (i + 1) & mask) {
                if (_slots[i].second == kNone) return kNone;
                if (_slots[i].first == id) return _slots[i].second;
            }
        }

        bool Insert(std::int32_t id, std::uint32_t node) {
            // Grows before the table would be more than half full: with 64 slots, the 33rd id
            // doubles it to 128.
            if ((_used + 1) * 2 > _slots.size()) Rehash();
            std::size_t mask = _slots.size() - 1;
            for (std::size_t i = HashOf(id) & mask;; i = (i + 1) & mask) {
                if (_slots[i].second == kNone) {
                    _slots[i] = {id, node};
                    ++_used;
                    return true;
                }
                if (_slots[i].first == id) return false;
            }
        }

    private:
        static std::size_t HashOf(std::int32_t id) {
            return static_cast<std::size_t>((static_cast<std::uint32_t>(id) * 2654435761u) >> 7);
        }
        // Insert counts the entries again as it places them, hence _used goes back to 0 first. The
        // doubled size has room for all of them, so these calls cannot start another rehash.
        void Rehash() {
            std::vector<std::pair<std::int32_t, std::uint32_t>> old;
            old.swap(_slots);
            _slots.assign(old.size() * 2, {0, kNone});
            _used = 0;
            for (const auto& s : old)
                if (s.second != kNone) Insert(s.first, s.second);
        }

        std::vector<std::pair<std::int32_t, std::uint32_t>> _slots;
        std::size_t _used = 0;
    };

    std::size_t _limit;
    std::vector<std::uint32_t> _positive;
    std::vector<std::uint32_t> _negative;
    std::size_t _used = 0;  ///< ids in the hash table
    Hash _hash;
};

}  // namespace
}  // namespace Hob::SaveLoadSystem

// Accepts exactly well-formed UTF-8, the empty string included. It decodes each multi-byte
// character to its code point, because overlong forms and surrogates are made of proper-looking
// bytes and show only in the decoded value.
bool Hob::SaveLoadSystem::Nrbf::ValidUtf8(const std::uint8_t* s, std::size_t n) {
    std::size_t i = 0;
    // Names and level names are ASCII: eight bytes at a time while they are.
    while (n - i >= 8) {
        std::uint64_t w;
        std::memcpy(&w, s + i, 8);
        // Bytes outside ASCII have their top bit set, so a zero result passes eight bytes at once.
        // At the first block with such a byte this loop ends for good and the rest goes character
        // by character.
        if (w & 0x8080808080808080ull) break;
        i += 8;
    }
    while (i < n) {
        std::uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        // The lead byte gives the length and the first bits of the code point. For E2 82 AC these
        // are three bytes and the value 2; the next two bytes add six bits each, giving 0x82 and
        // then 0x20AC. A continuation byte in lead position, or F8 and above, matches no case.
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        static constexpr std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        // minimum[len] is the smallest code point that needs len bytes: C0 80 decodes to 0, which
        // is below 0x80, and is refused as an overlong form. The other tests drop values past the
        // end of Unicode and the UTF-16 surrogates.
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

namespace Hob::SaveLoadSystem {
namespace {

/// The record kinds that start an object (what ReadObject reads).
bool StartsObject(std::uint8_t t) {
    switch (t) {
        case ClassWithId:
        case SystemClassWithMembers:
        case ClassWithMembers:
        case SystemClassWithMembersAndTypes:
        case ClassWithMembersAndTypes:
        case BinaryObjectString:
        case BinaryArray:
        case ArraySinglePrimitive:
        case ArraySingleObject:
        case ArraySingleString: return true;
        default: return false;
    }
}

using namespace Nrbf;

// Holds the state of one decoding and is meant for a single Run, which moves _pos through the
// input once and then maps the root. Nodes, layouts, members and value cells are added in the
// first pass alone; the second adds just slots and packed offsets, so references to nodes and
// values stay valid while it maps.
class Reader {
public:
    // The reservations are guesses that save regrowth and set no limit. The budget is fixed here
    // from the input size, before any record is read, and Spend draws it down during mapping. The
    // bytes are not copied, so they must outlive the Reader.
    explicit Reader(std::span<const std::uint8_t> bytes)
        : _in(bytes.data()), _size(bytes.size()), _ids(64 + bytes.size() / 4, 64 + bytes.size() / 32) {
        _references.reserve(16 + _size / 256);
        _members.reserve(64);
        _nodes.reserve(64 + _size / 64);
        _values.reserve(64 + _size / 16);
        _budget = kBudgetFactor * _size + kBudgetSlack;
    }

    SaveData Run() {
        if (_size > kMaxEncodedSaveBytes)
            NRBF_FAIL(0, "the value is " + std::to_string(_size) + " bytes long, more than the " +
                             std::to_string(kMaxEncodedSaveBytes) + " a saved game may have");
        if (_size == 0) NRBF_FAIL(0, "the value is empty");
        if (_in[0] != SerializedStreamHeader)
            NRBF_FAIL(0, "the value does not start with a stream header (found " + RecordLabel(_in[0]) + ")");
        // The header is 17 bytes: the record code, then four Int32 values for root id, header id,
        // major and minor version. The header id is read only to step over it, and the major
        // version lies at 1 + 4 + 4 = 9, the offset named in the version error.
        _pos = 1;
        const std::size_t rootAt = _pos;
        const std::int32_t rootId = I32("the stream header");
        I32("the stream header");
        const std::int32_t major = I32("the stream header");
        const std::int32_t minor = I32("the stream header");
        if (major != 1 || minor != 0)
            NRBF_FAIL(9, "unsupported format version " + std::to_string(major) + "." + std::to_string(minor) +
                             " (only 1.0 exists)");

        // Reads top-level records up to MessageEnd. Objects may refer to others that come later,
        // so their order is free in that respect; libraries and class layouts are the exception
        // and must precede their use.
        for (;;) {
            const std::size_t start = _pos;
            const std::uint8_t t = U8("a record");
            if (t == MessageEnd) break;
            if (StartsObject(t)) {
                ReadObject(t, start, 0);
                continue;
            }
            switch (t) {
                case BinaryLibrary: ReadLibrary(start); break;
                case SerializedStreamHeader: NRBF_FAIL(start, "a second stream header");
                default:
                    if (RecordName(t) == nullptr) NRBF_FAIL(start, RecordLabel(t));
                    NRBF_FAIL(start, "a " + RecordLabel(t) + " record cannot stand between objects");
            }
        }
        if (_pos != _size) NRBF_FAIL(_pos, std::to_string(_size - _pos) + " bytes follow the end record");

        // Waits until the last record is in, because references may point forward. After this loop
        // Target and Packed can use the result of Find as an index without testing it for kNone.
        for (const auto& reference : _references)
            if (_ids.Find(reference.second) == kNone)
                NRBF_FAIL(reference.first, "reference to object id " + std::to_string(reference.second) +
                                               ", which the value does not define");

        const std::uint32_t root = _ids.Find(rootId);
        if (root == kNone) NRBF_FAIL(rootAt, "the root object id " + std::to_string(rootId) + " is not defined");
        SaveData out;
        MapSaveData(root, out);
        return out;
    }

private:
    // ---- first pass: records -------------------------------------------------

    void Need(std::size_t n, const char* what) {
        // Written as a subtraction so that a huge n cannot wrap; _pos does not pass _size, which
        // keeps the left side from wrapping too. Nothing is consumed here.
        if (_size - _pos < n) [[unlikely]]
            FailTruncated(n, what);
    }
    [[noreturn, gnu::noinline, gnu::cold]] void FailTruncated(std::size_t n, const char* what) {
        NRBF_FAIL(_pos, std::string("truncated: ") + what + " needs " + std::to_string(n) + " bytes, " +
                            std::to_string(_size - _pos) + " remain");
    }
    std::uint8_t U8(const char* what) {
        Need(1, what);
        return _in[_pos++];
    }
    std::int32_t I32(const char* what) {
        Need(4, what);
        std::int32_t v;
        std::memcpy(&v, _in + _pos, 4);
        _pos += 4;
        return v;
    }
    // Reads a count and tests it against the smallest input its items could take, before anything
    // is allocated for them. With 100 bytes left and a minBytesEach of 2, a count of 50 passes and
    // 51 fails. A minBytesEach of 0 leaves just the test for a negative number.
    std::int32_t Count(const char* what, std::size_t minBytesEach) {
        const std::size_t at = _pos;
        const std::int32_t n = I32(what);
        if (n < 0) NRBF_FAIL(at, std::string(what) + " is negative (" + std::to_string(n) + ")");
        if (static_cast<std::uint64_t>(n) * minBytesEach > _size - _pos)
            NRBF_FAIL(at, std::string(what) + " of " + std::to_string(n) + " does not fit in the " +
                              std::to_string(_size - _pos) + " bytes that remain");
        return n;
    }
    /// A length-prefixed UTF-8 string: returns (offset, length) of its bytes.
    std::pair<std::uint32_t, std::uint32_t> Lps(const char* what) {
        const std::size_t at = _pos;
        std::uint32_t n = 0;
        // Lengths up to 127 take one byte and are handled here. A set top bit, or the end of the
        // input, leads to ReadLongLength, which starts again at the same byte and reports a
        // truncation through U8.
        if (_pos < _size && _in[_pos] < 0x80) {
            n = _in[_pos++];
        } else {
            ReadLongLength(at, n, what);
        }
        if (n > _size - _pos) [[unlikely]]
            NRBF_FAIL(at, std::string(what) + " of " + std::to_string(n) + " bytes does not fit in the " +
                              std::to_string(_size - _pos) + " bytes that remain");
        if (!ValidUtf8(_in + _pos, n)) [[unlikely]]
            NRBF_FAIL(_pos, std::string(what) + " is not valid UTF-8");
        const auto off = static_cast<std::uint32_t>(_pos);
        _pos += n;
        return {off, n};
    }
    void ReadLongLength(std::size_t at, std::uint32_t& n, const char* what) {
        // Seven bits per byte, lowest first, with the top bit meaning that more follow: AC 02
        // gives 0x2C + (2 << 7) = 44 + 256 = 300. The fifth byte may hold at most 7, which caps
        // the length at 2^31 - 1 and, having no top bit, also ends the loop.
        for (int shift = 0;; shift += 7) {
            const std::uint8_t b = U8(what);
            if (shift == 28 && b > 0x07)
                NRBF_FAIL(at, std::string("the length of ") + what + " is not a valid 31-bit number");
            n |= static_cast<std::uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
    }
    std::string_view Text(std::uint32_t offset, std::uint32_t length) const {
        return {reinterpret_cast<const char*>(_in + offset), length};
    }

    // Registers a record and returns its index. The order of the tests matters: Insert runs last
    // because it stores the id, and may do so only for a node that is then pushed. index is the
    // position the node is about to take, so nothing may be pushed between the two steps.
    std::uint32_t AddNode(const Node& n, std::size_t idAt) {
        const auto index = static_cast<std::uint32_t>(_nodes.size());
        if (n.id == 0 || index >= kMaxObjects || !_ids.Insert(n.id, index)) [[unlikely]]
            FailNode(n, idAt);
        _nodes.push_back(n);
        return index;
    }
    [[noreturn, gnu::noinline, gnu::cold]] void FailNode(const Node& n, std::size_t idAt) {
        if (n.id == 0) NRBF_FAIL(idAt, "object id 0 is not allowed");
        if (_nodes.size() >= kMaxObjects) NRBF_FAIL(n.offset, "more than " + std::to_string(kMaxObjects) + " objects");
        NRBF_FAIL(idAt, "object id " + std::to_string(n.id) + " is defined twice");
    }

    void ReadLibrary(std::size_t start) {
        const std::size_t idAt = _pos;
        Node n{};
        n.offset = static_cast<std::uint32_t>(start);
        n.kind = NodeKind::Library;
        n.id = I32("a library record");
        Lps("a library name");
        AddNode(n, idAt);
    }

    void RequireLibrary(std::int32_t id, std::size_t at) {
        const std::uint32_t n = _ids.Find(id);
        if (n == kNone || _nodes[n].kind != NodeKind::Library)
            NRBF_FAIL(at, "library id " + std::to_string(id) + " has no library record before it");
    }

    std::uint8_t ReadPrimitiveCode(bool forMember) {
        const std::size_t at = _pos;
        const std::uint8_t p = U8("a primitive type");
        if (!IsValidPrimitive(p))
            NRBF_FAIL(
                at, "primitive type code " + std::to_string(p) + (forMember ? " is not valid here" : " is not valid"));
        return p;
    }

    /// Skips one primitive value, checking what it holds where that can be wrong.
    Value ReadPrimitive(std::uint8_t p) {
        const std::size_t at = _pos;
        const int size = PrimitiveSize(p);
        if (size > 0) {
            Need(static_cast<std::size_t>(size), PrimitiveName(p));
            if (p == PtBoolean && _in[_pos] > 1)
                NRBF_FAIL(at, "a Boolean holds " + std::to_string(_in[_pos]) + " (only 0 and 1 are booleans)");
            _pos += static_cast<std::size_t>(size);
        } else if (p == PtChar) {
            // A Char is stored as UTF-8 without a length, so its first byte decides how far to go.
            // U8 has already taken that byte, hence the bytes left are measured from at, and
            // ValidUtf8 then sees exactly one character.
            const std::uint8_t c = U8("a Char");
            const std::size_t len = c < 0x80             ? 1
                                    : (c & 0xE0) == 0xC0 ? 2
                                    : (c & 0xF0) == 0xE0 ? 3
                                    : (c & 0xF8) == 0xF0 ? 4
                                                         : 0;
            if (len == 0 || _size - at < len || !ValidUtf8(_in + at, len))
                NRBF_FAIL(at, "a Char is not one valid UTF-8 character");
            _pos = at + len;
        } else {
            Lps("a Decimal");
        }
        return Value(at, 0, ValueKind::Primitive, p);
    }

    /// The value record of a member or an array element.
    Value ReadValue(int depth, bool inArray) {
        // Most records of a save are small value records that reuse a layout of
        // fixed-size primitives without booleans (vectors, fire tiles): read
        // those straight away. Anything unusual takes the general path, which
        // also reports what is wrong.
        if (_size - _pos >= 9 && _in[_pos] == ClassWithId && depth <= kMaxDepth) {
            // Nine bytes are the record code and two Int32 ids: the object's own at +1, the
            // layout's at +5. Nothing is consumed until all tests have passed, so falling out of
            // this block leaves _pos at the record for the loop below.
            std::int32_t id, metaId;
            std::memcpy(&id, _in + _pos + 1, 4);
            std::memcpy(&metaId, _in + _pos + 5, 4);
            const std::uint32_t m = _ids.Find(metaId);
            if (m != kNone && _nodes[m].kind == NodeKind::Class) {
                const Meta& meta = _metas[_nodes[m].meta];
                // hasBool shuts out layouts whose bytes need checking. For a vector of two Singles
                // packedSize is 8, so 17 bytes are taken in one step and only a node is added, no
                // value cells; ReadRecordElements gains from that.
                if (meta.packed && !meta.hasBool && _size - _pos - 9 >= meta.packedSize) {
                    const std::size_t start = _pos;
                    Node n{};
                    n.offset = static_cast<std::uint32_t>(start);
                    n.kind = NodeKind::Class;
                    n.packed = true;
                    n.id = id;
                    n.meta = _nodes[m].meta;
                    n.first = static_cast<std::uint32_t>(start + 9);
                    n.count = meta.memberCount;
                    const std::uint32_t index = AddNode(n, start + 1);
                    _pos = start + 9 + meta.packedSize;
                    return Value(start, index, ValueKind::Inline, 0);
                }
            }
        }
        for (;;) {
            const std::size_t start = _pos;
            const std::uint8_t t = U8("a member value");
            switch (t) {
                case BinaryLibrary: ReadLibrary(start); continue;
                case ObjectNull: return Value(start, 0, ValueKind::Null, 0);
                case ObjectNullMultiple256:
                case ObjectNullMultiple: {
                    if (!inArray) NRBF_FAIL(start, "a run of nulls outside an array");
                    std::int32_t n = t == ObjectNullMultiple256 ? U8("a null count") : I32("a null count");
                    // A run that covers no elements would let an array loop take records without
                    // getting any nearer its length, so zero is refused along with negative
                    // counts.
                    if (n <= 0) NRBF_FAIL(start, "a run of " + std::to_string(n) + " nulls");
                    return Value(start, static_cast<std::uint32_t>(n), ValueKind::NullRun, 0);
                }
                case MemberReference: {
                    const std::int32_t id = I32("a reference");
                    _references.emplace_back(static_cast<std::uint32_t>(start), id);
                    return Value(start, static_cast<std::uint32_t>(id), ValueKind::Reference, 0);
                }
                case MemberPrimitiveTyped: {
                    const std::uint8_t p = ReadPrimitiveCode(true);
                    return ReadPrimitive(p);
                }
                default:
                    if (StartsObject(t)) return Value(start, ReadObject(t, start, depth), ValueKind::Inline, 0);
                    if (RecordName(t) == nullptr) NRBF_FAIL(start, RecordLabel(t));
                    NRBF_FAIL(start, "a " + RecordLabel(t) + " record where a value was expected");
            }
        }
    }

    std::uint32_t ReadObject(std::uint8_t t, std::size_t start, int depth) {
        if (depth > kMaxDepth) NRBF_FAIL(start, "records nested deeper than " + std::to_string(kMaxDepth));
        switch (t) {
            case ClassWithId: return ReadClassWithId(start, depth);
            case SystemClassWithMembers:
            case ClassWithMembers:
            case SystemClassWithMembersAndTypes:
            case ClassWithMembersAndTypes: return ReadClass(t, start, depth);
            case BinaryObjectString: {
                const std::size_t idAt = _pos;
                Node n{};
                n.offset = static_cast<std::uint32_t>(start);
                n.kind = NodeKind::String;
                n.id = I32("a string record");
                auto [off, len] = Lps("a string");
                n.first = off;
                n.count = len;
                return AddNode(n, idAt);
            }
            case ArraySinglePrimitive: {
                const std::size_t idAt = _pos;
                const std::int32_t id = I32("an array record");
                const std::size_t lengthAt = _pos;
                const std::int32_t length = I32("an array length");
                if (length < 0) NRBF_FAIL(lengthAt, "an array length is negative (" + std::to_string(length) + ")");
                const std::uint8_t p = ReadPrimitiveCode(false);
                return ReadPrimitiveElements(start, idAt, id, lengthAt, static_cast<std::uint32_t>(length), p);
            }
            case ArraySingleObject:
            case ArraySingleString: {
                const std::size_t idAt = _pos;
                const std::int32_t id = I32("an array record");
                // The minimum is 0 bytes because a null run of a few bytes can stand for a great
                // many elements, so the length says nothing about how many bytes must follow.
                const std::int32_t length = Count("an array length", 0);
                return ReadRecordElements(start, idAt, id, static_cast<std::uint32_t>(length), depth);
            }
            case BinaryArray: return ReadBinaryArray(start, depth);
            default: NRBF_FAIL(start, RecordLabel(t));
        }
    }

    std::uint32_t ReadPrimitiveElements(std::size_t start, std::size_t idAt, std::int32_t id, std::size_t lengthAt,
                                        std::uint32_t length, std::uint8_t p) {
        const int size = PrimitiveSize(p);
        // Each Char or Decimal takes at least one byte, so 1 stands in for their varying size. The
        // product is formed in 64 bits, since 2^31 - 1 elements of 8 bytes would overflow 32.
        const std::uint64_t minBytes =
            static_cast<std::uint64_t>(length) * static_cast<std::uint64_t>(size > 0 ? size : 1);
        if (minBytes > _size - _pos)
            NRBF_FAIL(lengthAt, "an array of " + std::to_string(length) + " " + PrimitiveName(p) +
                                    " values does not fit in the " + std::to_string(_size - _pos) +
                                    " bytes that remain");
        Node n{};
        n.offset = static_cast<std::uint32_t>(start);
        n.kind = NodeKind::PrimitiveArray;
        n.primitive = p;
        n.id = id;
        // first points at the raw elements in the input. No value cells are made, so the array
        // costs one node however long it is; ReadIdArray later copies Int32 elements from there.
        n.first = static_cast<std::uint32_t>(_pos);
        n.length = length;
        const std::uint32_t index = AddNode(n, idAt);
        if (size > 0) {
            if (p == PtBoolean) {
                for (std::uint32_t i = 0; i < length; ++i)
                    if (_in[_pos + i] > 1) NRBF_FAIL(_pos + i, "a Boolean holds " + std::to_string(_in[_pos + i]));
            }
            _pos += static_cast<std::size_t>(minBytes);
        } else {
            for (std::uint32_t i = 0; i < length; ++i) ReadPrimitive(p);
        }
        return index;
    }

    std::uint32_t ReadRecordElements(std::size_t start, std::size_t idAt, std::int32_t id, std::uint32_t length,
                                     int depth) {
        Node n{};
        n.offset = static_cast<std::uint32_t>(start);
        n.kind = NodeKind::RecordArray;
        n.id = id;
        n.length = length;
        const std::uint32_t index = AddNode(n, idAt);
        // Elements collect on a stack, so that the records nested inside them keep
        // their own cells together; the array's cells are copied out at its end.
        // While no element brings cells of its own (value records of primitives
        // do not), the cells go straight to their place.
        const std::size_t mark = _scratch.size();
        // As an example, three packed fireballs add no cells of their own, so their three inline
        // cells go to base, base + 1 and base + 2. A zombie adds two member cells while it is
        // being read, so _values has already grown when its own cell is ready, and the array
        // switches to the stack.
        const std::size_t base = _values.size();
        std::size_t direct = 0;
        bool stacked = false;
        std::uint32_t filled = 0;
        while (filled < length) {
            const Value v = ReadValue(depth + 1, true);
            const std::uint32_t covers = v.kind == ValueKind::NullRun ? v.payload : 1;
            if (covers > length - filled)
                NRBF_FAIL(v.offset, "a run of " + std::to_string(covers) + " nulls runs past the end of an array of " +
                                        std::to_string(length));
            filled += covers;
            if (!stacked && _values.size() != base + direct) {
                // Cells of a nested record came in between: continue on the stack.
                _scratch.insert(_scratch.end(), _values.begin() + static_cast<std::ptrdiff_t>(base),
                                _values.begin() + static_cast<std::ptrdiff_t>(base + direct));
                stacked = true;
            }
            if (stacked)
                _scratch.push_back(v);
            else {
                _values.push_back(v);
                ++direct;
            }
        }
        if (!stacked) {
            _nodes[index].first = static_cast<std::uint32_t>(base);
            _nodes[index].count = static_cast<std::uint32_t>(direct);
            return index;
        }
        // Only now are the array's cells put behind those of its nested records, which keeps them
        // in one block. Entries above mark belong to this array; what lies below belongs to outer
        // arrays still being read, so the stack is cut back to mark and not cleared.
        _nodes[index].first = static_cast<std::uint32_t>(_values.size());
        _nodes[index].count = static_cast<std::uint32_t>(_scratch.size() - mark);
        _values.insert(_values.end(), _scratch.begin() + static_cast<std::ptrdiff_t>(mark), _scratch.end());
        _scratch.resize(mark);
        return index;
    }

    std::uint32_t ReadBinaryArray(std::size_t start, int depth) {
        const std::size_t idAt = _pos;
        const std::int32_t id = I32("an array record");
        const std::size_t shapeAt = _pos;
        const std::uint8_t shape = U8("an array shape");
        if (shape != ArraySingle)
            NRBF_FAIL(shapeAt,
                      "array shape " + std::to_string(shape) + " is not supported (only single-dimension arrays)");
        const std::size_t rankAt = _pos;
        const std::int32_t rank = I32("an array rank");
        if (rank != 1) NRBF_FAIL(rankAt, "a single-dimension array of rank " + std::to_string(rank));
        const std::size_t lengthAt = _pos;
        const std::int32_t length = I32("an array length");
        if (length < 0) NRBF_FAIL(lengthAt, "an array length is negative (" + std::to_string(length) + ")");
        const std::size_t typeAt = _pos;
        const std::uint8_t type = U8("an array element type");
        if (type > BtPrimitiveArray) NRBF_FAIL(typeAt, "element type code " + std::to_string(type) + " is not valid");
        if (type == BtPrimitive) {
            const std::uint8_t p = ReadPrimitiveCode(false);
            return ReadPrimitiveElements(start, idAt, id, lengthAt, static_cast<std::uint32_t>(length), p);
        }
        ReadTypeInfo(type);
        return ReadRecordElements(start, idAt, id, static_cast<std::uint32_t>(length), depth);
    }

    /// The additional type information of one member or element type.
    std::uint8_t ReadTypeInfo(std::uint8_t type) {
        // Returns the primitive code for the two types that have one and 0 for the others, whose
        // name or library id is checked and then dropped. String, object and their array types
        // carry nothing more in the stream, so the default consumes no bytes.
        switch (type) {
            case BtPrimitive:
            case BtPrimitiveArray: return ReadPrimitiveCode(true);
            case BtSystemClass: Lps("a class name"); return 0;
            case BtClass: {
                Lps("a class name");
                const std::size_t at = _pos;
                RequireLibrary(I32("a library id"), at);
                return 0;
            }
            default: return 0;
        }
    }

    // Reads a record that declares its own layout: id, name, member count, member names, then for
    // typed records all type codes followed by all extra type details, then the library id if
    // there is one, and last the values. These parts lie one after another without markers, so the
    // order of the steps is fixed.
    std::uint32_t ReadClass(std::uint8_t t, std::size_t start, int depth) {
        const bool typed = t == SystemClassWithMembersAndTypes || t == ClassWithMembersAndTypes;
        const bool hasLibrary = t == ClassWithMembers || t == ClassWithMembersAndTypes;
        const std::size_t idAt = _pos;
        Node n{};
        n.offset = static_cast<std::uint32_t>(start);
        n.kind = NodeKind::Class;
        n.id = I32("a class record");
        auto [nameOff, nameLen] = Lps("a class name");
        const std::size_t countAt = _pos;
        const std::int32_t count = Count("a member count", typed ? 2 : 1);
        if (static_cast<std::size_t>(count) > kMaxMembers)
            NRBF_FAIL(countAt,
                      "a class of " + std::to_string(count) + " members (at most " + std::to_string(kMaxMembers) + ")");
        // firstMember is taken before the names are pushed, so the members of this layout lie
        // together from there on. Nothing can add others in between, because nested records are
        // not read until ReadMembers.
        Meta meta{nameOff, nameLen, static_cast<std::uint32_t>(_members.size()), static_cast<std::uint32_t>(count),
                  typed};
        for (std::int32_t i = 0; i < count; ++i) {
            auto [off, len] = Lps("a member name");
            _members.push_back(MemberInfo{off, len, BtObject, 0});
        }
        if (typed) {
            Need(static_cast<std::size_t>(count), "the member types");
            for (std::int32_t i = 0; i < count; ++i) {
                const std::uint8_t bt = _in[_pos];
                if (bt > BtPrimitiveArray) NRBF_FAIL(_pos, "member type code " + std::to_string(bt) + " is not valid");
                _members[meta.firstMember + static_cast<std::uint32_t>(i)].binaryType = bt;
                ++_pos;
            }
            for (std::int32_t i = 0; i < count; ++i) {
                auto& m = _members[meta.firstMember + static_cast<std::uint32_t>(i)];
                m.primitive = ReadTypeInfo(m.binaryType);
            }
            // A layout counts as packed only if each member is a fixed-size primitive. binaryType
            // is tested as well as the size because an Int32 array member also carries the code
            // for Int32. Boolean, Boolean, Single, Single gives the offsets 0, 1, 2 and 6 and a
            // packedSize of 10.
            meta.packed = true;
            for (std::int32_t i = 0; i < count && meta.packed; ++i) {
                auto& m = _members[meta.firstMember + static_cast<std::uint32_t>(i)];
                const int size = PrimitiveSize(m.primitive);
                if (m.binaryType != BtPrimitive || size == 0) {
                    meta.packed = false;
                    break;
                }
                m.packedOffset = static_cast<std::uint16_t>(meta.packedSize);
                meta.packedSize += static_cast<std::uint32_t>(size);
                meta.hasBool = meta.hasBool || m.primitive == PtBoolean;
            }
            if (!meta.packed) meta.packedSize = 0;
        }
        if (hasLibrary) {
            const std::size_t at = _pos;
            RequireLibrary(I32("a library id"), at);
        }
        n.meta = static_cast<std::uint32_t>(_metas.size());
        _metas.push_back(meta);
        // The node goes in before its members are read, so that a value inside it can reuse its
        // layout through ClassWithId.
        const std::uint32_t index = AddNode(n, idAt);
        ReadMembers(index, depth);
        return index;
    }

    std::uint32_t ReadClassWithId(std::size_t start, int depth) {
        const std::size_t idAt = _pos;
        Node n{};
        n.offset = static_cast<std::uint32_t>(start);
        n.kind = NodeKind::Class;
        n.id = I32("a class record");
        const std::size_t metaAt = _pos;
        const std::int32_t metaId = I32("a class record");
        const std::uint32_t m = _ids.Find(metaId);
        if (m == kNone || _nodes[m].kind != NodeKind::Class)
            NRBF_FAIL(metaAt, "ClassWithId refers to the layout of object id " + std::to_string(metaId) +
                                  ", which is not a class record read before it");
        n.meta = _nodes[m].meta;
        const std::uint32_t index = AddNode(n, idAt);
        ReadMembers(index, depth);
        return index;
    }

    void ReadMembers(std::uint32_t index, int depth) {
        const Meta& meta = _metas[_nodes[index].meta];
        if (meta.packed) {
            Need(meta.packedSize, "the members of a class record");
            if (meta.hasBool) {
                for (std::uint32_t i = 0; i < meta.memberCount; ++i) {
                    const MemberInfo& m = _members[meta.firstMember + i];
                    const std::uint8_t b = _in[_pos + m.packedOffset];
                    if (m.primitive == PtBoolean && b > 1)
                        NRBF_FAIL(_pos + m.packedOffset,
                                  "a Boolean holds " + std::to_string(b) + " (only 0 and 1 are booleans)");
                }
            }
            Node& n = _nodes[index];
            n.packed = true;
            n.first = static_cast<std::uint32_t>(_pos);
            n.count = meta.memberCount;
            _pos += meta.packedSize;
            return;
        }
        // Copied out because meta is a reference into _metas, which a class record nested in the
        // members can make grow and move.
        const std::uint32_t memberCount = meta.memberCount;
        const std::uint32_t firstMember = meta.firstMember;
        const bool typed = meta.typed;
        // Tested before the cells are reserved: a ClassWithId record needs only 9 bytes to name a
        // layout of 1024 members, and would otherwise get 1024 cells for them. A member value
        // takes at least one byte.
        if (memberCount > _size - _pos)
            NRBF_FAIL(_pos, "a class of " + std::to_string(memberCount) + " members does not fit in the " +
                                std::to_string(_size - _pos) + " bytes that remain");
        // All cells are reserved at once so that they stay side by side, while nested records
        // append theirs behind. Each result is then stored by index, as _values may have moved in
        // the meantime.
        const auto first = static_cast<std::uint32_t>(_values.size());
        _values.resize(_values.size() + memberCount);
        _nodes[index].first = first;
        _nodes[index].count = memberCount;
        for (std::uint32_t i = 0; i < memberCount; ++i) {
            const MemberInfo& m = _members[firstMember + i];
            const Value v =
                (typed && m.binaryType == BtPrimitive) ? ReadPrimitive(m.primitive) : ReadValue(depth + 1, false);
            _values[first + i] = v;
        }
    }

    // ---- second pass: the record ---------------------------------------------

    /// Names what is being read, for error messages only: the text is built
    /// when something is wrong, never on the way through a good value.
    struct What {
        std::string_view plain;   ///< "the root object", or empty for a member
        std::string_view member;  ///< member name
        std::string_view owner;   ///< class holding the member
        long index = -1;          ///< element index, appended as [i]
        std::string_view quoted;  ///< appended in quotes

        // An index of 2 turns "member 'activeZombiesPos' of PerLevelSaveData" into the same text
        // with [2] behind it. The fields are views, so the characters they point at have to live
        // as long as the What does.
        std::string Str() const {
            std::string s =
                member.empty() ? std::string(plain) : "member '" + std::string(member) + "' of " + std::string(owner);
            if (index >= 0) s += "[" + std::to_string(index) + "]";
            if (!quoted.empty()) s += " '" + std::string(quoted) + "'";
            return s;
        }
        What At(long i) const {
            What w = *this;
            w.index = i;
            return w;
        }
    };

    // Charges what is about to be copied, and callers do so before they allocate. The charge falls
    // on each mapping of an object, not once per object: a 1000-byte string referenced 50 times
    // costs 50,000 bytes.
    void Spend(std::size_t bytes, std::size_t at) {
        if (bytes > _budget)
            NRBF_FAIL(at, "the record expands to more than " + std::to_string(kBudgetFactor * _size + kBudgetSlack) +
                              " bytes (objects referenced too many times)");
        _budget -= bytes;
    }

    /// A game record binds by its simple name, whatever namespace, nesting
    /// or library another build wrote: "Game.Saves+SaveData" is a SaveData.
    /// Generic arguments and array suffixes are not part of it.
    static std::string_view SimpleClassName(std::string_view name) {
        // Generic arguments go first, because they can hold dots of their own: in
        // "A.Box`1[[System.String" the last dot belongs to the argument, and cutting there first
        // would give the wrong name.
        name = name.substr(0, name.find_first_of("`["));
        const std::size_t cut = name.find_last_of(".+");
        return cut == std::string_view::npos ? name : name.substr(cut + 1);
    }

    std::string_view ClassName(const Node& n) const {
        const Meta& m = _metas[n.meta];
        return Text(m.nameOffset, m.nameLength);
    }

    static const char* KindName(NodeKind k) {
        switch (k) {
            case NodeKind::Class: return "a class record";
            case NodeKind::String: return "a string";
            case NodeKind::PrimitiveArray: return "a primitive array";
            case NodeKind::RecordArray: return "an object array";
            case NodeKind::Library: return "a library record";
        }
        return "?";
    }

    /// The node a non-null value stands for.
    std::uint32_t Target(const Value& v, const What& what) {
        // An inline record needs no cycle test, since it stands at one place only and so cannot
        // contain itself. A reference needs it, because following one to an object that is still
        // being mapped would recurse without end.
        if (v.kind == ValueKind::Inline) return v.payload;
        if (v.kind == ValueKind::Reference) {
            const std::uint32_t n = _ids.Find(static_cast<std::int32_t>(v.payload));
            if (_nodes[n].visit == Visit::InProgress)
                NRBF_FAIL(v.offset, what.Str() + " refers back to object id " + std::to_string(_nodes[n].id) +
                                        ", which contains it (a reference cycle)");
            return n;
        }
        NRBF_FAIL(v.offset, what.Str() + " is not an object");
    }

    /// A class record's members, looked up by name.
    struct Members {
        // A light handle to one opened record. Layout entry k leads through _slots[slots + k] to
        // the member's number in the stream, and first leads from there to a cell or, in a packed
        // record, to its bytes.
        std::uint32_t node;
        std::string_view className;
        std::uint32_t first;
        std::uint32_t slots;  ///< where the member index of each layout entry (-1: absent) lies in _slots
        bool packed;
        std::uint32_t firstMember;
    };

    template <std::size_t N>
    Members OpenClass(std::uint32_t node, std::string_view className, bool prefix, const MemberLayout (&layout)[N],
                      const What& what, std::size_t optionalFrom = N) {
        // prefix selects how the name is compared: the .NET generic classes by the start of their
        // full name, the save's own classes by their simple name. Entries from optionalFrom on may
        // be missing, and the caller then has to ask Has before it calls Member on them.
        const Node& n = _nodes[node];
        if (n.kind != NodeKind::Class)
            NRBF_FAIL(n.offset,
                      what.Str() + " should be a " + std::string(className) + " record, but is " + KindName(n.kind));
        const std::string_view shortName = prefix ? className.substr(0, className.find('`')) : className;
        Meta& meta = _metas[n.meta];
        // Layouts are shared by every record of a class (ClassWithId), so the
        // name checks and the member lookup run once per layout.
        if (meta.layout == layout && meta.slots != kNone)
            return Members{node, shortName, n.first, meta.slots, n.packed, meta.firstMember};
        const std::string_view name = ClassName(n);
        if (prefix ? name.substr(0, className.size()) != className : SimpleClassName(name) != className)
            NRBF_FAIL(n.offset, what.Str() + " should be a " + std::string(className) + " record, but is a '" +
                                    std::string(name) + "' record");
        {
            const auto start = static_cast<std::uint32_t>(_slots.size());
            // The slots map table order to stored order. If a vector record stores y before x,
            // slot 0 holds 1 and slot 1 holds 0. Members that the table does not know are passed
            // over, so extra ones do not make the record fail.
            _slots.resize(_slots.size() + N, -1);
            for (std::uint32_t i = 0; i < meta.memberCount; ++i) {
                const MemberInfo& mi = _members[meta.firstMember + i];
                const std::string_view memberName = Text(mi.nameOffset, mi.nameLength);
                for (std::size_t k = 0; k < N; ++k) {
                    if (layout[k].name != memberName) continue;
                    if (_slots[start + k] >= 0)
                        NRBF_FAIL(n.offset, "the " + std::string(shortName) + " record has two members named '" +
                                                std::string(memberName) + "'");
                    _slots[start + k] = static_cast<std::int32_t>(i);
                }
            }
            for (std::size_t k = 0; k < optionalFrom; ++k)
                if (_slots[start + k] < 0)
                    NRBF_FAIL(n.offset, "the " + std::string(shortName) + " record has no member '" +
                                            std::string(layout[k].name) + "'");
            // Stored only after the name and member checks have passed, since a stored match lets
            // later records of this layout skip them.
            meta.layout = layout;
            meta.slots = start;
            if (meta.packed) {
                bool fast = true;
                for (std::size_t k = 0; k < N && fast; ++k) {
                    const std::int32_t i = _slots[start + k];
                    // Packed means that the members have fixed sizes, not that they are of the
                    // expected types: a vector whose x is a Double is packed but not fast, and
                    // Read then reports the member by name.
                    fast = i >= 0 &&
                           _members[meta.firstMember + static_cast<std::uint32_t>(i)].primitive == layout[k].primitive;
                }
                if (fast) {
                    meta.fast = true;
                    meta.offsets = static_cast<std::uint32_t>(_packedOffsets.size());
                    for (std::size_t k = 0; k < N; ++k)
                        _packedOffsets.push_back(
                            _members[meta.firstMember + static_cast<std::uint32_t>(_slots[start + k])].packedOffset);
                }
            }
        }
        return Members{node, shortName, n.first, meta.slots, n.packed, meta.firstMember};
    }

    // Gives the cell of layout entry k, or makes one up for a packed record, which has none: its
    // offset is the record's first data byte plus the member's packedOffset. Entry k must be
    // present, as a slot of -1 is not checked here.
    Value Member(const Members& m, std::size_t k) const {
        const auto i = static_cast<std::uint32_t>(_slots[m.slots + k]);
        if (m.packed) {
            const MemberInfo& mi = _members[m.firstMember + i];
            return Value(m.first + mi.packedOffset, 0, ValueKind::Primitive, mi.primitive);
        }
        return _values[m.first + i];
    }
    bool Has(const Members& m, std::size_t k) const { return _slots[m.slots + k] >= 0; }

    static What Label(const Members& m, std::string_view member) { return What{{}, member, m.className}; }

    template <class T, std::size_t N>
    T Read(const Members& m, std::size_t k, const MemberLayout (&layout)[N]) {
        const Value v = Member(m, k);
        if (v.kind != ValueKind::Primitive || v.primitive != layout[k].primitive)
            NRBF_FAIL(
                v.offset,
                Label(m, layout[k].name).Str() + " should be " + PrimitiveName(layout[k].primitive) + ", but is " +
                    (v.kind == ValueKind::Primitive ? std::string(PrimitiveName(static_cast<std::uint8_t>(v.primitive)))
                                                    : std::string("not a primitive")));
        static_assert(sizeof(T) <= 4);
        T out;
        if constexpr (std::is_same_v<T, bool>) {
            out = _in[v.offset] != 0;
        } else {
            std::memcpy(&out, _in + v.offset, sizeof(T));
        }
        return out;
    }

    std::optional<std::string> ReadString(const Value& v, const What& what) {
        // A null string comes back as an empty optional and so stays apart from a string of length
        // 0. The kind check below comes before Spend, as count has another meaning for other
        // nodes.
        if (v.kind == ValueKind::Null) return std::nullopt;
        const Node& n = _nodes[Target(v, what)];
        if (n.kind != NodeKind::String)
            NRBF_FAIL(v.offset, what.Str() + " should be a string, but is " + KindName(n.kind));
        Spend(n.count, v.offset);
        return std::string(Text(n.first, n.count));
    }

    SaveIdArray ReadIdArray(const Value& v, const What& what) {
        if (v.kind == ValueKind::Null) return std::nullopt;
        const Node& n = _nodes[Target(v, what)];
        // Both tests are needed, since primitive arrays of different element types share one node
        // kind. A null member gives no array, an array of length 0 gives an empty one. The
        // elements can be copied as one block because Int32 values lie in the stream without gaps.
        if (n.kind != NodeKind::PrimitiveArray || n.primitive != PtInt32)
            NRBF_FAIL(v.offset,
                      what.Str() + " should be an Int32 array, but is " +
                          (n.kind == NodeKind::PrimitiveArray ? std::string("an array of ") + PrimitiveName(n.primitive)
                                                              : std::string(KindName(n.kind))));
        Spend(4ull * n.length, v.offset);
        std::vector<std::int32_t> out;
        out.resize(n.length);
        if (n.length != 0) std::memcpy(out.data(), _in + n.first, 4ull * n.length);
        return out;
    }

    /// Enters a node for mapping; marks it so a reference back to it is seen as a cycle.
    struct Enter {
        // The constructor and destructor bracket the mapping, so the mark is lifted both on a
        // normal return and when an error is thrown. An Enter has to be created after Target has
        // returned the node, or the cycle test would stop at the node's own mark.
        Reader& r;
        std::uint32_t node;
        Enter(Reader& reader, std::uint32_t n) : r(reader), node(n) { r._nodes[n].visit = Visit::InProgress; }
        ~Enter() { r._nodes[node].visit = Visit::Done; }
    };

    std::uint32_t StructNode(const Value& v, const What& what, std::string_view className) {
        if (v.kind == ValueKind::Null || v.kind == ValueKind::NullRun)
            NRBF_FAIL(v.offset, what.Str() + " is null, but a " + std::string(className) + " value cannot be null");
        if (v.kind == ValueKind::Primitive)
            NRBF_FAIL(v.offset, what.Str() + " should be a " + std::string(className) + " record, but is a primitive");
        return Target(v, what);
    }

    /// For a value record already matched to `layout` whose members are all
    /// fixed-size primitives of the right types: its bytes, with the member
    /// offsets in layout order. Otherwise null, and the general path reads it.
    template <std::size_t N>
    const std::uint8_t* Packed(const Value& v, const MemberLayout (&layout)[N], const std::uint16_t*& offsets) const {
        std::uint32_t index;
        // Nothing fails here: a null, a primitive, a record not matched yet or one with other
        // types returns null, and the general path reads or reports it. The first record of a
        // layout takes that path, whose OpenClass call sets layout and fast; later ones can come
        // through here.
        if (v.kind == ValueKind::Inline)
            index = v.payload;
        else if (v.kind == ValueKind::Reference)
            index = _ids.Find(static_cast<std::int32_t>(v.payload));
        else
            return nullptr;
        const Node& n = _nodes[index];
        if (n.kind != NodeKind::Class || !n.packed) return nullptr;
        const Meta& m = _metas[n.meta];
        if (m.layout != static_cast<const void*>(layout) || !m.fast) return nullptr;
        offsets = _packedOffsets.data() + m.offsets;
        return _in + n.first;
    }
    template <class T>
    static T At(const std::uint8_t* p, std::uint16_t offset) {
        T v;
        if constexpr (std::is_same_v<T, bool>) {
            v = p[offset] != 0;
        } else {
            std::memcpy(&v, p + offset, sizeof(T));
        }
        return v;
    }

    SerializableV2 ReadVector2(const Value& v, const What& what) {
        const std::uint16_t* off;
        if (const std::uint8_t* p = Packed(v, kVector2Members, off))
            return {At<float>(p, off[0]), At<float>(p, off[1])};
        const std::uint32_t node = StructNode(v, what, "SerializableV2");
        Members m = OpenClass(node, "SerializableV2", false, kVector2Members, what);
        return {Read<float>(m, 0, kVector2Members), Read<float>(m, 1, kVector2Members)};
    }

    CameraStateData ReadCameraState(const Value& v, const What& what) {
        const std::uint16_t* off;
        if (const std::uint8_t* p = Packed(v, kCameraStateMembers, off))
            return {At<bool>(p, off[0]), At<bool>(p, off[1]), At<float>(p, off[2]), At<float>(p, off[3])};
        const std::uint32_t node = StructNode(v, what, "CameraStateData");
        Members m = OpenClass(node, "CameraStateData", false, kCameraStateMembers, what);
        return {Read<bool>(m, 0, kCameraStateMembers), Read<bool>(m, 1, kCameraStateMembers),
                Read<float>(m, 2, kCameraStateMembers), Read<float>(m, 3, kCameraStateMembers)};
    }

    QuickRespawnerData ReadQuickRespawner(const Value& v, const What& what) {
        const std::uint32_t node = StructNode(v, what, "QuickRespawnerData");
        Members m = OpenClass(node, "QuickRespawnerData", false, kQuickRespawnerMembers, what);
        Enter guard(*this, node);
        QuickRespawnerData q;
        q.cameraState = ReadCameraState(Member(m, 0), Label(m, "cameraState"));
        q.currentRespawnPos = ReadVector2(Member(m, 1), Label(m, "currentRespawnPos"));
        q.playerFacingDirection = Read<float>(m, 2, kQuickRespawnerMembers);
        q.levelName = ReadString(Member(m, 3), Label(m, "levelName"));
        q.lastDestSpawner = Read<std::int32_t>(m, 4, kQuickRespawnerMembers);
        return q;
    }

    /// An object array whose elements are all records (no nulls).
    std::uint32_t StructArray(const Value& v, const What& what, std::size_t elementBytes) {
        const std::uint32_t index = Target(v, what);
        const Node& n = _nodes[index];
        if (n.kind != NodeKind::RecordArray)
            NRBF_FAIL(v.offset, what.Str() + " should be an array of records, but is " + KindName(n.kind));
        // All cells are looked at before anything is charged or built. The loop stops at the first
        // null, so up to there each cell is one element and i is the true element index for the
        // message.
        for (std::uint32_t i = 0; i < n.count; ++i) {
            const Value& e = _values[n.first + i];
            if (e.kind == ValueKind::Null || e.kind == ValueKind::NullRun)
                NRBF_FAIL(e.offset, what.At(static_cast<long>(i)).Str() + " is null");
        }
        // Without null runs there is one cell per element, so length <= cells.
        Spend(elementBytes * n.length, v.offset);
        return index;
    }

    template <class T, class F>
    std::optional<std::vector<T>> ReadStructArray(const Value& v, const What& what, F readOne) {
        if (v.kind == ValueKind::Null) return std::nullopt;
        const std::uint32_t index = StructArray(v, what, sizeof(T));
        Enter guard(*this, index);
        const Node& n = _nodes[index];
        std::vector<T> out;
        out.reserve(n.length);
        for (std::uint32_t i = 0; i < n.length; ++i)
            out.push_back(readOne(_values[n.first + i], what.At(static_cast<long>(i))));
        return out;
    }

    PerLevelSaveData ReadPerLevel(const Value& v, const What& what) {
        const std::uint32_t node = StructNode(v, what, "PerLevelSaveData");
        Members m = OpenClass(node, "PerLevelSaveData", false, kPerLevelMembers, what);
        Enter guard(*this, node);
        // Charged on each call, as one stored record can be the value of many dictionary keys and
        // is copied for each of them.
        Spend(sizeof(PerLevelSaveData) + 64, v.offset);
        PerLevelSaveData r;
        // Position k here is entry k of kPerLevelMembers. The null entries at 1, 13 and 14 keep
        // the later ones in step; those members, and 16 and 17 past the end of this list, are not
        // id arrays and are read below by number.
        SaveIdArray* ids[] = {&r.litTorches,
                              nullptr,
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
                              nullptr,
                              nullptr,
                              &r.uncommitedDeadZombieIds};
        for (std::size_t k = 0; k < std::size(ids); ++k)
            if (ids[k]) *ids[k] = ReadIdArray(Member(m, k), Label(m, kPerLevelMembers[k].name));
        r.playerPosition = ReadVector2(Member(m, 1), Label(m, "playerPosition"));
        r.activeFireballTilesData = ReadStructArray<MovingFireballSaveData>(
            Member(m, 13), Label(m, "activeFireballTilesData"), [this](const Value& e, const What& w) {
                const std::uint16_t* off;
                if (const std::uint8_t* p = Packed(e, kFireballMembers, off))
                    return MovingFireballSaveData{At<std::int32_t>(p, off[0]), At<float>(p, off[1])};
                const std::uint32_t n = StructNode(e, w, "MovingFireballSaveData");
                Members f = OpenClass(n, "MovingFireballSaveData", false, kFireballMembers, w);
                return MovingFireballSaveData{Read<std::int32_t>(f, 0, kFireballMembers),
                                              Read<float>(f, 1, kFireballMembers)};
            });
        r.activeZombiesPos = ReadStructArray<ActiveZombieSaveData>(
            Member(m, 14), Label(m, "activeZombiesPos"), [this](const Value& e, const What& w) {
                // With its nested position a matching zombie record is not packed, so each element
                // goes through OpenClass, which after the first of a layout is little more than a
                // comparison. The vector inside can still take the packed way.
                const std::uint32_t n = StructNode(e, w, "ActiveZombieSaveData");
                Members z = OpenClass(n, "ActiveZombieSaveData", false, kZombieMembers, w);
                Enter inner(*this, n);
                return ActiveZombieSaveData{Read<std::int32_t>(z, 0, kZombieMembers),
                                            ReadVector2(Member(z, 1), Label(z, "position"))};
            });
        r.currCameraState = ReadCameraState(Member(m, 16), Label(m, "currCameraState"));
        r.lastQuickRespawner = ReadQuickRespawner(Member(m, 17), Label(m, "lastQuickRespawner"));
        return r;
    }

    std::optional<PerLevelSaveDataDictionary> ReadDictionary(const Value& v, const What& what) {
        if (v.kind == ValueKind::Null) return std::nullopt;
        const std::uint32_t node = Target(v, what);
        // KeyValuePairs is left out by .NET for a dictionary that never held anything.
        Members m = OpenClass(node, kDictionaryPrefix, true, kDictionaryMembers, what, 3);
        Enter guard(*this, node);
        Read<std::int32_t>(m, 0, kDictionaryMembers);  // Version: a change counter, not checked on reading
        const Value comparer = Member(m, 1);
        // Any class record will do as comparer: its name and members are not looked at, and a null
        // is accepted as well.
        if (comparer.kind != ValueKind::Null) {
            const Node& c = _nodes[Target(comparer, Label(m, "Comparer"))];
            if (c.kind != NodeKind::Class)
                NRBF_FAIL(comparer.offset,
                          Label(m, "Comparer").Str() + " should be a comparer record, but is " + KindName(c.kind));
        }
        // HashSize decides only whether pairs are expected. It is not compared with their number,
        // so a value of 3 with two pairs reads the same as 7 with two.
        const std::int32_t hashSize = Read<std::int32_t>(m, 2, kDictionaryMembers);
        if (hashSize < 0)
            NRBF_FAIL(Member(m, 2).offset, "the dictionary's HashSize is negative (" + std::to_string(hashSize) + ")");
        PerLevelSaveDataDictionary dict;
        if (hashSize == 0) return dict;  // .NET ignores any pairs of a dictionary without buckets
        if (!Has(m, 3) || Member(m, 3).kind == ValueKind::Null)
            NRBF_FAIL(_nodes[node].offset,
                      "the dictionary has a HashSize of " + std::to_string(hashSize) + " but no KeyValuePairs");
        const Value pairsValue = Member(m, 3);
        const What pairsWhat{"the dictionary's KeyValuePairs"};
        // The elements are charged as 0 bytes because their contents are charged where they are
        // copied: the key in ReadString, the level in ReadPerLevel.
        const std::uint32_t arrayNode = StructArray(pairsValue, pairsWhat, 0);
        Enter arrayGuard(*this, arrayNode);
        const Node& arr = _nodes[arrayNode];
        for (std::uint32_t i = 0; i < arr.length; ++i) {
            const Value& e = _values[arr.first + i];
            const What ew = pairsWhat.At(static_cast<long>(i));
            const std::uint32_t pairNode = StructNode(e, ew, "KeyValuePair");
            Members p = OpenClass(pairNode, kPairPrefix, true, kPairMembers, ew);
            Enter pairGuard(*this, pairNode);
            std::optional<std::string> key = ReadString(Member(p, 0), Label(p, "key"));
            if (!key) NRBF_FAIL(Member(p, 0).offset, ew.Str() + " has a null key");
            // The label views the characters of key, so the level has to be read completely before
            // key is moved into the dictionary on the next line.
            PerLevelSaveData record = ReadPerLevel(Member(p, 1), What{"the record of level", {}, {}, -1, *key});
            const auto added = dict.try_emplace(std::move(*key), std::move(record));
            // try_emplace leaves an existing entry as it is, so a repeated key is reported instead
            // of the later level replacing the earlier one.
            if (!added.second) NRBF_FAIL(e.offset, "the dictionary holds the key '" + added.first->first + "' twice");
        }
        return dict;
    }

    void MapSaveData(std::uint32_t root, SaveData& out) {
        // The root is opened without Target, since no value leads to it, and is marked before any
        // member is read so that a reference back to it counts as a cycle.
        Members m = OpenClass(root, "SaveData", false, kSaveDataMembers, What{"the root object"});
        Enter guard(*this, root);
        out.perLevelSaveDataDictionary = ReadDictionary(Member(m, 0), Label(m, "perLevelSaveDataDictionary"));
        out.deathCount = Read<std::int32_t>(m, 1, kSaveDataMembers);
        out.torchesLit = Read<std::uint16_t>(m, 2, kSaveDataMembers);
        out.playTime = Read<float>(m, 3, kSaveDataMembers);
        out.currLevel = ReadString(Member(m, 4), Label(m, "currLevel"));
        out.powerUpLevel = Read<std::int32_t>(m, 5, kSaveDataMembers);
        out.collectibleCount = Read<std::uint16_t>(m, 6, kSaveDataMembers);
        out.notesShown = Read<std::uint16_t>(m, 7, kSaveDataMembers);
        out.logoShown = Read<bool>(m, 8, kSaveDataMembers);
        out.currentMusicTheme = ReadString(Member(m, 9), Label(m, "currentMusicTheme"));
    }

    const std::uint8_t* _in;
    std::size_t _size;
    std::size_t _pos = 0;
    std::size_t _budget;
    std::vector<Node> _nodes;
    std::vector<Meta> _metas;
    std::vector<MemberInfo> _members;
    std::vector<Value> _values;
    // A stack shared by the arrays being read; an array that used it removes its own entries
    // before it returns.
    std::vector<Value> _scratch;
    std::vector<std::pair<std::uint32_t, std::int32_t>> _references;
    IdMap _ids;
    std::vector<std::int32_t> _slots;  ///< member slots of matched layouts
    std::vector<std::uint16_t> _packedOffsets;
};

}  // namespace

CodecResult<SaveData> Nrbf::DecodeSaveDataGeneral(std::span<const std::uint8_t> bytes) {
    try {
        // Both exception types below become a CodecError. A partly filled SaveData is lost when
        // the stack unwinds, so the caller gets either a whole record or an error.
        return Reader(bytes).Run();
    } catch (const Failure& f) {
        return CodecError{f.offset, "NRBF: " + f.message + " (at byte " + std::to_string(f.offset) + ")"};
    } catch (const std::bad_alloc&) {
        return CodecError{0, "NRBF: out of memory while reading the value"};
    }
}

CodecResult<SaveData> DecodeSaveData(std::span<const std::uint8_t> bytes) {
    // Our own saves take the direct reader; whatever it declines (another
    // writer's layout, or a broken value) the general reader reads or refuses.
    {
        // Declared inside the block so that whatever a declining reader has already written to it
        // is thrown away; the general reader starts again from the bytes.
        SaveData data;
        if (Nrbf::ReadWriterStream(bytes, data)) return data;
    }
    return Nrbf::DecodeSaveDataGeneral(bytes);
}

CodecResult<SaveData> DecodeSaveDataText(std::string_view text) {
    // Four characters of Base64 carry three bytes, so this estimates the decoded size and refuses
    // a far too long text before decoding it. The 3 spare bytes leave room for padding; the
    // general reader tests the exact limit on the decoded bytes.
    if (text.size() / 4 * 3 > kMaxEncodedSaveBytes + 3)
        return CodecError{0, "the stored value is " + std::to_string(text.size()) +
                                 " characters long, more than a saved game may have"};
    std::vector<std::uint8_t> bytes;
    if (CodecResult<void> b64 = Base64Decode(text, bytes); !b64)
        return CodecError{b64.error().offset, "the stored value is not valid Base64: " + b64.error().message};
    CodecResult<SaveData> result = DecodeSaveData(bytes);
    if (!result) result.error().message = "the stored value's record is broken: " + result.error().message;
    return result;
}

}  // namespace Hob::SaveLoadSystem
