/*
 * Checks, row by row, how keys::Indexed turns a base name and its indexes into one key, including
 * two index lists that give the same text.
 */
#include <gtest/gtest.h>

#include "core/saved_keys.h"

namespace hm {
namespace {

TEST(SavedKeys, IndexedKeysAreTheBaseThenEachIndexWithNoSeparator) {
    struct Case {
        std::string_view base;
        std::initializer_list<int> indexes;
        const char* key;
    };
    const Case cases[] = {
        {keys::RawMaterial, {3}, "RawMaterial3"},
        {keys::FurnitureSavePosition, {1, 12}, "FurnitureSavePosition112"},
        {keys::FurnitureSavePosition, {11, 2}, "FurnitureSavePosition112"},  // the same key: stores rely on it
        {keys::FurnitureSaveIndex, {1, 12}, "FurnitureSaveIndex112"},
        {keys::ProductCounter, {4, 0, 2}, "ProductCounter402"},
        {keys::BoxXP, {0}, "BoxXP0"},
        {keys::IsBoxSpwan, {10}, "IsBoxSpwan10"},
    };
    // EXPECT_EQ carries on after a mismatch, so one run reports each wrong row.
    for (const auto& c : cases) EXPECT_EQ(keys::Indexed(c.base, c.indexes), c.key);
}

}  // namespace
}  // namespace hm
