#pragma once
// Saving the store at the end of every frame, and saying when that fails.
// Writes that fail stay pending and are tried again every frame; the log says
// so once when saving starts failing and once when it works again, not 60
// times a second.
#include <string>

namespace hm {

class Prefs;

class StoreStatus {
public:
    // Commits the pending writes; `when` finishes the failure message
    // (" at quit", " at scene change", or "" at the end of a frame) and
    // `what` names the store in it. With finish, the writes are in the
    // backend when it returns, even for a store written off the frame.
    void Commit(Prefs& prefs, const char* when, const char* what = "the store", bool finish = false);
    bool failing() const { return failing_; }
    const std::string& error() const { return error_; }  // why the last failed commit failed

private:
    bool failing_ = false;
    std::string error_;
};

}  // namespace hm
