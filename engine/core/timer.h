#pragma once
// The timer behind Component::Invoke, InvokeRepeating and CancelInvoke: calls
// a component's public operation by name once after a delay, or repeatedly
// every interval, in scaled seconds. The World runs it once a frame, after
// the updates; a call whose target is gone is dropped without a word.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ref.h"

namespace hm {

class Component;

class Timer {
public:
    // Logs and does nothing when `op` is not one of the target's operations.
    // interval < 0: once; 0: once per frame at most.
    void Schedule(Component* target, const std::string& op, double due, float interval);
    // Every call of `op` on target, or all of its calls when op is null;
    // calls whose target is gone go too.
    void Cancel(const Component* target, const std::string* op);
    bool IsInvoking(const Component* target, const std::string& op) const;
    // Runs every call due by `now`, earliest first, ties in scheduling order.
    void Run(double now);
    void Clear() { invocations_.clear(); }

private:
    struct Invocation {
        Ref<Component> target;
        std::string op;
        double due = 0.0;
        float interval = -1.0f;  // < 0: once
        uint64_t order = 0;
    };
    std::vector<Invocation> invocations_;
    uint64_t order_ = 0;
};

}  // namespace hm
