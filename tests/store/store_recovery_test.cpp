// Files that are not a valid store: each is kept aside byte for byte under a
// new name, the caller gets a message naming both paths, and a fresh store
// starts. The broken SQLite files are made from a real store by editing its
// bytes, so no other tool is needed.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "platform/store/sqlite_store.h"
#include "store/store_test_util.h"

namespace hm {
namespace {

using test::FileExists;
using test::ReadBytes;
using test::Set;
using test::TempFolder;
using test::WriteBytes;
using Keys = std::map<std::string, PrefValue>;

// A key checked to come back from the untouched template.
const std::string kMarkerKey = "KindMarkerKey";
const std::string kMarkerValue = "marker-value";

// Bytes of a closed, valid store holding enough keys to span many pages.
std::string ValidStoreBytes(const TempFolder& dir) {
    const std::string path = dir.File("template.sqlite3");
    {
        std::string message;
        auto store = SqliteStore::Open(path, message);
        EXPECT_TRUE(store) << message;
        if (!store) return {};
        std::vector<PrefChange> changes;
        for (int i = 0; i < 400; ++i) {
            changes.push_back(Set("RawMaterial" + std::to_string(i), PrefValue::Int(i)));
            changes.push_back(Set("BoxXP" + std::to_string(i), PrefValue::String(std::string(120, 'p'))));
        }
        changes.push_back(Set(kMarkerKey, PrefValue::String(kMarkerValue)));
        std::string error;
        EXPECT_TRUE(store->Commit(changes, error)) << error;
    }
    // Closing the last connection folds the log into the file.
    EXPECT_FALSE(FileExists(path + "-wal")) << "the log was left beside a closed store";
    return ReadBytes(path);
}

// Big-endian 32-bit field of the database header.
std::string WithHeaderInt(std::string bytes, size_t offset, uint32_t value) {
    if (bytes.size() < offset + 4) return bytes;
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xff);
    return bytes;
}
constexpr size_t kUserVersionOffset = 60;
constexpr size_t kApplicationIdOffset = 68;

std::string ReplaceAll(std::string bytes, const std::string& from, const std::string& to) {
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
    return bytes;
}

std::string Garbage(size_t size) {
    std::string bytes;
    uint32_t x = 12345;
    while (bytes.size() < size) {
        x = x * 1103515245u + 12345u;
        bytes += static_cast<char>(x >> 16);
    }
    return bytes;
}

struct BrokenCase {
    const char* name;
    std::function<std::string(const std::string& valid)> make;
};

const BrokenCase kBrokenCases[] = {
    {"plain text", [](const std::string&) { return std::string(2000, 'x') + "\nthis is not a database\n"; }},
    {"random bytes", [](const std::string&) { return Garbage(8192); }},
    {"the SQLite magic then random bytes",
     [](const std::string&) { return std::string("SQLite format 3\0", 16) + Garbage(8192); }},
    {"another program's database with its own table",
     [](const std::string& valid) { return WithHeaderInt(ReplaceAll(valid, "prefs", "sales"), kApplicationIdOffset, 0); }},
    {"another program's database marker on our layout",
     [](const std::string& valid) { return WithHeaderInt(valid, kApplicationIdOffset, 0x12345678); }},
    {"our marker on a foreign table",
     [](const std::string& valid) { return ReplaceAll(valid, "prefs", "sales"); }},
    {"a newer schema version",
     [](const std::string& valid) { return WithHeaderInt(valid, kUserVersionOffset, 2); }},
    {"schema version zero with our marker",
     [](const std::string& valid) { return WithHeaderInt(valid, kUserVersionOffset, 0); }},
    {"truncated to half", [](const std::string& valid) { return valid.substr(0, valid.size() / 2); }},
    {"truncated to the first page", [](const std::string& valid) { return valid.substr(0, 4096); }},
    {"truncated inside a page", [](const std::string& valid) { return valid.substr(0, 3 * 4096 + 1000); }},
    {"truncated inside the header", [](const std::string& valid) { return valid.substr(0, 60); }},
};

// Opens path expecting it moved to aside; checks the message, the kept
// bytes and that a fresh, working store now sits at path.
void ExpectMovedAside(const std::string& path, const std::string& aside, const std::string& original) {
    std::string message;
    auto store = SqliteStore::Open(path, message);
    ASSERT_TRUE(store) << message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(aside), std::string::npos) << message;
    EXPECT_NE(message.find("not a valid store"), std::string::npos) << message;
    ASSERT_TRUE(FileExists(aside)) << message;
    EXPECT_TRUE(ReadBytes(aside) == original) << "the kept file's bytes changed";

    Keys keys;
    std::string error;
    ASSERT_TRUE(store->Load(keys, error)) << error;
    EXPECT_TRUE(keys.empty());
    ASSERT_TRUE(store->Commit({Set("cash", PrefValue::Int(4000))}, error)) << error;
    store.reset();

    auto again = SqliteStore::Open(path, message);
    ASSERT_TRUE(again) << message;
    EXPECT_EQ(message, "") << "the fresh store was not accepted";
    ASSERT_TRUE(again->Load(keys, error)) << error;
    test::ExpectSameKeys({{"cash", PrefValue::Int(4000)}}, keys);
}

TEST(StoreRecovery, AnInvalidFileIsKeptAsideAndAFreshStoreStarts) {
    TempFolder templateDir;
    const std::string valid = ValidStoreBytes(templateDir);
    ASSERT_GT(valid.size(), 8u * 4096) << "the template store should span several pages";
    for (const BrokenCase& c : kBrokenCases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir.File("save.sqlite3");
        const std::string bytes = c.make(valid);
        ASSERT_NE(bytes, valid) << "the case did not change the file";
        WriteBytes(path, bytes);
        ExpectMovedAside(path, path + ".broken-1", bytes);
    }
}

TEST(StoreRecovery, TheEditedTemplateIsStillAValidStoreUnedited) {
    // Guards the cases above: the untouched template opens without a warning,
    // so each case's failure comes from its edit alone.
    TempFolder dir;
    const std::string valid = ValidStoreBytes(dir);
    const std::string path = dir.File("copy.sqlite3");
    WriteBytes(path, valid);
    std::string message;
    auto store = SqliteStore::Open(path, message);
    ASSERT_TRUE(store) << message;
    EXPECT_EQ(message, "");
    Keys keys;
    std::string error;
    ASSERT_TRUE(store->Load(keys, error)) << error;
    EXPECT_EQ(keys.size(), 801u);
    EXPECT_EQ(keys[kMarkerKey], PrefValue::String(kMarkerValue));
}

TEST(StoreRecovery, SideFilesTravelWithTheBrokenFile) {
    struct Case {
        const char* name;
        std::string main, wal, shm;
        // SQLite rebuilds the -shm index of a file it opens; only a file it
        // never opened keeps the -shm bytes as found.
        bool shmKept;
    };
    const Case cases[] = {
        {"not SQLite, with a log and an index", Garbage(5000), Garbage(3000) + "wal", Garbage(32768), true},
        {"not SQLite, with a log only", Garbage(5000), Garbage(3000), "", true},
        {"empty, with a leftover log", "", Garbage(3000) + "wal", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir.File("save.sqlite3");
        WriteBytes(path, c.main);
        WriteBytes(path + "-wal", c.wal);
        if (!c.shm.empty()) WriteBytes(path + "-shm", c.shm);
        const std::string aside = path + ".broken-1";
        ExpectMovedAside(path, aside, c.main);
        EXPECT_TRUE(ReadBytes(aside + "-wal") == c.wal);
        if (c.shmKept) {
            EXPECT_EQ(FileExists(aside + "-shm"), !c.shm.empty());
            if (!c.shm.empty()) {
                EXPECT_TRUE(ReadBytes(aside + "-shm") == c.shm);
            }
        }
        // Whatever log sits beside the fresh store now is its own.
        if (FileExists(path + "-wal")) {
            EXPECT_FALSE(ReadBytes(path + "-wal") == c.wal);
        }
    }
}

TEST(StoreRecovery, ASecondBrokenFileDoesNotReplaceTheFirst) {
    TempFolder dir;
    const std::string path = dir.File("save.sqlite3");
    const std::string first = "first broken file " + Garbage(3000);
    const std::string second = "second broken file " + Garbage(3000);
    WriteBytes(path, first);
    ExpectMovedAside(path, path + ".broken-1", first);
    // The fresh store is closed; break it again.
    std::error_code ec;
    std::filesystem::remove(path + "-wal", ec);
    std::filesystem::remove(path + "-shm", ec);
    WriteBytes(path, second);
    ExpectMovedAside(path, path + ".broken-2", second);
    EXPECT_TRUE(ReadBytes(path + ".broken-1") == first);
}

TEST(StoreRecovery, ANameTakenOnlyByASideFileIsSkipped) {
    TempFolder dir;
    const std::string path = dir.File("save.sqlite3");
    WriteBytes(path + ".broken-1-shm", "someone else's file");
    WriteBytes(path + ".broken-2", "and another");
    const std::string broken = Garbage(4096);
    WriteBytes(path, broken);
    ExpectMovedAside(path, path + ".broken-3", broken);
    EXPECT_EQ(ReadBytes(path + ".broken-1-shm"), "someone else's file");
    EXPECT_EQ(ReadBytes(path + ".broken-2"), "and another");
    EXPECT_FALSE(FileExists(path + ".broken-1"));
}

}  // namespace
}  // namespace hm
