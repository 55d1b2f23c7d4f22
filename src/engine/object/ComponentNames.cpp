/*
 * Maps C++ types to printable names. Set records a chosen name, while Of prefers that name and
 * otherwise demangles the C++ one once and caches it. Both maps point into one string store behind
 * one mutex, and stored strings are neither changed nor removed, so callers can read an answer
 * after the lock is released.
 */
#include "engine/object/ComponentNames.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace engine {

namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<std::type_index, const char*> named;     ///< given by the registry
    std::unordered_map<std::type_index, const char*> fallback;  ///< C++ names, made on first ask
    // Appending to a deque leaves existing elements in place. A vector would move its strings when
    // it grows, and short strings keep their characters inside the object, so saved c_str pointers
    // would dangle.
    std::deque<std::string> storage;                            ///< never shrinks: answers stay valid
};

Table& Names() {
    static Table* t = new Table();  // outlives every static destructor that might log a type name
    return *t;
}

}  // namespace

std::string UnqualifiedTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free. If it fails, the raw type
    // name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string full = status == 0 && demangled ? demangled.get() : type.name();
    // The last name at template depth 0: "a::b::C<d::E>" reads "C<d::E>".
    size_t start = 0;
    int depth = 0;
    // Stopping one short keeps full[i + 1] in range. In "engine::BoxCollider2D" the separator at
    // index 6 sets start to 8.
    for (size_t i = 0; i + 1 < full.size(); ++i) {
        const char c = full[i];
        if (c == '<' || c == '(') ++depth;
        else if (c == '>' || c == ')') --depth;
        else if (depth == 0 && c == ':' && full[i + 1] == ':') start = i + 2;
    }
    return full.substr(start);
}

void ComponentNames::Set(const std::type_info& type, const std::string& name) {
    Table& t = Names();
    std::lock_guard lock(t.mutex);
    // Also avoids storing a string that nothing would point to.
    if (t.named.count(type)) return;
    t.named.emplace(type, t.storage.emplace_back(name).c_str());
}

const char* ComponentNames::Of(const std::type_info& type) {
    Table& t = Names();
    std::lock_guard lock(t.mutex);
    // Checked first, so a name set after a fallback was handed out wins from then on, while the
    // older pointer remains readable.
    if (auto it = t.named.find(type); it != t.named.end()) return it->second;
    if (auto it = t.fallback.find(type); it != t.fallback.end()) return it->second;
    return t.fallback.emplace(type, t.storage.emplace_back(UnqualifiedTypeName(type)).c_str()).first->second;
}

bool ComponentNames::Has(const std::type_info& type) {
    Table& t = Names();
    std::lock_guard lock(t.mutex);
    // Looks only at given names; a cached fallback does not count.
    return t.named.count(type) != 0;
}

}  // namespace engine
