/*
 * Keeps the table that leads from a slot and generation to a live object. Construction reuses a
 * freed slot or else grows the table, destruction empties the slot, and both raise its generation,
 * so a handle to an earlier occupant no longer matches.
 */
#include "engine/core/ref.h"

#include <vector>

namespace hm {
namespace {
// Slot 0 is never used so that a zeroed Ref is empty.
struct HandleTable {
    std::vector<Object*> objects{nullptr};
    std::vector<uint32_t> generations{0};
    std::vector<uint32_t> free;
    uint32_t live = 0;
};
HandleTable& Table() {
    static HandleTable table;
    return table;
}
}  // namespace

Object::Object() {
    HandleTable& t = Table();
    if (!t.free.empty()) {
        slot_ = t.free.back();
        t.free.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(t.objects.size());
        t.objects.push_back(nullptr);
        t.generations.push_back(0);
    }
    generation_ = ++t.generations[slot_];
    if (generation_ == 0) generation_ = ++t.generations[slot_];  // wrapped: 0 means empty
    t.objects[slot_] = this;
    ++t.live;
}

Object::~Object() {
    HandleTable& t = Table();
    t.objects[slot_] = nullptr;
    // The first occupant of a slot has generation 1, the freed slot stands at 2 and the next
    // occupant gets 3.
    ++t.generations[slot_];
    t.free.push_back(slot_);
    --t.live;
}

Object* Object::Resolve(uint32_t slot, uint32_t generation) {
    HandleTable& t = Table();
    if (slot >= t.objects.size() || t.generations[slot] != generation) return nullptr;
    return t.objects[slot];
}

uint32_t Object::LiveCount() { return Table().live; }

}  // namespace hm
