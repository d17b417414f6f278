/*
 * Runs the shoppers' round from a pool of hidden customers to the checkout queue. While the shop
 * is open, a repeating timer scans the shelf slots and sends a free pool entry to a stocked shelf;
 * there the customer asks ToPayBill for a queue place, and a payment moves the others up one
 * stand. TotalCustomerCount limits new arrivals: it rises when a customer is sent and falls at
 * payment, or at the exit for one that did not queue.
 */
#include "customers/customer_controller.h"

#include <algorithm>
#include <string>

#include "core/saved_keys.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "interaction/object_id.h"

namespace hm {

namespace {
customer* CustomerOf(const Ref<GameObject>& entry) {
    GameObject* o = Live(entry);
    return o ? o->GetComponent<customer>() : nullptr;
}
}  // namespace

void CustomerController::Awake() {
    // The pool is filled from the looks in turn, hidden at the spawn point;
    // from here on its entries are only moved, shown and hidden.
    std::vector<GameObject*> looks;
    for (const auto& t : CustomerTemplates)
        if (GameObject* o = t.Get()) looks.push_back(o);
    const Transform* spawn = SpwanPosition.Get();
    const Vec3 at = spawn ? spawn->position() : transform().position();
    const Quat turn = spawn ? spawn->rotation() : transform().rotation();
    // Entries already in the list count towards PoolSize. The looks repeat: three looks and five
    // new entries give looks 0, 1, 2, 0, 1.
    for (size_t k = 0; !looks.empty() && Customer.size() < static_cast<size_t>(std::max(PoolSize, 0)); ++k) {
        GameObject* c = world().Instantiate(looks[k % looks.size()], at, turn, &transform());
        if (!c) break;
        c->SetActive(false);
        Customer.push_back(c);
    }
}

bool CustomerController::Validate(std::string& error) const {
    // AddPosition and RemovePosition check an index against LockPos and then use it on
    // ProductShelf, so a shorter ProductShelf would be indexed past its end.
    if (LockPos.size() != ProductShelf.size()) {
        error = "LockPos has " + std::to_string(LockPos.size()) + " entries and ProductShelf " +
                std::to_string(ProductShelf.size()) + "; each shelf slot needs one of each";
        return false;
    }
    if (PoolSize < 0) {
        error = "PoolSize is " + std::to_string(PoolSize) + "; it counts pool entries, 0 or more";
        return false;
    }
    return true;
}

void CustomerController::Start() {
    IsOpen = world().prefs().GetInt(keys::IsOpenShop, 0);
    // Whether the building is bought plays no part at a reload.
    if (IsOpen == 1) {
        TurnSign();
        InvokeRepeating("SpwanCustomer", kFirstSpawn, kSpawnEvery);
    }
    ShowState();
}

// The turn is added to the board's current rotation, so it must run once per change of state. A
// zero axis is refused because it cannot be normalized.
void CustomerController::TurnSign() {
    GameObject* board = OpencloseSginBoard.Get();
    if (!board || glm::length(rotateAxis) <= 0.0f) return;
    Transform& t = board->transform();
    t.SetLocalRotation(t.localRotation() * glm::angleAxis(glm::radians(kSignTurn), glm::normalize(rotateAxis)));
}

void CustomerController::ShowState() { SetText(StateText, IsOpen != 0 ? OpenText : ClosedText); }

void CustomerController::OpenCloseButton() {
    if (IsOpen == 0) {
        if (world().prefs().GetInt(keys::BuyBuilding, 0) != 1) return;
        TurnSign();
        InvokeRepeating("SpwanCustomer", kFirstSpawn, kSpawnEvery);
        IsOpen = 1;
        world().prefs().SetInt(keys::IsOpenShop, 1);
    } else {
        // Closing stops new arrivals; customers already sent finish their visit.
        IsOpen = 0;
        world().prefs().SetInt(keys::IsOpenShop, 0);
        CancelInvoke("SpwanCustomer");
        // A scan left running would send one more customer into a closed shop.
        CancelInvoke("NpcPositionSet");
        TurnSign();
    }
    ShowState();
}

void CustomerController::SpwanCustomer() {
    if (IsOpen == 1) NpcPositionSet();
}

hm::ProductShelf* CustomerController::SlotShelf(int i) const {
    if (i < 0 || i >= static_cast<int>(ProductShelf.size())) return nullptr;
    return Live(ProductShelf[static_cast<size_t>(i)]);
}

// Searches from counter and wraps round: five entries and counter 3 give the order 3, 4, 0, 1, 2.
// The entry returned has an object with a customer on it, which NpcPositionSet uses unchecked.
int CustomerController::FreeEntry() const {
    const int n = static_cast<int>(Customer.size());
    for (int k = 0; k < n; ++k) {
        const int i = (counter + k) % n;
        const customer* c = CustomerOf(Customer[static_cast<size_t>(i)]);
        if (c && !c->OnVisit()) return i;
    }
    return -1;
}

void CustomerController::NpcPositionSet() {
    if (TotalCustomerCount > kMostCustomers - 1) return;
    // The scan covers the registered slots, never past the slot list.
    const int slots = std::min(PosCounter, static_cast<int>(ProductShelf.size()));
    // One call looks at one slot. With three slots and only slot 1 stocked, the first call books a
    // retry, the retry holds slot 1 as the target, and the next timer call goes on at slot 2. Once
    // increment reaches 3, a call resets it to 0 and ends the pass.
    if (increment < slots) {
        hm::ProductShelf* shelf = SlotShelf(increment);
        if (!shelf || shelf->ProductCounter < 1) {
            Invoke("NpcPositionSet", kScanRetry);
        } else {
            ShelfPosition = &shelf->transform();
            CancelInvoke("NpcPositionSet");
        }
        increment += 1;
    } else {
        CancelInvoke("NpcPositionSet");
        increment = 0;
    }
    if (!ShelfPosition) return;
    const int pool = static_cast<int>(Customer.size());
    // After the last entry was sent, counter is one past the end. This call just wraps it; the
    // target stays held for a later call.
    if (counter >= pool || counter < 0) {
        counter = 0;
        return;
    }
    // An entry still on its visit is never taken back: the next free one
    // goes, or nobody until one is free (the target stays held).
    const int entry = FreeEntry();
    if (entry < 0) return;
    counter = entry;
    GameObject* o = Customer[static_cast<size_t>(counter)].Get();
    customer* c = o->GetComponent<customer>();
    if (const Transform* spawn = SpwanPosition.Get())
        o->transform().SetPositionAndRotation(spawn->position(), spawn->rotation());
    o->SetActive(true);
    // Clears the last visit and restarts the agent, so it must come before SetPosition gives the
    // destination.
    c->BeginVisit();
    c->SetPosition(ShelfPosition.Get());
    ShelfPosition = Ref<Transform>();
    TotalCustomerCount += 1;
    counter += 1;
}

// Takes the first stocked shelf in slot order, not the nearest; with none, the door point.
void CustomerController::NpcNewPosition(customer& c) {
    position1 = Ref<Transform>();
    const int slots = std::min(PosCounter, static_cast<int>(ProductShelf.size()));
    for (int i = 0; i < slots && !position1; ++i)
        if (hm::ProductShelf* shelf = SlotShelf(i); shelf && shelf->ProductCounter >= 1) position1 = &shelf->transform();
    c.SetPosition(position1 ? position1.Get() : OutDoorPosition.Get());
    position1 = Ref<Transform>();
}

void CustomerController::AddPosition(hm::ProductShelf& shelf) {
    for (size_t i = 0; i < LockPos.size(); ++i) {
        if (LockPos[i] != 0) continue;
        LockPos[i] = 1;
        ProductShelf[i] = &shelf;
        shelf.PositionIndex = static_cast<int>(i);
        // Counts registrations, not occupied slots: RemovePosition leaves it alone, so after slots
        // 0 to 2 are filled and 0 is removed, slot 2 is still scanned.
        PosCounter += 1;
        return;
    }
}

void CustomerController::RemovePosition(int i) {
    if (i < 0 || i >= static_cast<int>(LockPos.size())) return;
    const hm::ProductShelf* gone = ProductShelf[static_cast<size_t>(i)].Get();
    // Emptied before customers are redirected, or NpcNewPosition could choose this same shelf
    // again.
    LockPos[static_cast<size_t>(i)] = 0;
    ProductShelf[static_cast<size_t>(i)] = Ref<hm::ProductShelf>();
    if (!gone) return;
    const Transform* at = &gone->transform();
    if (ShelfPosition.Get() == at) ShelfPosition = Ref<Transform>();
    // Customers on their way to it go on to another stocked shelf or out.
    for (const auto& entry : Customer) {
        customer* c = CustomerOf(entry);
        if (c && c->OnVisit() && !c->IsTrigger && c->Destination() == at) NpcNewPosition(*c);
    }
}

int CustomerController::QueueCapacity() const {
    return static_cast<int>(std::min(AddCustomer.size(), StandPosition.size()));
}

bool CustomerController::ToPayBill(customer& c) {
    if (AddCount < 0 || AddCount >= QueueCapacity()) return false;
    const auto at = static_cast<size_t>(AddCount);
    AddCustomer[at] = &c;
    c.ComputerPosition = StandPosition[at];
    c.StandIndex = AddCount;
    c.JoinedQueue();
    AddCount += 1;
    return true;
}

customer* CustomerController::Head() const {
    return AddCount > 0 && !AddCustomer.empty() ? Live(AddCustomer[0]) : nullptr;
}

void CustomerController::CustomerLeft(const customer& c) {
    // Counted off at payment; one sent out before it queued gives its place back here.
    if (!c.Queued() && TotalCustomerCount > 0) TotalCustomerCount -= 1;
}

void CustomerController::PayBillDone() {
    if (TotalCustomerCount > 0) TotalCustomerCount -= 1;
    // With one customer queued nothing moves into place 0, so the paid one would stay there and be
    // sent back to the counter by StandNextPosition.
    if (!AddCustomer.empty()) AddCustomer[0] = Ref<customer>();
    StandNextPosition();
}

void CustomerController::StandNextPosition() {
    const int n = std::min(AddCount, QueueCapacity());
    if (n <= 0) return;
    // Runs front to back so an entry is read before it is overwritten: [empty, B, C] becomes [B,
    // C, C], and AddCount drops from 3 to 2.
    for (int i = 1; i < n; ++i) {
        customer* c = Live(AddCustomer[static_cast<size_t>(i)]);
        if (!c) continue;
        NewPos = i - 1;
        c->NextPosition(i - 1, StandPosition[static_cast<size_t>(i - 1)].Get());
        AddCustomer[static_cast<size_t>(i - 1)] = c;
    }
    // The last entry keeps a copy of the one before it; it lies past the new
    // end of the queue and the next ToPayBill writes over it.
    for (int j = 0; j < n; ++j)
        if (customer* c = Live(AddCustomer[static_cast<size_t>(j)])) c->GoToComputer();
    AddCount = n - 1;
}

}  // namespace hm
