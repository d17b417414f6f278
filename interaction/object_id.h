#pragma once
// What an interactive object is, for the look-at dispatcher: an object
// tagged "Trigger" carries one, and its ObjectName (one of the names below,
// spelled exactly) decides which context buttons looking at it offers.
#include <string>
#include <string_view>

#include "engine/core/object.h"

namespace hm {

// The names the game gives meaning to, and the tags of interactive objects.
namespace object_names {
inline constexpr std::string_view Box = "box";
inline constexpr std::string_view ShopOpenClose = "ShopOpenClose";
inline constexpr std::string_view BuildingName = "BuildingName";
inline constexpr std::string_view Computer = "Computer";
inline constexpr std::string_view DustBin = "DustBin";
inline constexpr std::string_view Dummy = "Dummy";
inline constexpr std::string_view Vehicle = "Vehicle";
inline constexpr std::string_view Machine = "Machine";
inline constexpr std::string_view LoadTruck = "LoadTruck";
inline constexpr std::string_view UnloadObject = "UnloadObject";
inline constexpr std::string_view Hurdle = "Hurdle";

inline constexpr std::string_view TriggerTag = "Trigger";
inline constexpr std::string_view FurnitureTag = "Furniture";
}  // namespace object_names

class ObjectId final : public Behaviour {
    HM_COMPONENT(ObjectId)
public:
    std::string ObjectName;    // what the object is; one of object_names
    bool IsFurniture = false;  // read by no one
    int PositionIndex = 0;     // a machine's index, a preview's floor place, a queue place; set by the placement
    int TypeIndex = 0;         // a preview's furniture type, set by the placement; read by no one

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, ObjectName);
        HM_FIELD(r, IsFurniture);
        HM_FIELD(r, PositionIndex);
        HM_FIELD(r, TypeIndex);
    }
};

// The object a reference names when it exists and is not on its way out
// (a destroyed object lingers to the end of its frame); else null.
template <class T>
T* Live(const Ref<T>& ref) {
    T* t = ref.Get();
    if (!t) return nullptr;
    if constexpr (std::is_same_v<T, GameObject>) return t->destroyed() ? nullptr : t;
    else return t->gameObject() && !t->gameObject()->destroyed() ? t : nullptr;
}

// Switches the outline highlight on the object or its children on or off.
void SetOutline(GameObject* object, bool on);

}  // namespace hm
