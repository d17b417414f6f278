/*
 * Runs components' named operations when they fall due. Schedule looks the operation up once and
 * fills a slot in calls_, while heap_ holds small entries that point at slots. An entry counts
 * only while its order number matches its slot's, so cancelling needs no search of the heap. The
 * invokes_ count on each component tracks its waiting calls and lets Cancel and IsInvoking return
 * early.
 */
#include "engine/core/timer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object.h"

namespace hm {

namespace {
// The heap functions keep the greatest at the front, so "less" here is later.
constexpr auto kLater = [](const auto& a, const auto& b) {
    // Of calls due at 3 and 5, the one at 5 ranks as less, which leaves 3 at the front.
    return a.due > b.due || (a.due == b.due && a.order > b.order);
};
}  // namespace

void Timer::Schedule(Component* target, const std::string& op, double due, float interval) {
    const OpInfo* info = target->Class().FindOp(op);
    if (!info) {
        Log::Warning("Trying to invoke " + std::string(target->Class().name) + "." + op +
                     ", which is not a public operation (on " + target->gameObject()->Path() + ")");
        return;
    }
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(calls_.size());
        calls_.emplace_back();
    }
    Invocation& inv = calls_[slot];
    inv.target = target;
    inv.op = op;
    inv.info = info;
    inv.due = due;
    inv.interval = interval;
    // Counting starts at 1, because 0 marks a free slot.
    inv.order = ++order_;
    ++live_;
    ++target->invokes_;
    Push(slot);
}

void Timer::Push(uint32_t slot) {
    heap_.push_back({calls_[slot].due, calls_[slot].order, slot});
    std::push_heap(heap_.begin(), heap_.end(), kLater);
}

void Timer::Free(uint32_t slot) {
    Invocation& inv = calls_[slot];
    // The target may be destroyed already, and then there is no count to lower.
    if (Component* t = inv.target.Get()) --t->invokes_;
    inv.target.Reset();
    inv.order = 0;
    --live_;
    free_.push_back(slot);
}

void Timer::RebuildHeap() {
    heap_.clear();
    for (uint32_t i = 0; i < calls_.size(); ++i)
        if (calls_[i].order) heap_.push_back({calls_[i].due, calls_[i].order, i});
    std::make_heap(heap_.begin(), heap_.end(), kLater);
}

void Timer::Cancel(const Component* target, const std::string* op) {
    // Most components have no calls waiting (every destroyed one comes here).
    if (!target || target->invokes_ == 0) return;
    for (uint32_t i = 0; i < calls_.size() && target->invokes_ > 0; ++i) {
        const Invocation& inv = calls_[i];
        if (inv.order && inv.target.Get() == target && (!op || inv.op == *op)) Free(i);
    }
    // With 10 live calls the heap may grow to 52 entries before it is rebuilt; the 32 spares small
    // heaps from constant rebuilding.
    if (heap_.size() > 2 * live_ + 32) RebuildHeap();
}

bool Timer::IsInvoking(const Component* target, const std::string& op) const {
    if (!target || target->invokes_ == 0) return false;
    for (const auto& inv : calls_)
        if (inv.order && inv.target.Get() == target && inv.op == op) return true;
    return false;
}

void Timer::Run(double now) {
    while (!heap_.empty() && heap_.front().due <= now) {
        const Due next = heap_.front();
        std::pop_heap(heap_.begin(), heap_.end(), kLater);
        heap_.pop_back();
        Invocation& inv = calls_[next.slot];
        if (inv.order != next.order) continue;  // cancelled since
        Component* target = inv.target.Get();
        if (!target) {
            Free(next.slot);
            continue;
        }
        const OpInfo* info = inv.info;
        // The slot is freed or queued again before the call, so an operation may cancel or
        // reschedule itself.
        if (inv.interval < 0.0f) {
            Free(next.slot);
        } else {
            // A zero interval runs once per frame at most.
            inv.due = inv.interval > 0.0f ? inv.due + inv.interval : std::nextafter(now, 1e300);
            // The next due time builds on the last one, not on now: a call due at 1.0 with
            // interval 0.5 runs three times when now is 2.2, then waits for 2.5. For a zero
            // interval, the smallest step past now ends the loop for this call.
            Push(next.slot);
        }
        // No references into calls_ across the call: it may schedule more.
        info->call(target->Class().cast(target), 0);
    }
}

// Live calls go through Free first so that their targets' invokes_ counts drop too; emptying the
// vectors alone would leave those counts too high.
void Timer::Clear() {
    for (uint32_t i = 0; i < calls_.size(); ++i)
        if (calls_[i].order) Free(i);
    calls_.clear();
    free_.clear();
    heap_.clear();
}

}  // namespace hm
