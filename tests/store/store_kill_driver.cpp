// Started by the store tests and killed at a random moment: opens the store
// at argv[1], continues from the frame saved there and commits frame after
// frame, printing each frame number once its commit has returned.
//
// Every frame n writes "frame" = n, "frame0".."frame31" = n, "label0".."label31"
// = text starting with n (about a kilobyte each, so a frame spans several
// pages) and "half" = n / 2 as a float. Every 25th frame first deletes all
// keys, so a kill can also land inside a wipe.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/store/sqlite_store.h"

namespace {
constexpr int kKeysPerFrame = 32;
constexpr int kLabelBytes = 1000;
constexpr int kDeleteAllEvery = 25;
// Stops on its own if nobody kills it.
constexpr int kMaxFrames = 200000;
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s STORE_PATH\n", argv[0]);
        return 2;
    }
    std::string message;
    auto store = hm::SqliteStore::Open(argv[1], message);
    if (!store) {
        std::fprintf(stderr, "store_kill_driver: %s\n", message.c_str());
        return 2;
    }
    if (!message.empty()) std::fprintf(stderr, "store_kill_driver: warning: %s\n", message.c_str());
    std::map<std::string, hm::PrefValue> keys;
    std::string error;
    if (!store->Load(keys, error)) {
        std::fprintf(stderr, "store_kill_driver: %s\n", error.c_str());
        return 2;
    }
    int32_t n = keys.count("frame") ? keys["frame"].i : 0;
    const std::string filler(kLabelBytes, '.');
    std::vector<hm::PrefChange> changes;
    for (int i = 0; i < kMaxFrames; ++i) {
        ++n;
        changes.clear();
        if (n % kDeleteAllEvery == 0) changes.push_back({true, {}, {}});
        changes.push_back({false, "frame", hm::PrefValue::Int(n)});
        for (int k = 0; k < kKeysPerFrame; ++k) {
            changes.push_back({false, "frame" + std::to_string(k), hm::PrefValue::Int(n)});
            changes.push_back({false, "label" + std::to_string(k), hm::PrefValue::String(std::to_string(n) + filler)});
        }
        changes.push_back({false, "half", hm::PrefValue::Float(static_cast<float>(n) / 2.0f)});
        if (!store->Commit(changes, error)) {
            std::fprintf(stderr, "store_kill_driver: %s\n", error.c_str());
            return 1;
        }
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
    return 0;
}
