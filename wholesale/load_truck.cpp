#include "wholesale/load_truck.h"

#include <algorithm>

#include "core/game_manager.h"
#include "core/saved_keys.h"
#include "engine/core/world.h"
#include "engine/physics/colliders.h"
#include "interaction/object_id.h"
#include "interaction/pick_up_handler.h"
#include "stock/product_box.h"
#include "wholesale/whole_sale_system.h"

namespace hm {

namespace {
constexpr std::string_view kNotInOffer = "this product is not in Offer";
constexpr std::string_view kNoOffer = "Approve a wholesale offer first";
constexpr std::string_view kNotFull = "Only full boxes of 10 go on the truck";
constexpr std::string_view kUnload = "Unload the truck";
}  // namespace

bool LoadTruck::Validate(std::string& error) const {
    for (size_t k = 0; k < Position.size(); ++k)
        if (!Position[k]) {
            error = "Position[" + std::to_string(k) + "] names no box place";
            return false;
        }
    if (BoxObject.size() < Position.size()) {
        error = "BoxObject has " + std::to_string(BoxObject.size()) + " entries, fewer than the " +
                std::to_string(Position.size()) + " box places in Position";
        return false;
    }
    if (quantity < 0 || quantity > static_cast<int>(Position.size())) {
        error = "quantity is " + std::to_string(quantity) + "; the truck holds 0 to " +
                std::to_string(Position.size()) + " boxes";
        return false;
    }
    return true;
}

void LoadTruck::Warn(std::string_view message) {
    GameManager* gm = GameManager::GM.Get();
    if (!gm) return;
    SetText(gm->WarringText, message);
    SetShown(gm->WarringImage, true);
}

void LoadTruck::LoadButton() {
    PickUpHandler* hands = Live(pickUpController);
    ProductBox* box = hands ? hands->CarriedBox() : nullptr;
    if (!box) return;
    const WholeSaleSystem* sale = Live(saleSystem);
    if (!sale || sale->ApprovelOffer != 1) {
        Warn(kNoOffer);
        return;
    }
    const Prefs& prefs = world().prefs();
    const int type = prefs.GetInt(keys::SelectOffer, 0);
    const int index = prefs.GetInt(keys::ClotheTypeIndex, 0);
    Box = box->gameObject();
    // The garment first, then the count, then the room: a wrong box on a full truck still warns.
    if (box->Ptype != type || box->Pindex != index) {
        Warn(kNotInOffer);
        return;
    }
    if (box->Quantity != ProductBox::kFullBox) {
        Warn(kNotFull);
        return;
    }
    if (quantity < 0 || quantity >= static_cast<int>(Position.size())) return;  // full: the hands keep it
    const size_t slot = static_cast<size_t>(quantity);
    if (!Position[slot] || slot >= BoxObject.size()) return;
    hands->RelaseButton();
    Seat(*Box.Get());
}

void LoadTruck::Seat(GameObject& o) {
    const size_t slot = static_cast<size_t>(quantity);
    const Transform* place = Position[slot].Get();
    o.transform().SetPosition(place->position());
    o.transform().SetRotation(place->rotation());
    // Under the truck, so the box rides with it.
    o.transform().SetParent(transform().parent(), true);
    // Riding as it was carried: no body of its own against the truck's.
    if (auto* c = o.GetComponent<Collider>()) c->SetEnabled(false);
    if (auto* body = o.GetComponent<Rigidbody>()) body->SetKinematic(true);
    BoxObject[slot] = &o;
    ++quantity;
}

void LoadTruck::Start() {
    // The boxes come back in the stock's own Start, before or after this one:
    // looked for now and again at the first physics step, before they can fall.
    TakeBackLoad();
}

void LoadTruck::FixedUpdate() {
    if (tookBack_) return;
    tookBack_ = true;
    TakeBackLoad();
}

void LoadTruck::TakeBackLoad() {
    const WholeSaleSystem* sale = Live(saleSystem);
    if (!sale || sale->ApprovelOffer != 1) return;
    const Prefs& prefs = world().prefs();
    const int type = prefs.GetInt(keys::SelectOffer, 0);
    const int index = prefs.GetInt(keys::ClotheTypeIndex, 0);
    const auto* volume = gameObject()->GetComponent<BoxCollider>();
    if (!volume) return;
    // Where the bed's boxes were saved: over the load volume's floor plan (the
    // truck may have been parked a little off its place when they were).
    const Transform& t = transform();
    const Quat back = glm::inverse(t.rotation());
    const Vec3 half = volume->size * t.lossyScale() * 0.5f;
    std::vector<std::pair<int, GameObject*>> found;
    world().ForEachComponent([&](Component* c) {
        auto* box = dynamic_cast<ProductBox*>(c);
        GameObject* o = c->gameObject();
        if (!box || !o || o->destroyed() || box->Ptype != type || box->Pindex != index ||
            box->Quantity != ProductBox::kFullBox || box->IsFullBox)
            return;
        const Vec3 local = back * (o->transform().position() - t.TransformPoint(volume->center));
        if (std::abs(local.x) <= half.x && std::abs(local.z) <= half.z) found.emplace_back(box->BoxIndex, o);
    });
    std::sort(found.begin(), found.end());
    for (const auto& [slot, o] : found) {
        (void)slot;
        if (quantity < 0 || quantity >= static_cast<int>(std::min(Position.size(), BoxObject.size()))) return;
        if (!Position[static_cast<size_t>(quantity)]) return;
        Seat(*o);
    }
}

void LoadTruck::UnloadButton() {
    // Only the boxes really removed count: a place whose box has gone counts nothing.
    int removed = 0;
    for (int k = 0; k < quantity && k < static_cast<int>(BoxObject.size()); ++k) {
        Ref<GameObject>& ref = BoxObject[static_cast<size_t>(k)];
        if (GameObject* o = Live(ref)) {
            if (auto* box = o->GetComponent<ProductBox>()) box->Destroy();
            world().Destroy(o);
            ++removed;
        }
        ref = Ref<GameObject>();
    }
    if (WholeSaleSystem* sale = Live(saleSystem)) sale->Offercompleted(removed);
    quantity = 0;
    SetShown(Unloadbutton, false);
}

bool LoadTruck::IsUnloadPoint(const Collider& other) {
    const GameObject* o = other.gameObject();
    if (!o || o->tag != object_names::TriggerTag) return false;
    const auto* id = o->GetComponent<ObjectId>();
    return id && id->ObjectName == object_names::UnloadObject;
}

void LoadTruck::OnTriggerEnter(Collider& other) {
    if (!IsUnloadPoint(other)) return;
    // Two volumes meeting report the pair from each side: act on the first only.
    if (atUnloadPoint_++ > 0) return;
    if (quantity <= 0) return;
    SetShown(Unloadbutton, true);
    Warn(kUnload);
    world().prefs().SetInt(keys::TruckArrived, 1);
}

void LoadTruck::OnTriggerExit(Collider& other) {
    if (!IsUnloadPoint(other)) return;
    if (atUnloadPoint_ > 0 && --atUnloadPoint_ > 0) return;
    SetShown(Unloadbutton, false);
}

}  // namespace hm
