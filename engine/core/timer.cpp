#include "engine/core/timer.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object.h"

namespace hm {

void Timer::Schedule(Component* target, const std::string& op, double due, float interval) {
    if (!target->Class().FindOp(op)) {
        Log::Warning("Trying to invoke " + std::string(target->Class().name) + "." + op +
                     ", which is not a public operation (on " + target->gameObject()->Path() + ")");
        return;
    }
    invocations_.push_back({target, op, due, interval, ++order_});
}

void Timer::Cancel(const Component* target, const std::string* op) {
    std::erase_if(invocations_, [&](const Invocation& inv) {
        Component* t = inv.target.Get();
        return (!t || t == target) && (!op || inv.op == *op);
    });
}

bool Timer::IsInvoking(const Component* target, const std::string& op) const {
    for (auto& inv : invocations_)
        if (inv.target.Get() == target && inv.op == op) return true;
    return false;
}

void Timer::Run(double now) {
    // Earliest due first; each call may schedule or cancel others, so look
    // again after every call rather than walking a stale list.
    for (;;) {
        size_t best = invocations_.size();
        for (size_t i = 0; i < invocations_.size(); ++i) {
            const Invocation& inv = invocations_[i];
            if (inv.due > now) continue;
            if (best == invocations_.size() || inv.due < invocations_[best].due ||
                (inv.due == invocations_[best].due && inv.order < invocations_[best].order))
                best = i;
        }
        if (best == invocations_.size()) return;
        Invocation& inv = invocations_[best];
        Component* target = inv.target.Get();
        const std::string op = inv.op;
        if (!target) {
            invocations_.erase(invocations_.begin() + static_cast<long>(best));
            continue;
        }
        if (inv.interval < 0.0f) {
            invocations_.erase(invocations_.begin() + static_cast<long>(best));
        } else {
            // A zero interval runs once per frame at most.
            inv.due = inv.interval > 0.0f ? inv.due + inv.interval : std::nextafter(now, 1e300);
        }
        CallOperation(*target, op, 0);
    }
}

}  // namespace hm
