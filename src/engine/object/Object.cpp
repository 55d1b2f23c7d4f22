#include "engine/object/Object.hpp"

#include <cassert>

namespace engine {

namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
// Main-thread only, like the rest of the scene graph.
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots(1);  // slot 0 is never used
    return slots;
}
std::vector<uint32_t>& FreeSlots() {
    static std::vector<uint32_t> free;
    return free;
}
}  // namespace

Object::Object() {
    auto& slots = Slots();
    auto& free = FreeSlots();
    uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back({});
        // Room for every slot on the free list, so freeing one (an object
        // destroyed during play) never grows it.
        if (free.capacity() < slots.capacity()) free.reserve(slots.capacity());
    }
    slots[index].object = this;
    _id = {index, slots[index].generation};
}

Object::~Object() {
    auto& slots = Slots();
    Slot& s = slots[_id.index];
    assert(s.object == this);
    s.object = nullptr;
    if (++s.generation == 0) s.generation = 1;
    FreeSlots().push_back(_id.index);
}

Object* Object::Resolve(ObjectId id) {
    auto& slots = Slots();
    if (id.index == 0 || id.index >= slots.size()) return nullptr;
    const Slot& s = slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}

}  // namespace engine
