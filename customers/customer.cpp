#include "customers/customer.h"

#include "core/game_manager.h"
#include "customers/customer_controller.h"
#include "customers/pay_bill_controller.h"
#include "engine/core/world.h"
#include "engine/physics/colliders.h"
#include "interaction/object_id.h"

namespace hm {

namespace {
constexpr const char* kWalk = "Walk";
constexpr const char* kIdle = "Idle";
constexpr const char* kPickUp = "PickUpProduct";
constexpr std::string_view kExitTag = "Destroy";
constexpr std::string_view kStandTag = "computer";

CustomerController* Flow() {
    GameManager* gm = GameManager::GM.Get();
    return gm ? Live(gm->Npc) : nullptr;
}
}  // namespace

void customer::Awake() { Customer = this; }

bool customer::OnVisit() const { return gameObject()->activeSelf(); }

void customer::Play(const char* state) {
    if (Animator* a = anim.Get()) {
        // Replaying the state it is in would restart its pose; a walk goes on walking.
        if (a->currentState() != state) a->Play(state);
    }
}

void customer::WalkTo(const Transform& where) {
    if (NavAgent* agent = navAgent.Get()) agent->SetDestination(where.position());
}

void customer::BeginVisit() {
    // The exit cleared the visit; a first visit starts from the scene's values.
    queued_ = false;
    paid_ = false;
    IsTrigger = false;
    productShelf = Ref<hm::ProductShelf>();
    Ptype = Pindex = 0;
    StandIndex = 0;
    ShopingCount = TotalProduct = 0;
    SetShown(Bag, false);
    if (NavAgent* agent = navAgent.Get()) {
        agent->SetEnabled(true);
        agent->SetStopped(false);
    }
}

void customer::SetPosition(Transform* position) {
    target_ = position;
    Play(kWalk);
    if (position) WalkTo(*position);
}

void customer::OnTriggerEnter(Collider& other) {
    GameObject* o = other.gameObject();
    if (!o) return;
    if (!IsTrigger && o->CompareTag(std::string(object_names::FurnitureTag))) {
        if (auto* shelf = o->GetComponent<hm::ProductShelf>()) ReachShelf(*shelf);
    } else if (o->tag == kExitTag) {
        Leave();
    } else if (o->tag == kStandTag) {
        ReachStand(*o);
    }
}

void customer::ReachShelf(hm::ProductShelf& shelf) {
    productShelf = &shelf;
    CustomerController* flow = Flow();
    if (shelf.ProductCounter < 1) {
        if (flow) flow->NpcNewPosition(*this);
        return;
    }
    // It takes its place in the queue now, before picking. A full queue (it
    // cannot be with at most four counted) sends it out instead of stranding it.
    if (!flow || !flow->ToPayBill(*this)) {
        if (flow && flow->OutDoorPosition) SetPosition(flow->OutDoorPosition.Get());
        return;
    }
    Play(kIdle);
    Invoke("Shopping", kFirstPick);
    if (NavAgent* agent = navAgent.Get()) agent->SetStopped(true);
    IsTrigger = true;
}

void customer::ReachStand(GameObject& stand) {
    const ObjectId* id = stand.GetComponent<ObjectId>();
    if (!id || id->ObjectName != object_names::Hurdle || id->PositionIndex != StandIndex) return;
    // Only a customer waiting its turn stops at a stand: one on its way to a
    // shelf or to the door, or one that has paid, walks through.
    if (!queued_ || paid_) return;
    CustomerController* flow = Flow();
    if (StandIndex == 0 && (!flow || flow->Head() != this)) return;
    SetEnabled(navAgent, false);
    Play(kIdle);
    transform().SetPositionAndRotation(stand.transform().position(), stand.transform().rotation());
    if (StandIndex != 0) return;
    GameManager* gm = GameManager::GM.Get();
    hm::PayBillController* counter = gm ? Live(gm->PayBillController) : nullptr;
    // The checkout takes what was picked so far; no step may take more unbilled.
    if (counter && counter->TakeProduct(Ptype, Pindex, TotalProduct, *this)) CancelPicking();
}

void customer::Leave() {
    CancelPicking();
    if (CustomerController* flow = Flow()) flow->CustomerLeft(*this);
    productShelf = Ref<hm::ProductShelf>();
    Ptype = Pindex = 0;
    StandIndex = 0;
    ShopingCount = 0;
    TotalProduct = 0;
    queued_ = false;
    target_ = Ref<Transform>();
    gameObject()->SetActive(false);
    IsTrigger = false;
}

void customer::CancelPicking() {
    CancelInvoke("Shopping");
    CancelInvoke("ShoppinContinue");
}

void customer::Shopping() {
    TPick = world().random().Range(kLeastPicks, kMostPicksBound);
    ShoppinContinue();
}

void customer::ShoppinContinue() {
    if (ShopingCount >= TPick) {
        GoToComputer();
        return;
    }
    // A shelf packed away meanwhile counts as empty: nothing more is taken.
    hm::ProductShelf* shelf = Live(productShelf);
    if (!shelf || shelf->ProductCounter < 1) {
        GoToComputer();
        ShopingCount += 1;
        return;
    }
    Ptype = shelf->shelf.type;
    Pindex = shelf->shelf.Index;
    Play(kPickUp);
    Invoke("ShoppinContinue", kPickEvery);
    shelf->CustomerPickup();
    TotalProduct += 1;
    ShopingCount += 1;
}

void customer::GoToComputer() {
    NavAgent* agent = navAgent.Get();
    // Switched off only at its own stand: it is there already.
    if (agent && !agent->Enabled()) return;
    Play(kWalk);
    if (agent) agent->SetStopped(false);
    if (const Transform* stand = ComputerPosition.Get()) WalkTo(*stand);
}

void customer::NextPosition(int Index, Transform* nextDestination) {
    StandIndex = Index;
    SetEnabled(navAgent, true);
    ComputerPosition = nextDestination;
    if (nextDestination) WalkTo(*nextDestination);
    Play(kWalk);
}

void customer::PayBillDone() {
    paid_ = true;
    Play(kWalk);
    if (NavAgent* agent = navAgent.Get()) {
        agent->SetEnabled(true);
        agent->SetStopped(false);
    }
    if (CustomerController* flow = Flow(); flow && flow->OutDoorPosition) {
        target_ = flow->OutDoorPosition;
        WalkTo(*flow->OutDoorPosition);
    }
}

}  // namespace hm
