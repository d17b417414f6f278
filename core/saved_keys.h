#pragma once
// Every saved key of the game, spelled as the store holds them, and the one
// rule for indexed keys: the base literal followed by the decimal text of each
// index, no separator, no leading zeros. Different index tuples can compose
// the same key (group 1, position 12 and group 11, position 2 both give
// "FurnitureSavePosition112"); the saved stores already rely on this layout.
#include <initializer_list>
#include <string>
#include <string_view>

namespace hm::keys {

inline constexpr std::string_view FisrtInstall = "FisrtInstall";
inline constexpr std::string_view Yourcash = "Yourcash";
inline constexpr std::string_view Cash = "cash";
inline constexpr std::string_view BuyBuilding = "BuyBuilding";
inline constexpr std::string_view BuildingUpgrade = "buildingUpgrade";
inline constexpr std::string_view BuildingName = "BuildingName";
inline constexpr std::string_view Tutorial = "Tutorial";
inline constexpr std::string_view IsOpenShop = "IsOpenShop";
inline constexpr std::string_view RawMaterial = "RawMaterial";
inline constexpr std::string_view BoxCount = "BoxCount";
inline constexpr std::string_view IsBoxSpwan = "IsBoxSpwan";
inline constexpr std::string_view BoxPtype = "BoxPtype";
inline constexpr std::string_view BoxPindex = "BoxPindex";
inline constexpr std::string_view BoxInQuantity = "BoxInQuantity";
inline constexpr std::string_view BoxXP = "BoxXP";
inline constexpr std::string_view BoxYP = "BoxYP";
inline constexpr std::string_view BoxZP = "BoxZP";
inline constexpr std::string_view BoxRP = "BoxRP";
inline constexpr std::string_view FurnitureSavePosition = "FurnitureSavePosition";
inline constexpr std::string_view FurnitureSaveIndex = "FurnitureSaveIndex";
inline constexpr std::string_view TotalCount = "Total_Count";
inline constexpr std::string_view ProductCounter = "ProductCounter";
inline constexpr std::string_view ProductType = "Product_Type";
inline constexpr std::string_view ProductIndex = "Product_Index";
inline constexpr std::string_view ApprovelOffer = "ApprovelOffer";
inline constexpr std::string_view SelectOffer = "SelectOffer";
inline constexpr std::string_view ClotheTypeIndex = "clotheTypeIndex";
inline constexpr std::string_view AprrovelQuantity = "AprrovelQuantity";
inline constexpr std::string_view OfferPrice = "OfferPrice";
inline constexpr std::string_view TruckArrived = "t";

// The menu's settings (floats), kept in the settings store (World::settings),
// not with the game's progress: a new game's wipe leaves them.
inline constexpr std::string_view SettingsMasterVolume = "Settings.MasterVolume";
inline constexpr std::string_view SettingsLookSensitivity = "Settings.LookSensitivity";

// Base literal + the decimal text of each index in order.
std::string Indexed(std::string_view base, std::initializer_list<int> indexes);

}  // namespace hm::keys
