#pragma once
// The autoplay's goals. Each is a small state machine: Wanted() reads the
// game and says whether it has work now; Step() takes one step a frame and
// returns Running, Done or Failed; phase() tells the stuck detector whether
// it moves on (a goal whose phase does not change for Autoplay::kStuckSeconds
// is dropped). A goal starts again from its first phase after Reset().
//
// The order in MakeGoals() is the priority: panels first, then serving a
// customer waiting at the counter, then the shop's road (buy and name,
// place furniture, open the shop, stock shelves, a wholesale contract,
// order, produce), then decorating once and idling. Every payment and
// purchase the bot makes goes into ctx.ledger at the press that makes it.
// Add a goal's class in goals.cpp, its Make in MakeGoals() at its place, or
// at run time with Autoplay::AddGoal.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "engine/core/object.h"

namespace hm {

class CammondController;
class ChangeTexture123;
class CustomerController;
class GameManager;
class LoadTruck;
class PayBillController;
class VehicleController;
class WholeSaleSystem;
class ObjectPlaceController;
class PickUpHandler;
class ProductBox;
class ProductShelf;
class StichingMachine;
class StoreInventory;
class trigger;

namespace bot {

// The component as class T when it is exactly that class (T final), by its
// class record: far cheaper than a dynamic_cast over every component.
template <class T>
T* Exactly(Component* c) {
    static_assert(std::is_final_v<T>);
    return &c->Class() == &ClassOf<T>() ? static_cast<T*>(c) : nullptr;
}

// The game as the bot sees it this frame: null wherever the scene has none.
struct Game {
    GameManager* gm = nullptr;
    StoreInventory* inventory = nullptr;
    CammondController* panel = nullptr;
    PickUpHandler* hands = nullptr;
    ObjectPlaceController* placement = nullptr;
    trigger* look = nullptr;
    GameObject* computer = nullptr;
    GameObject* dustbin = nullptr;
    GameObject* saleBoard = nullptr;
    FirstPersonController* player = nullptr;
    std::vector<ProductBox*> boxes;
    std::vector<ProductShelf*> shelves;
    std::vector<StichingMachine*> machines;
    // Customers and the counter.
    CustomerController* flow = nullptr;
    PayBillController* counter = nullptr;
    GameObject* checkoutZone = nullptr;  // the volume behind the counter the Scan button is offered in
    GameObject* openSign = nullptr;
    // Wholesale: the offers, the truck and its load volume.
    WholeSaleSystem* sale = nullptr;
    VehicleController* truck = nullptr;
    LoadTruck* load = nullptr;
    ChangeTexture123* decor = nullptr;
    bool started = false;  // the shop scene is past its loading screen
    // The approved contract, when one is and it is of the bot's garment:
    // boxes still to deliver, boxes riding the truck, and the full or filling
    // boxes bound for it (the first by slot, the carried one first), which
    // the shelves leave alone.
    int contractLeft = 0;
    int contractLoaded = 0;
    std::vector<ProductBox*> bound;
    // Every box's place as this frame began: a box that moves since (pushed
    // by a customer's or the player's walk) is not at rest nor saved yet.
    std::vector<std::pair<Ref<ProductBox>, Vec3>> places;

    void Read(World& world);
    ProductBox* Carried() const;
    bool Bound(const ProductBox* b) const;
    // Full boxes of the contract's garment still wanted beyond those bound to it.
    int ContractShort() const;
    // Free places for dresses on the shelves, minus what lying boxes will bring.
    int DressRoom() const;
};

struct Context {
    Context(World& w, uint32_t seed) : world(w), body(w), rng(seed) {}
    World& world;
    Body body;
    Game game;
    Ledger ledger;
    Stats stats;
    std::mt19937 rng;
    float dt = 0.0f;
    bool decorated = false;  // the walls were bought in this run (decoration is not saved)
};

enum class Status { Running, Done, Failed };

class Goal {
public:
    virtual ~Goal() = default;
    virtual const char* Name() const = 0;
    virtual bool Wanted(Context& ctx) = 0;
    virtual Status Step(Context& ctx) = 0;
    virtual void Reset() {
        phase_ = 0;
        wait_ = 0.0f;
    }
    int phase() const { return phase_; }
    // Grows with every step forward; the stuck detector watches it.
    int progress() const { return progress_; }
    // May a goal earlier in the order take over while this one runs?
    virtual bool Interruptible() const { return false; }

protected:
    // Next phase after a pause of `pause` game seconds (so the window can be followed).
    void Next(float pause = 0.25f) {
        ++phase_;
        ++progress_;
        wait_ = pause;
    }
    void Progress() { ++progress_; }
    // Phases 0 and 1: walks to the computer, looks at it and presses its
    // button; phase 2 once its screen is open.
    void OpenComputer(Context& ctx);
    // True while the pause runs (counts it down).
    bool Pausing(const Context& ctx) {
        if (wait_ <= 0.0f) return false;
        wait_ -= ctx.dt;
        return true;
    }
    int phase_ = 0;
    int progress_ = 0;
    float wait_ = 0.0f;
};

std::vector<std::unique_ptr<Goal>> MakeGoals();

// The garment the bot makes: summer dresses (clothing type 1, garment 0).
inline constexpr int kGarmentType = 1;
inline constexpr int kGarment = 0;
inline constexpr int kBoxUnits = 11;  // units of each material one box of ten takes

}  // namespace bot
}  // namespace hm
