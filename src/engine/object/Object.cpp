#include "engine/object/Object.hpp"

#include <cassert>

namespace engine {

constinit detail::ObjectSlotView detail::gObjectSlots{};

namespace {
using Slot = detail::ObjectSlot;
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
        detail::gObjectSlots = {slots.data(), static_cast<uint32_t>(slots.size())};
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

}  // namespace engine
