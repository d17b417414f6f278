#pragma once
// The customer traffic of the shop: opening and closing at the sign board
// (saved as "IsOpenShop"), sending customers of a fixed pool in from the
// street on a repeating timer while the shop is open (the first 10 s after
// opening, then every 15 s, each tick scanning the shelf slots for stock one
// slot per 0.01 s), the list of shelves customers may be sent to (the shelf
// slots), and the checkout queue: who waits at which stand point and how the
// queue moves up after each payment. At most four customers are counted in
// the shop at once. Nothing but the open state is saved: after a reload the
// shop is empty and the queue too.
#include <string>
#include <vector>

#include "customers/customer.h"
#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "stock/product_shelf.h"

namespace hm {

class CustomerController final : public Behaviour {
    HM_COMPONENT(CustomerController)
public:
    static constexpr float kFirstSpawn = 10.0f;   // s from opening to the first spawn tick
    static constexpr float kSpawnEvery = 15.0f;   // s between spawn ticks
    static constexpr float kScanRetry = 0.01f;    // s between two slots of one tick's scan
    static constexpr int kMostCustomers = 4;      // customers counted in the shop at once
    static constexpr float kSignTurn = 180.0f;    // degrees the sign board turns between its faces

    std::vector<Ref<GameObject>> Customer;      // the pool, each with a customer; hidden until sent
    std::vector<Ref<GameObject>> CustomerTemplates;  // looks the pool is filled with at creation, in turn
    int PoolSize = 0;                           // the pool is filled from CustomerTemplates up to this many
    int counter = 0;                            // the pool entry sent next
    Ref<Transform> SpwanPosition;               // where a sent customer appears, outside every volume
    Ref<Transform> OutDoorPosition;             // the door point leaving customers walk to
    int TotalCustomerCount = 0;                 // customers counted in the shop, 0 to 4
    Ref<GameObject> OpencloseSginBoard;         // the sign board; turned half round means open
    Ref<Text> StateText;                        // the sign's label
    std::string OpenText = "Open";              // the label while open
    std::string ClosedText = "Closed";          // the label while closed
    int IsOpen = 0;                             // 1 open, 0 closed
    Vec3 rotateAxis{0.0f, 1.0f, 0.0f};          // the sign board turns about this axis of its own
    Ref<Transform> ShelfPosition;               // the stocked shelf the scan found, held until someone is sent
    Ref<Transform> position1;                   // scratch of NpcNewPosition
    int increment = 0;                          // the scan's cursor over the shelf slots, kept between ticks
    int PosCounter = 0;                         // shelf registrations so far (never lowered); slots scanned
    std::vector<int> LockPos;                   // 1 where the slot of the same index holds a shelf
    std::vector<Ref<hm::ProductShelf>> ProductShelf;  // the shelf slots, as long as LockPos
    std::vector<Ref<customer>> AddCustomer;     // the checkout queue, head at 0
    std::vector<Ref<Transform>> StandPosition;  // the stand points; 0 is at the counter
    int AddCount = 0;                           // customers in the queue
    int NewPos = 0;                             // the queue index a customer was last moved to

    void Awake() override;
    void Start() override;
    bool Validate(std::string& error) const override;

    // Buttons and timer steps.
    void OpenCloseButton();
    void SpwanCustomer();
    void NpcPositionSet();
    void StandNextPosition();
    void PayBillDone();

    // For the customers and the shelves.
    void NpcNewPosition(customer& c);
    void AddPosition(hm::ProductShelf& shelf);
    void RemovePosition(int i);
    // Puts the customer at the end of the queue; false (nothing changes) when the queue is full.
    bool ToPayBill(customer& c);
    // A customer reached the exit: one that never queued gives its place back.
    void CustomerLeft(const customer& c);

    // The queue's head, or null.
    customer* Head() const;
    int QueueCapacity() const;

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, Customer);
        HM_FIELD(r, CustomerTemplates);
        HM_FIELD(r, PoolSize);
        HM_FIELD(r, counter);
        HM_FIELD(r, SpwanPosition);
        HM_FIELD(r, OutDoorPosition);
        HM_FIELD(r, TotalCustomerCount);
        HM_FIELD(r, OpencloseSginBoard);
        HM_FIELD(r, StateText);
        HM_FIELD(r, OpenText);
        HM_FIELD(r, ClosedText);
        HM_FIELD(r, IsOpen);
        HM_FIELD(r, rotateAxis);
        HM_FIELD(r, ShelfPosition);
        HM_FIELD(r, position1);
        HM_FIELD(r, increment);
        HM_FIELD(r, PosCounter);
        HM_FIELD(r, LockPos);
        HM_FIELD(r, ProductShelf);
        HM_FIELD(r, AddCustomer);
        HM_FIELD(r, StandPosition);
        HM_FIELD(r, AddCount);
        HM_FIELD(r, NewPos);

        HM_OP(r, OpenCloseButton);
        HM_OP(r, SpwanCustomer);
        HM_OP(r, NpcPositionSet);
        HM_OP(r, StandNextPosition);
        HM_OP(r, PayBillDone);
        HM_OP(r, RemovePosition);
    }

private:
    void TurnSign();
    void ShowState();
    // The shelf of slot i when i is a slot and it holds a live shelf; else null.
    hm::ProductShelf* SlotShelf(int i) const;
    // The first free pool entry from `counter` on, wrapping; -1 when all are on a visit.
    int FreeEntry() const;
};

}  // namespace hm
