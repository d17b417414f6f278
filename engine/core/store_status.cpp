/*
 * Commits the store and logs only when the outcome changes: failing_ holds the last result, so two
 * failures followed by a success log one error and one recovery.
 */
#include "engine/core/store_status.h"

#include <string>

#include "engine/core/log.h"
#include "engine/store/prefs.h"

namespace hm {

void StoreStatus::Commit(Prefs& prefs, const char* when, const char* what, bool finish) {
    std::string error;
    const bool ok = prefs.Commit(error, finish);
    if (!ok && !failing_)
        Log::Error(std::string("saving ") + what + " failed" + when + ": " + error + " (trying again every frame)");
    else if (ok && failing_)
        Log::Info(std::string("saving ") + what + " works again");
    failing_ = !ok;
    if (!ok) error_ = std::move(error);
}

}  // namespace hm
