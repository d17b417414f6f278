#pragma once
// The timer behind Component::Invoke, InvokeRepeating and CancelInvoke: calls
// a component's public operation by name once after a delay, or repeatedly
// every interval, in scaled seconds. The World runs it once a frame, after
// the updates; a call whose target is gone is dropped without a word.
//
// The calls sit in slots, and a heap keyed by (due, scheduling order) says
// which comes next, so a frame costs the calls it runs (log n each), not a
// scan of every call per call run. A cancelled call leaves its heap entry
// behind; the entry is skipped when it surfaces (its slot is free or holds a
// later call), and the heap is rebuilt when such entries outnumber the live.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ref.h"

namespace hm {

class Component;
struct OpInfo;

class Timer {
public:
    // Logs and does nothing when `op` is not one of the target's operations.
    // interval < 0: once; 0: once per frame at most.
    void Schedule(Component* target, const std::string& op, double due, float interval);
    // Every call of `op` on target, or all of its calls when op is null.
    void Cancel(const Component* target, const std::string* op);
    bool IsInvoking(const Component* target, const std::string& op) const;
    // Runs every call due by `now`, earliest first, ties in scheduling order
    // (a repeating call keeps its first place); a call may schedule or cancel
    // others, which counts from then on.
    void Run(double now);
    void Clear();

private:
    struct Invocation {
        Ref<Component> target;
        std::string op;
        const OpInfo* info = nullptr;  // the target class's operation named op
        double due = 0.0;
        float interval = -1.0f;  // < 0: once
        uint64_t order = 0;      // 0: a free slot
    };
    struct Due {
        double due;
        uint64_t order;
        uint32_t slot;
    };
    void Free(uint32_t slot);
    void Push(uint32_t slot);
    void RebuildHeap();
    std::vector<Invocation> calls_;
    std::vector<uint32_t> free_;
    std::vector<Due> heap_;  // std::push_heap order: the earliest (due, order) at the front
    size_t live_ = 0;
    uint64_t order_ = 0;
};

}  // namespace hm
