/*
 * Gives a test its own folder on disk, ways to put bytes there and read them back, and a check of
 * loaded keys. Paths come from a TempFolder and are good only while it lives. The helpers report
 * failures to gtest themselves, and the calling test runs on afterwards. ExpectSameKeys takes its
 * verdict from SameBits and its failure text from Describe.
 */
#pragma once
// Shared by the store tests: a temporary folder per test, raw file bytes,
// and comparing values bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "engine/store/prefs_backend.h"

namespace hm::test {

// A fresh folder under the test temp dir, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string base = ::testing::TempDir();
        if (base.empty() || base.back() != '/') base += '/';
        std::string pattern = base + "hemline_store_XXXXXX";
        // mkdtemp overwrites the six X's in place, so it needs a writable buffer. On failure path_
        // stays empty, which the destructor relies on.
        if (mkdtemp(pattern.data())) path_ = pattern;
        EXPECT_FALSE(path_.empty()) << "could not make a temp folder under " << base;
    }
    ~TempFolder() {
        // The error_code overload reports a failed removal without throwing, which in a destructor
        // would end the program.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other object still used it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

inline bool FileExists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// A missing file reads as an empty string, so check FileExists where the difference matters.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // ASSERT_TRUE returns from this helper only, not from the test.
    ASSERT_TRUE(out.good()) << "could not write " << path;
}

// Equal type and, for floats, equal bits (so -0 differs from 0).
inline bool SameBits(const PrefValue& a, const PrefValue& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
        case PrefValue::Type::Int: return a.i == b.i;
        case PrefValue::Type::String: return a.s == b.s;
        case PrefValue::Type::Float: {
            uint32_t x, y;
            // Comparing the bits also lets a NaN equal itself, which == on floats would deny.
            std::memcpy(&x, &a.f, 4);
            std::memcpy(&y, &b.f, 4);
            return x == y;
        }
    }
    return false;
}

inline std::string Describe(const PrefValue& v) {
    std::ostringstream out;
    switch (v.type) {
        case PrefValue::Type::Int: out << "int " << v.i; break;
        case PrefValue::Type::Float: {
            uint32_t bits;
            std::memcpy(&bits, &v.f, 4);
            out << "float " << v.f << " (bits 0x" << std::hex << bits << ")";
            break;
        }
        case PrefValue::Type::String: out << "string \"" << v.s << "\" (" << v.s.size() << " bytes)"; break;
    }
    return out.str();
}

// Checks got holds exactly want, values bit for bit.
inline void ExpectSameKeys(const std::map<std::string, PrefValue>& want,
                           const std::map<std::string, PrefValue>& got) {
    for (const auto& [key, value] : want) {
        auto it = got.find(key);
        if (it == got.end()) {
            ADD_FAILURE() << "missing key '" << key << "'";
        } else {
            EXPECT_TRUE(SameBits(value, it->second))
                << "key '" << key << "': want " << Describe(value) << ", got " << Describe(it->second);
        }
    }
    // The first pass finds missing and differing keys; this one finds extras.
    for (const auto& [key, value] : got) {
        if (!want.count(key)) ADD_FAILURE() << "unexpected key '" << key << "' = " << Describe(value);
    }
}

inline PrefChange Set(std::string key, PrefValue value) { return PrefChange{false, std::move(key), std::move(value)}; }
inline PrefChange DeleteAll() { return PrefChange{true, {}, {}}; }

}  // namespace hm::test
