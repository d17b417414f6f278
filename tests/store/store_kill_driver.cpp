// Started by the store tests and killed at a random moment: opens the store
// at argv[1], continues from the frame saved there and commits frame after
// frame, printing each frame number once its commit has returned.
//
// Every frame n writes "frame" = n, "frame0".."frame31" = n, "label0".."label31"
// = text starting with n (about a kilobyte each, so a frame spans several
// pages) and "half" = n / 2 as a float. Every 25th frame first deletes all
// keys, so a kill can also land inside a wipe.
//
// With --off-frame as argv[2] the frames go through the game's Prefs with the
// store written on its own thread, so a printed frame may still be in flight
// when the kill comes.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/store/prefs.h"
#include "platform/store/sqlite_store.h"

namespace {
constexpr int kKeysPerFrame = 32;
constexpr int kLabelBytes = 1000;
constexpr int kDeleteAllEvery = 25;
// Stops on its own if nobody kills it.
constexpr int kMaxFrames = 200000;
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (argc == 3 && std::string(argv[2]) != "--off-frame") || argc > 3) {
        std::fprintf(stderr, "usage: %s STORE_PATH [--off-frame]\n", argv[0]);
        return 2;
    }
    const bool offFrame = argc == 3;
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
    if (offFrame) {
        hm::Prefs prefs;
        if (!prefs.Attach(store.get(), error, hm::Prefs::Writes::OffFrame)) {
            std::fprintf(stderr, "store_kill_driver: %s\n", error.c_str());
            return 2;
        }
        for (int i = 0; i < kMaxFrames; ++i) {
            ++n;
            if (n % kDeleteAllEvery == 0) prefs.DeleteAll();
            prefs.SetInt("frame", n);
            for (int k = 0; k < kKeysPerFrame; ++k) {
                prefs.SetInt("frame" + std::to_string(k), n);
                prefs.SetString("label" + std::to_string(k), std::to_string(n) + filler);
            }
            prefs.SetFloat("half", static_cast<float>(n) / 2.0f);
            if (!prefs.Commit(error)) {
                std::fprintf(stderr, "store_kill_driver: %s\n", error.c_str());
                return 1;
            }
            std::printf("%d\n", n);
            std::fflush(stdout);
        }
        return 0;
    }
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
