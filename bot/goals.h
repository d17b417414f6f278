#pragma once
// The autoplay's goals. Each is a small state machine: Wanted() reads the
// game and says whether it has work now; Step() takes one step a frame and
// returns Running, Done or Failed; phase() tells the stuck detector whether
// it moves on (a goal whose phase does not change for Autoplay::kStuckSeconds
// is dropped). A goal starts again from its first phase after Reset().
//
// The order in MakeGoals() is the priority: panels first, then the shop's
// road (buy and name, place furniture, stock shelves, order, produce), then
// idling. Extension points, for what the game will have:
//  - customers: a ServeCheckout goal (after Panels) that, while a customer
//    waits at the counter, walks to it, looks at each item and presses Scan
//    (F), then records the payment in ctx.ledger (+bill) and stats.itemsSold;
//    and an OpenShop goal (after PlaceFurniture) pressing the open/close
//    sign's button once shelves hold stock. Invariants gets the "every
//    customer leaves within 120 s" check filled in (bot/invariants.cpp).
//  - wholesale: a Wholesale goal (after Stock) taking an offer on the
//    computer's Wholesale tab, carrying its full boxes to the truck (Load,
//    E), driving (VehicleEnter, Input.throttle/steer) and delivering; the
//    payment recorded in ctx.ledger, stats.contracts counted.
//  - decoration: a Decorate goal (before Idle) buying one wall style on the
//    Decor tab once cash is plentiful; its price recorded in ctx.ledger.
// Add the class here, its Make in MakeGoals() at its place, or at run time
// with Autoplay::AddGoal.
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bot/autoplay.h"
#include "engine/core/object.h"

namespace hm {

class CammondController;
class GameManager;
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
    bool started = false;  // the shop scene is past its loading screen

    void Read(World& world);
    ProductBox* Carried() const;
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
