// The store opener and reader on any bytes as the file at the store's path
// (the first byte chooses whether the second half goes to its -wal): open,
// read, write a frame and read again. It must never crash; a file it
// refuses is named in the message, and one it opens must take a write.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "platform/store/sqlite_store.h"

namespace {
std::string gFolder;

void Write(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    hm::Log::SetEcho(false);
    gFolder = std::filesystem::temp_directory_path().string() + "/hemline_fuzz_store_" + std::to_string(getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::error_code ec;
    std::filesystem::remove_all(gFolder, ec);
    std::filesystem::create_directories(gFolder);
    const std::string path = gFolder + "/save.sqlite3";
    if (size > 0 && (data[0] & 1)) {
        const size_t half = (size - 1) / 2;
        Write(path, data + 1, half);
        Write(path + "-wal", data + 1 + half, size - 1 - half);
    } else {
        Write(path, data + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
    }
    std::string message;
    auto store = hm::SqliteStore::Open(path, message);
    if (!store) {
        if (message.find(path) == std::string::npos) __builtin_trap();
        return 0;
    }
    std::map<std::string, hm::PrefValue> keys;
    std::string error;
    if (!store->Load(keys, error)) return 0;
    if (!store->Commit({{false, "Yourcash", hm::PrefValue::Int(350)}}, error)) {
        std::fprintf(stderr, "an opened store took no write: %s\n", error.c_str());
        __builtin_trap();
    }
    if (!store->Load(keys, error) || keys["Yourcash"] != hm::PrefValue::Int(350)) __builtin_trap();
    hm::Log::Clear();
    return 0;
}
