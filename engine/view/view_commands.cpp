// Console properties of the animator: the state it plays and how long it has
// played it, read as PATH:Animator.state and PATH:Animator.time.
#include "engine/console/commands.h"
#include "engine/console/console.h"
#include "engine/core/values.h"
#include "engine/view/animation.h"

namespace hm {

void RegisterViewCommands(Console& console) {
    console.AddProperty("Animator", "state", "the state the animator plays (read-only)",
                        [](const Component& c) { return static_cast<const Animator&>(c).currentState(); });
    console.AddProperty("Animator", "time", "scaled seconds in the current state (read-only)",
                        [](const Component& c) { return FormatFloat(static_cast<const Animator&>(c).stateTime()); });
}

}  // namespace hm
