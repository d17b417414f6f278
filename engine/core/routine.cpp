/*
 * Steps coroutines on behalf of components. Start runs a routine to its first wait and queues it
 * unless it has finished; Run resumes those whose time and frame have both come, then sweeps out
 * the rest that are over. An empty owner marks an entry for that sweep, so indices hold steady
 * while routines run.
 */
#include "engine/core/routine.h"

#include "engine/core/log.h"
#include "engine/core/object.h"

namespace hm {

void RoutineRunner::Start(Component* owner, Routine routine, const Time& time) {
    if (!routine.handle) return;
    if (!owner->IsActiveAndEnabled()) {
        Log::Warning("a routine cannot start on " + owner->gameObject()->Path() + ": it is switched off");
        return;
    }
    auto h = routine.handle;
    h.resume();
    if (h.done()) return;
    // A wait of 0 seconds started in frame 10 has its time already, so the frame number is what
    // holds it until frame 11.
    routines_.push_back({owner, std::move(routine), time.time + h.promise().waitSeconds, time.frameCount + 1});
}

void RoutineRunner::Stop(const Component* owner) {
    for (auto& r : routines_)
        if (r.owner.Get() == owner) r.owner.Reset();  // freed after it stops running
}

void RoutineRunner::Run(const Time& time) {
    for (size_t i = 0; i < routines_.size(); ++i) {
        Component* owner = routines_[i].owner.Get();
        if (!owner || !owner->IsActiveAndEnabled()) continue;
        if (time.frameCount < routines_[i].notBeforeFrame || time.time < routines_[i].resumeAt) continue;
        auto h = routines_[i].routine.handle;
        h.resume();  // may start routines (push_back), so no references into routines_ across it
        if (h.done()) {
            routines_[i].owner.Reset();
        } else {
            routines_[i].resumeAt = time.time + h.promise().waitSeconds;
            routines_[i].notBeforeFrame = time.frameCount + 1;
        }
    }
    // Erasing an entry also destroys its coroutine, so switching the owner back on later does not
    // continue it.
    std::erase_if(routines_, [](const Running& r) {
        Component* o = r.owner.Get();
        return !o || !o->IsActiveAndEnabled();
    });
}

}  // namespace hm
