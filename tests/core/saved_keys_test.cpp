// Composing the indexed saved keys.
#include <gtest/gtest.h>

#include "core/saved_keys.h"

namespace hm::keys {
namespace {

// Rows marked "same key" compose one key from different indexes: the saved
// stores already hold keys laid out so, and the rule must keep giving them.
TEST(SavedKeys, AnIndexedKeyIsTheBaseThenEachIndexInDecimalWithoutSeparators) {
    const struct { std::string_view base; std::initializer_list<int> indexes; const char* key; } cases[] = {
        {RawMaterial, {3}, "RawMaterial3"},
        {RawMaterial, {0}, "RawMaterial0"},
        {IsBoxSpwan, {10}, "IsBoxSpwan10"},
        {IsBoxSpwan, {17}, "IsBoxSpwan17"},
        {FurnitureSavePosition, {1, 12}, "FurnitureSavePosition112"},
        {FurnitureSavePosition, {11, 2}, "FurnitureSavePosition112"},  // same key
        {FurnitureSaveIndex, {1, 12}, "FurnitureSaveIndex112"},
        {FurnitureSaveIndex, {11, 2}, "FurnitureSaveIndex112"},  // same key
        {FurnitureSaveIndex, {0, 3}, "FurnitureSaveIndex03"},
        {ProductCounter, {4, 0, 2}, "ProductCounter402"},
        {ProductType, {10, 1, 0}, "Product_Type1010"},
        {ProductIndex, {2, 3, 11}, "Product_Index2311"},
        {BoxXP, {0}, "BoxXP0"},
        {BoxXP, {-1}, "BoxXP-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Indexed(c.base, c.indexes), c.key) << c.key;
}

}  // namespace
}  // namespace hm::keys
