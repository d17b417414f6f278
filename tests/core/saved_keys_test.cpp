// Composing the indexed saved keys.
#include <gtest/gtest.h>

#include "core/saved_keys.h"

namespace hm::keys {
namespace {

TEST(SavedKeys, AnIndexedKeyIsTheBaseThenEachIndexInDecimalWithoutSeparators) {
    const struct { std::string_view base; std::initializer_list<int> indexes; const char* key; } cases[] = {
        {RawMaterial, {3}, "RawMaterial3"},
        {RawMaterial, {0}, "RawMaterial0"},
        {IsBoxSpwan, {17}, "IsBoxSpwan17"},
        {FurnitureSavePosition, {1, 12}, "FurnitureSavePosition112"},
        {FurnitureSaveIndex, {0, 3}, "FurnitureSaveIndex03"},
        {ProductCounter, {4, 0, 2}, "ProductCounter402"},
        {ProductType, {10, 1, 0}, "Product_Type1010"},
        {ProductIndex, {2, 3, 11}, "Product_Index2311"},
        {BoxXP, {-1}, "BoxXP-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Indexed(c.base, c.indexes), c.key);
}

TEST(SavedKeys, DifferentIndexesCanComposeTheSameKey) {
    EXPECT_EQ(Indexed(FurnitureSavePosition, {1, 12}), Indexed(FurnitureSavePosition, {11, 2}));
    EXPECT_EQ(Indexed(FurnitureSaveIndex, {1, 12}), "FurnitureSaveIndex112");
    EXPECT_EQ(Indexed(FurnitureSaveIndex, {11, 2}), "FurnitureSaveIndex112");
}

}  // namespace
}  // namespace hm::keys
