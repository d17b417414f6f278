#pragma once
// One shopper of the customer pool. Sent from the street to a shelf by the
// customer flow, it joins the checkout queue as soon as it reaches a shelf
// with stock, takes one to three items there (one each 1.52 s after the
// first second), walks to its stand point in the queue, is served at the
// counter, walks out with its bag and hides itself at the exit, back in the
// pool. Its own logic is the reaction to the trigger volumes it walks into
// (shelves tagged "Furniture", stands tagged "computer" with an ObjectId
// "Hurdle", the exit tagged "Destroy") and its timed picking steps; where it
// goes next is the customer flow's (GameManager::GM->Npc).
#include <string>

#include "engine/core/object.h"
#include "engine/navigation/agents.h"
#include "engine/view/animation.h"
#include "stock/product_shelf.h"

namespace hm {

class Collider;

class customer final : public Behaviour {
    HM_COMPONENT(customer)
public:
    static constexpr float kFirstPick = 1.0f;    // s from reaching a stocked shelf to the first picking step
    static constexpr float kPickEvery = 1.52f;   // s between two picking steps
    static constexpr int kLeastPicks = 1;        // TPick is drawn from [kLeastPicks, kMostPicksBound)
    static constexpr int kMostPicksBound = 4;

    Ref<GameObject> Bag;                 // carried away after paying; hidden while its items lie on the counter
    Ref<Animator> anim;                  // plays "Walk", "Idle" and "PickUpProduct"
    Ref<NavAgent> navAgent;              // walks it; switched off while it waits at a stand
    int Ptype = 0;                       // product type of the items taken in this visit
    int Pindex = 0;                      // product index of the items taken
    Ref<hm::ProductShelf> productShelf;  // the shelf whose volume it last entered
    Ref<customer> Customer;              // itself, set at creation
    int StandIndex = 0;                  // its place in the checkout queue (0: at the counter)
    bool IsTrigger = false;              // from reaching a stocked shelf to the exit; shelves are ignored meanwhile
    int ShopingCount = 0;                // picking steps done in this visit
    int TPick = 0;                       // picking steps wanted in this visit: 1, 2 or 3
    int TotalProduct = 0;                // items taken in this visit: what the counter bills
    Ref<Transform> ComputerPosition;     // its stand point in the queue, set by the customer flow

    void Awake() override;
    void OnTriggerEnter(Collider& other) override;

    // Plays "Walk" and walks to the transform's position (a shelf or the door point).
    void SetPosition(Transform* position);
    // Timer steps.
    void Shopping();
    void ShoppinContinue();
    // Walks to its stand point; one already waiting there (agent off) stays.
    void GoToComputer();
    // Moves up in the queue to stand Index at nextDestination.
    void NextPosition(int Index, Transform* nextDestination);
    // Paid: walks to the door point.
    void PayBillDone();

    // The customer flow's view of the visit.
    bool OnVisit() const;                                 // shown: out of the pool
    bool Queued() const { return queued_; }               // joined the queue in this visit
    bool Paid() const { return paid_; }                   // paid in this visit
    Transform* Destination() const { return target_.Get(); }  // where SetPosition last sent it
    // Starts a visit from the spawn point: the flow has placed and shown it.
    void BeginVisit();
    // The flow took it into the queue.
    void JoinedQueue() { queued_ = true; }

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, Bag);
        HM_FIELD(r, anim);
        HM_FIELD(r, navAgent);
        HM_FIELD(r, Ptype);
        HM_FIELD(r, Pindex);
        HM_FIELD(r, productShelf);
        HM_FIELD(r, Customer);
        HM_FIELD(r, StandIndex);
        HM_FIELD(r, IsTrigger);
        HM_FIELD(r, ShopingCount);
        HM_FIELD(r, TPick);
        HM_FIELD(r, TotalProduct);
        HM_FIELD(r, ComputerPosition);

        HM_OP(r, Shopping);
        HM_OP(r, ShoppinContinue);
        HM_OP(r, GoToComputer);
        HM_OP(r, PayBillDone);
    }

private:
    void Play(const char* state);
    void WalkTo(const Transform& where);
    void ReachShelf(hm::ProductShelf& shelf);
    void ReachStand(GameObject& stand);
    void Leave();
    void CancelPicking();

    bool queued_ = false;    // ToPayBill took it in this visit
    bool paid_ = false;      // the counter took its bill in this visit
    Ref<Transform> target_;  // the last SetPosition destination
};

}  // namespace hm
