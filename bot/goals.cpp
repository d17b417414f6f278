/*
 * Turns the state of the game into small state machines, one per task, that play the shop from the
 * main menu to wholesale deliveries. For a goal, Wanted judges from the current state whether it
 * may start, and Step then does one frame's work, chosen by phase_, through the Body in the
 * Context. Carrying goals share Fetch, which gets a lying box into the hands on phases 10 to 12
 * and hands over at phase 3. Cash that changes hands is entered in the Context's ledger, with
 * prices and bills read before the button press that may alter them. MakeGoals fixes the priority
 * order, and several goals rely on it to take over a box that another one leaves in the hands.
 */
#include "bot/goals.h"

#include <algorithm>
#include <cmath>

#include "core/change_texture.h"
#include "core/game_manager.h"
#include "core/main_menu.h"
#include "core/saved_keys.h"
#include "customers/customer_controller.h"
#include "customers/pay_bill_controller.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/colliders.h"
#include "engine/player/first_person.h"
#include "engine/player/vehicle.h"
#include "engine/ui/widgets.h"
#include "furniture/object_place_controller.h"
#include "interaction/object_id.h"
#include "interaction/pick_up_handler.h"
#include "interaction/trigger.h"
#include "production/cammond_controller.h"
#include "production/stiching_machine.h"
#include "stock/product_box.h"
#include "stock/product_shelf.h"
#include "stock/store_inventory.h"
#include "wholesale/load_truck.h"
#include "wholesale/whole_sale_system.h"

namespace hm::bot {

namespace {

// Where the bot stands from what it acts on, m on the level: near enough for
// the look-at ray (3 m from the eye), far enough not to push into it.
constexpr float kNearBox = 1.5f;
constexpr float kNearThing = 1.7f;

// The buttons a player finds on the screens, by their place in the scenes.
constexpr const char* kMenuContinue = "/MenuCanvas/MainPanel/ContinueButton";
constexpr const char* kMenuNewGame = "/MenuCanvas/MainPanel/NewGameButton";
constexpr const char* kMenuConfirm = "/MenuCanvas/NewGameWarring/ConfirmButton";
constexpr const char* kStartButton = "/HUD/StartingPnl/StartButton";
constexpr const char* kNameField = "/NameCanvas/NamePanel/NameField";
constexpr const char* kNameSave = "/NameCanvas/NamePanel/SaveButton";
constexpr const char* kScreen = "/ComputerCanvas/ComputerOnScreen";
constexpr const char* kShopName = "Autoplay Threads";

std::string Screen(const std::string& rest) { return std::string(kScreen) + "/" + rest; }

// The point to aim the view at, in world space. The collider's centre is local, so it goes through
// the transform; without a box collider it is half a metre above the origin, so an object at (2,
// 0, 3) is aimed at (2, 0.5, 3).
Vec3 CentreOf(const GameObject* o) {
    if (const auto* box = o->GetComponent<BoxCollider>()) return o->transform().TransformPoint(box->center);
    return o->transform().position() + Vec3(0.0f, 0.5f, 0.0f);
}

// A reference that yields no object counts as not shown, so callers can pass a button's Ref
// without testing it first.
bool Shown(const Ref<GameObject>& o) {
    const GameObject* g = o.Get();
    return g && g->activeInHierarchy();
}

// Being aimed is not enough for most presses: the look ray must also report this very object, as
// something else may stand between the eye and the point faced.
bool LooksAt(const Context& c, const GameObject* o) { return c.game.look && c.game.look->Looked() == o; }

// A released box the hands may take (the machine's box once it is full).
bool Takeable(const ProductBox* b) { return b->Ptype == 0 || !b->IsFullBox; }

// Wider than Game::Carried(): a pick-up can be under way with no usable box yet. The Wanted
// methods therefore ask Carried() first, and take Carrying() after that as hands that are busy
// with something they cannot use.
bool Carrying(const Context& c) { return c.game.hands && c.game.hands->pickupObjects.IsPickUp; }

// A missing panel or an index outside the list reads as no stock, so the -1 that Needs leaves for
// an unknown recipe is harmless here.
int Stock(const Context& c, int material) {
    const CammondController* p = c.game.panel;
    if (!p || material < 0 || material >= static_cast<int>(p->RawMaterialQuantity.size())) return 0;
    return p->RawMaterialQuantity[static_cast<size_t>(material)];
}

// Units of each material a box of the bot's garment needs, per material index.
void Needs(const Context& c, int& a, int& b, int& needA, int& needB) {
    // Set before the recipe is asked for: with no panel the call is skipped, and callers recognise
    // a missing recipe by a being below zero.
    a = b = -1;
    needA = needB = kBoxUnits;
    if (!c.game.panel || !c.game.panel->Recipe(kGarmentType, kGarment, a, b)) return;
    // Both halves of the recipe come out of one stock here, so either figure has to cover the two
    // together. If kBoxUnits were 10, a garment of one material would need 20 of it, and Plan then
    // buys it once, under a.
    if (a == b) needA = needB = 2 * kBoxUnits;
}

// When a and b are the same material, both comparisons test the same doubled need, so stock for
// half a box does not pass.
bool MaterialsFor(const Context& c) {
    int a, b, na, nb;
    Needs(c, a, b, na, nb);
    return a >= 0 && Stock(c, a) >= na && Stock(c, b) >= nb;
}

// -1 stands for an object without an ObjectId; real places are compared by this index, both for
// previews and for the machine the command panel points at.
int PlaceOf(const GameObject* o) {
    const auto* id = o->GetComponent<ObjectId>();
    return id ? id->PositionIndex : -1;
}

// Places are kept per furniture group, so the kind is first mapped to its group. A group beyond
// the list has no places; otherwise one free place is enough.
bool FreePlaceFor(const Context& c, int kind) {
    const ObjectPlaceController* p = c.game.placement;
    if (!p) return false;
    const int g = ObjectPlaceController::GroupOf(kind);
    if (g >= static_cast<int>(p->FurniturePosition.size())) return false;
    for (int i = 0; i < static_cast<int>(p->FurniturePosition[static_cast<size_t>(g)].PositionLock.size()); ++i)
        if (p->Free(g, i)) return true;
    return false;
}

// Pick up a lying box: walk, look, press Pick up, wait for it to reach the
// hands. Its own phases 0 to 2 inside the goal's.
class Fetch {
public:
    // The standing distance and the blocked time are put back for the new box, otherwise a fetch
    // that had to creep close would make the next one start close too. The phase and the wait
    // belong to the goal that owns this Fetch.
    void Start(ProductBox* box) {
        box_ = box;
        near_ = kNearBox;
        unseen_ = 0.0f;
    }
    // -1 gone, 0 under way, 1 in the hands.
    int Step(Context& c, int& phase, float& wait) {
        // Looked up afresh on every step, because the box can disappear between two frames while
        // the bot is still on its way.
        ProductBox* b = Live(box_);
        PickUpHandler* hands = c.game.hands;
        if (!hands) return -1;
        // After the press the box is no longer tested with Takeable; what counts is that it
        // arrives. The fetch is given up here when the box is gone and the hands are not picking
        // anything up either; one of the two is enough to keep waiting.
        if (phase == 2) {
            if (hands->InHand() && hands->CarriedBox()) return 1;
            return b || hands->pickupObjects.IsPickUp ? 0 : -1;
        }
        if (!b || !Takeable(b)) return -1;
        GameObject* o = b->gameObject();
        if (phase == 0) {
            if (c.body.WalkTo(o->transform().position(), near_)) ++phase;
            return 0;
        }
        const bool aimed = c.body.Face(CentreOf(o));
        if (wait > 0.0f) {
            wait -= c.dt;
            return 0;
        }
        // Three things have to agree before the press: the view is on the box, the ray hits it,
        // and the hands' own pick-up target is this box. Without the last test the press could be
        // made while the hands still point at another box.
        if (aimed && LooksAt(c, o) && hands->pickupObjects.PickUpObject.Get() == o && c.game.gm &&
            c.body.Press(c.game.gm->UIButtons.PickUpBtn.Get())) {
            // Counted at the press and just for garment boxes (Ptype 1 and up) that refer to a
            // machine, so furniture and boxes without a machine stay out of the figure.
            if (b->Ptype >= 1 && b->StichingMachine) c.stats.itemsMade += b->Quantity;
            ++phase;
            wait = 0.3f;
        } else if (aimed && !LooksAt(c, o) && (unseen_ += c.dt) > 1.5f) {
            // Something else is in the ray's way: closer.
            unseen_ = 0.0f;
            // Blocked time adds up while the view is aimed but the ray hits something else. Every
            // 1.5 s of it takes 0.4 m off the standing distance, from 1.5 to 1.1 to 0.7 m, where
            // it stays, and the walk starts again.
            near_ = std::max(0.7f, near_ - 0.4f);
            phase = 0;
        }
        return 0;
    }

private:
    Ref<ProductBox> box_;
    float near_ = kNearBox;
    float unseen_ = 0.0f;
};

// A goal that starts by picking up a box (phases 10 to 12) and goes on at phase 3.
class CarryGoal : public Goal {
protected:
    // -1 the box is gone, 0 under way, 1 in the hands (and the goal at phase 3).
    int Fetching(Context& c) {
        // Fetch counts its phases from 0, the goal keeps them from 10, so that they cannot clash
        // with the goal's own phases 3 to 6. Phase 11 goes in as 1, and after the pick-up press
        // comes back as 2 and is stored as 12.
        int sub = phase_ - 10;
        const int before = sub;
        const int got = fetch_.Step(c, sub, wait_);
        phase_ = 10 + sub;
        // A step forward is reported as progress, a fall back to walking is not.
        if (sub > before) Progress();
        if (got > 0) {
            phase_ = 3;
            Progress();
        }
        return got;
    }
    // The box part of a step. Phase 0 takes a box already in the hands on to
    // phase 3, else starts fetching the one `lying` finds; phases 10 and up
    // fetch. True when that decided the step's status.
    bool CarryStep(Context& c, ProductBox* (*lying)(Context&), Status& status) {
        if (phase_ == 0) {
            // Which kinds of carried box suit the goal is not asked here; the goal's Wanted has
            // decided that before the start. The work of phase 3 begins on the next step, since
            // this one ends with Running.
            if (c.game.Carried()) {
                phase_ = 3;
                status = Status::Running;
                return true;
            }
            // Searched again because Wanted keeps no box, and the one it saw may have been taken
            // or changed since.
            ProductBox* b = lying(c);
            if (!b) {
                status = Status::Failed;
                return true;
            }
            // There is no return after this: the code falls into the fetching branch below, so the
            // walk begins in the same frame.
            fetch_.Start(b);
            phase_ = 10;
        }
        if (phase_ >= 10) {
            // Arrival in the hands also gives Running. Fetching has set phase 3 by then, and the
            // goal's own part takes over on the next step.
            status = Fetching(c) < 0 ? Status::Failed : Status::Running;
            return true;
        }
        return false;
    }
    // Also started directly by the wholesale goal, which picks its box itself and enters at phase
    // 10 without CarryStep.
    Fetch fetch_;
};

// ---- the main menu: continue the saved game, else a new one

class Menu final : public Goal {
public:
    const char* Name() const override { return "menu"; }
    bool Wanted(Context& c) override { return c.world.SceneName() == "Home"; }
    Status Step(Context& c) override {
        // The change of scene is what ends this goal. After the first press it stays in the last
        // branch, confirming a warning if one comes up, until the scene has another name.
        if (c.world.SceneName() != "Home") return Status::Done;
        if (Pausing(c)) return Status::Running;
        if (phase_ == 0) {
            // Whether a saved game exists is read as a player would read it, from the Continue
            // button being shown, and not from the stored keys.
            const ZelvoMenu* menu = c.world.FindComponent<ZelvoMenu>();
            const bool saved = menu && Shown(menu->continueBtn);
            if (c.body.Press(saved ? kMenuContinue : kMenuNewGame)) {
                // Written once, so a later return to the main menu does not overwrite how the run
                // began.
                if (c.stats.menu.empty()) c.stats.menu = saved ? "Continue" : "New Game";
                Next(1.0f);
            }
            return Status::Running;
        }
        // A new game over a saved one asks first.
        if (c.body.Shown(kMenuConfirm)) c.body.Press(kMenuConfirm);
        return Status::Running;
    }
};

// ---- panels that stand in the way: the starting panel, pause, not enough cash, anything left open

class Panels final : public Goal {
public:
    const char* Name() const override { return "panels"; }
    bool Wanted(Context& c) override {
        if (!c.game.started) return false;
        // The start button is asked about first, as it counts even if no modal panel is reported.
        // The name field comes before the general question, otherwise this goal would close the
        // panel that NameShop has to fill in.
        if (c.body.Shown(kStartButton)) return true;
        // The name panel belongs to naming.
        if (c.body.Shown(kNameField)) return false;
        return c.body.Modal();
    }
    Status Step(Context& c) override {
        if (Pausing(c)) return Status::Running;
        if (c.body.Shown(kStartButton)) {
            c.body.Press(kStartButton);
        } else if (ModalUp(c.world)) {
            PressBack(c.world);  // Esc: the top panel's close or continue
        }
        // Every attempt uses up one phase and half a second for the panel to go. After the sixth
        // the goal ends even with a panel still up, and can be chosen again from phase 0 if it is
        // still wanted.
        Next(0.5f);
        return phase_ >= 6 || !Wanted(c) ? Status::Done : Status::Running;
    }
};

// ---- buy the building at the for-sale board

class BuyShop final : public Goal {
public:
    const char* Name() const override { return "buy the shop"; }
    bool Wanted(Context& c) override {
        return c.game.started && c.game.saleBoard && c.game.saleBoard->activeInHierarchy() &&
               c.world.prefs().GetInt(keys::BuyBuilding) != 1 && c.body.Walking();
    }
    Status Step(Context& c) override {
        GameObject* board = c.game.saleBoard;
        GameManager* gm = c.game.gm;
        // The stored key and not the press decides that the purchase went through, so after phase
        // 1 the goal simply stays Running until the key reads 1.
        if (c.world.prefs().GetInt(keys::BuyBuilding) == 1) return Status::Done;
        if (!board || !gm) return Status::Failed;
        if (Pausing(c)) return Status::Running;
        if (phase_ == 0) {
            if (c.body.WalkTo(board->transform().position(), kNearThing)) Next();
        } else if (phase_ == 1) {
            if (c.body.Face(CentreOf(board)) && Shown(gm->UIButtons.BuyBuilding)) {
                // With too little cash nothing is pressed and no phase advances, so the goal waits
                // without progress and is left to the stuck limit.
                if (gm->YourCash >= GameManager::kBuildingPrice) {
                    c.ledger.Record(-GameManager::kBuildingPrice);
                    c.body.Press(gm->UIButtons.BuyBuilding.Get());
                    Next();
                }
            }
        }
        return Status::Running;
    }
};

// ---- name the shop while the camera is at the sign

class NameShop final : public Goal {
public:
    const char* Name() const override { return "name the shop"; }
    bool Wanted(Context& c) override { return c.game.started && c.body.Shown(kNameField); }
    Status Step(Context& c) override {
        if (Pausing(c)) return Status::Running;
        // Typing, saving and waiting are separate phases, so the name is in the field before Save
        // is pressed. The goal is done when the field has left the screen, not when the button was
        // pressed.
        if (phase_ == 0) {
            if (c.body.Type(kNameField, kShopName)) Next(0.5f);
        } else if (phase_ == 1) {
            if (c.body.Press(kNameSave)) Next(0.5f);
        } else if (!c.body.Shown(kNameField)) {
            return Status::Done;
        }
        return Status::Running;
    }
};

// ---- a furniture box to a free floor place

class PlaceFurniture final : public CarryGoal {
public:
    const char* Name() const override { return "place furniture"; }
    bool Wanted(Context& c) override {
        if (!c.game.started || !c.body.Walking()) return false;
        // A carried box is answered for here and now: furniture with units left and a free place
        // goes on, other boxes are refused so that a later goal gets them.
        if (ProductBox* b = c.game.Carried()) return b->Ptype == 0 && b->Quantity > 0 && FreePlaceFor(c, b->Pindex);
        if (Carrying(c)) return false;
        return Lying(c) != nullptr;
    }
    Status Step(Context& c) override {
        if (Pausing(c)) return Status::Running;
        ObjectPlaceController* place = c.game.placement;
        GameManager* gm = c.game.gm;
        if (!place || !gm) return Status::Failed;
        // CarryStep writes s only when it returns true; on false the step goes on below with the
        // box in the hands, and s must not be read.
        if (Status s; CarryStep(c, Lying, s)) return s;
        const ProductBox* carried = c.game.Carried();
        if (phase_ == 3) {
            // Chosen again on each frame of the walk, so the target moves if a lower place becomes
            // available. From phase 4 on it is held in preview_, and the goal fails if that
            // preview disappears before the press.
            GameObject* preview = Preview(c);
            if (!carried || !preview) return Status::Failed;
            preview_ = preview;
            if (c.body.WalkTo(preview->transform().position(), kNearThing)) Next();
        } else if (phase_ == 4) {
            GameObject* preview = Live(preview_);
            if (!preview) return Status::Failed;
            // The placement controller has its own idea of the preview being aimed at,
            // DummyObject. It must be the one walked to, or the press could be meant for another
            // place.
            if (c.body.Face(CentreOf(preview)) && LooksAt(c, preview) && place->DummyObject.Get() == preview &&
                c.body.Press(gm->UIButtons.PlaceBtn.Get()))
                Next(0.2f);
        } else if (phase_ == 5) {
            // Placing runs behind a progress bar, so an empty box alone does not end the goal: the
            // bar must be hidden as well. A box that has gone from the hands counts the same as an
            // empty one.
            const GameObject* bar = place->slider ? place->slider->gameObject() : nullptr;
            if (!(bar && bar->activeInHierarchy()) && (!carried || carried->Quantity == 0)) return Status::Done;
        }
        return Status::Running;
    }
    // The old preview is dropped together with the phase, so a new start cannot hold on to a place
    // from the last run.
    void Reset() override {
        Goal::Reset();
        preview_ = Ref<GameObject>();
    }

private:
    static ProductBox* Lying(Context& c) {
        for (ProductBox* b : c.game.boxes)
            if (b->Ptype == 0 && b->Quantity > 0 && FreePlaceFor(c, b->Pindex) && b != c.game.Carried()) return b;
        return nullptr;
    }
    // The free place of the lowest index among the previews standing now.
    static GameObject* Preview(Context& c) {
        GameObject* parent = c.game.placement ? c.game.placement->Previews() : nullptr;
        if (!parent) return nullptr;
        GameObject* best = nullptr;
        // Inactive and destroyed children are passed over. A preview replaces the best one only
        // with a strictly lower index, so of two with the same index the first in the list stays.
        for (GameObject* p : parent->children())
            if (p->activeInHierarchy() && !p->destroyed() && (!best || PlaceOf(p) < PlaceOf(best))) best = p;
        return best;
    }
    Ref<GameObject> preview_;
};

// ---- an empty box into the dustbin

class BinEmpty final : public CarryGoal {
public:
    const char* Name() const override { return "throw away an empty box"; }
    bool Wanted(Context& c) override {
        if (!c.game.started || !c.body.Walking() || !c.game.dustbin) return false;
        // Furniture and garment boxes are treated alike here; an empty one of either kind goes to
        // the bin.
        if (const ProductBox* b = c.game.Carried()) return b->Quantity == 0;
        if (Carrying(c)) return false;
        return Lying(c) != nullptr;
    }
    Status Step(Context& c) override {
        if (Pausing(c)) return Status::Running;
        GameManager* gm = c.game.gm;
        GameObject* bin = c.game.dustbin;
        if (!gm || !bin) return Status::Failed;
        if (Status s; CarryStep(c, Lying, s)) return s;
        if (phase_ == 3) {
            if (!c.game.Carried()) return Status::Failed;
            if (c.body.WalkTo(bin->transform().position(), kNearThing)) Next();
        } else if (phase_ == 4) {
            if (c.body.Face(CentreOf(bin)) && LooksAt(c, bin) && c.body.Press(gm->UIButtons.DustBinBtn.Get())) Next();
        } else if (!Carrying(c)) {
            // Reached after the button press. The goal waits for the hands to be free, so the next
            // goal does not start while the box is still on its way into the bin.
            return Status::Done;
        }
        return Status::Running;
    }

private:
    // An empty garment box that is not Takeable, because its IsFullBox is still set, is left where
    // it is.
    static ProductBox* Lying(Context& c) {
        for (ProductBox* b : c.game.boxes)
            if (b->Quantity == 0 && Takeable(b)) return b;
        return nullptr;
    }
};

// ---- a box of garments onto the shelves, one item at a time

class StockShelf final : public CarryGoal {
public:
    const char* Name() const override { return "stock a shelf"; }
    bool Wanted(Context& c) override {
        // Boxes bound to a wholesale contract are kept off the shelves, both here and in Lying. A
        // box without a shelf that accepts it is refused too, which leaves it to PutDown.
        if (!c.game.started || !c.body.Walking()) return false;
        if (ProductBox* b = c.game.Carried())
            return b->Ptype >= 1 && b->Quantity > 0 && !c.game.Bound(b) && ShelfFor(c, *b);
        if (Carrying(c)) return false;
        return Lying(c) != nullptr;
    }
    Status Step(Context& c) override {
        if (Pausing(c)) return Status::Running;
        PickUpHandler* hands = c.game.hands;
        if (!hands) return Status::Failed;
        if (Status s; CarryStep(c, Lying, s)) return s;
        ProductBox* box = c.game.Carried();
        if (!box) return Status::Failed;
        if (box->Quantity == 0) return Status::Done;  // the empty box is the dustbin's
        if (phase_ == 3) {
            ProductShelf* s = ShelfFor(c, *box);
            if (!s) return Status::Done;  // nothing takes the rest now; the hands goal puts it down
            shelf_ = s;
            if (c.body.WalkTo(s->transform().position(), kNearThing)) Next();
        } else if (phase_ == 4 || phase_ == 5) {
            ProductShelf* s = Live(shelf_);
            // The shelf is asked again on every frame, because it may stop taking this kind while
            // items go in. The goal then returns to phase 3 and picks another shelf for the rest
            // of the box.
            if (!s || !s->Accepts(box->Ptype, box->Pindex)) {
                phase_ = 3;
                return Status::Running;
            }
            GameObject* o = s->gameObject();
            const bool aimed = c.body.Face(CentreOf(o));
            if (phase_ == 4) {
                // The hands must know this shelf as their target, and the item before must have
                // landed; a press during a flight is avoided.
                if (aimed && LooksAt(c, o) && hands->shelf.Get() == s && !hands->Flying()) {
                    counted_ = s->ProductCounter;
                    if (c.body.Press(hands->PlaceButton.Get())) Next(0.1f);
                }
            } else if (!hands->Flying() && !hands->Placing()) {
                if (s->ProductCounter > counted_) c.stats.itemsStocked += s->ProductCounter - counted_;
                // One phase per item, so a run of items counts as progress.
                phase_ = box->Quantity > 0 ? 4 : 6;
                Progress();
                ++items_;
                // Every item reports progress, so the stuck limit cannot end a loop in which the
                // box fails to empty. This cap does: with a full box of 8, the goal would fail on
                // the 17th round.
                if (items_ > 2 * ProductBox::kFullBox) return Status::Failed;
            }
        }
        return Status::Running;
    }
    // The item count has to go back to zero, or the rounds of several boxes would add up to the
    // cap above.
    void Reset() override {
        Goal::Reset();
        shelf_ = Ref<ProductShelf>();
        items_ = 0;
    }

private:
    // Two passes over the same list keep a kind together: a half-filled shelf further down the
    // list wins over an empty one near its start.
    static ProductShelf* ShelfFor(Context& c, const ProductBox& b) {
        // A shelf already holding the kind first, then an empty one.
        for (ProductShelf* s : c.game.shelves)
            if (s->ProductCounter > 0 && s->Accepts(b.Ptype, b.Pindex)) return s;
        for (ProductShelf* s : c.game.shelves)
            if (s->Accepts(b.Ptype, b.Pindex)) return s;
        return nullptr;
    }
    static ProductBox* Lying(Context& c) {
        for (ProductBox* b : c.game.boxes)
            if (b->Ptype >= 1 && b->Quantity > 0 && Takeable(b) && !c.game.Bound(b) && ShelfFor(c, *b)) return b;
        return nullptr;
    }
    Ref<ProductShelf> shelf_;
    int counted_ = 0;
    int items_ = 0;
};

// ---- an order on the computer: a machine, a shelf and raw material as needed

class Order final : public Goal {
public:
    const char* Name() const override { return "order on the computer"; }
    // Besides answering, this fills plan_, and Step buys that plan as it stands. An empty plan
    // means not wanted, so Step can read its first entry without a test.
    bool Wanted(Context& c) override {
        if (!c.game.started || !c.body.Walking() || Carrying(c) || !c.game.computer || !c.game.inventory) return false;
        Plan(c, plan_);
        return !plan_.empty();
    }
    Status Step(Context& c) override {
        if (Pausing(c)) return Status::Running;
        GameManager* gm = c.game.gm;
        StoreInventory* inv = c.game.inventory;
        GameObject* computer = c.game.computer;
        if (!gm || !inv || !computer) return Status::Failed;
        switch (phase_) {
            case 0:
            // Phases 0 and 1 belong to OpenComputer, which walks there and opens the screen; the
            // order itself starts at phase 2.
            case 1:
                OpenComputer(c);
                break;
            case 2:
                // What is left in the cart from an earlier visit goes first.
                if (c.body.Shown(Screen("TabCart/ClearButton"))) c.body.Press(Screen("TabCart/ClearButton"));
                if (c.body.Press(Screen("TabButtonShop"))) Next();
                // Set back here and again before the cart phase, because the index runs through
                // the plan twice: once to add the products and once to raise the packs.
                item_ = 0;
                break;
            case 3: {
                const Item& it = plan_[item_];
                // The type's tab is pressed again for every item, since the next one may be on
                // another tab. Phases 3 and 4 take turns: a machine and two materials go 3, 4, 3,
                // 4, 3, 4 and then on to 5.
                if (c.body.Press(Screen("TabShop/TypeButton" + std::to_string(it.type)))) Next(0.2f);
                break;
            }
            case 4: {
                const Item& it = plan_[item_];
                const std::string panel = it.type == StoreInventory::kFurnitureType ? "FurniturePanel" : "RawPanel";
                if (c.body.Press(Screen("TabShop/" + panel + "/Product" + std::to_string(it.product) + "/AddButton"))) {
                    if (++item_ < plan_.size()) phase_ = 3, Progress();
                    else Next();
                }
                break;
            }
            case 5:
                if (c.body.Press(Screen("TabButtonCart"))) Next();
                item_ = 0;
                plus_ = 0;
                break;
            // Adding a product has already put in one pack, so the plus button is pressed packs -
            // 1 times. For a plan of 1 and 3 packs the first item is skipped at once, the second
            // gets two presses, and then the index reaches the end and the phase moves on.
            case 6: {
                // More packs than one: the row's plus button.
                while (item_ < plan_.size() && plus_ + 1 >= plan_[item_].packs) ++item_, plus_ = 0;
                if (item_ >= plan_.size()) {
                    Next();
                    break;
                }
                // Looked up by type and product, not by the order of adding, as nothing here
                // ensures that the rows follow the plan. A product missing from the cart ends the
                // goal.
                const int row = RowOf(*inv, plan_[item_]);
                if (row < 0) return Status::Failed;
                if (c.body.Press(Screen("TabCart/Row" + std::to_string(row) + "/Plus"))) ++plus_, Progress();
                break;
            }
            case 7: {
                // The bill is worked out again from the prices read while planning: two packs at
                // 30 and one at 100 make 160. A difference is written to the ledger's faults but
                // does not stop the order, which is booked at the bill the cart shows.
                int bill = 0;
                for (const Item& it : plan_) bill += it.price * it.packs;
                if (inv->TotalBillNow() != bill)
                    c.ledger.faults += "the cart's bill is " + std::to_string(inv->TotalBillNow()) +
                                       " where the catalogue's prices make " + std::to_string(bill) + "; ";
                if (gm->YourCash < inv->TotalBillNow()) return Status::Failed;
                // Read before the press, because the order may change the cart and with it the
                // total.
                const int shown = inv->TotalBillNow();
                if (c.body.Press(Screen("TabCart/OrderButton"))) {
                    c.ledger.Record(-shown);
                    ++c.stats.orders;
                    Next(0.5f);
                }
                break;
            }
            case 8:
                if (c.body.Press(Screen("ExitButton"))) Next();
                break;
            default:
                return Status::Done;
        }
        return Status::Running;
    }

private:
    struct Item {
        int type, product, packs, price;
    };
    // -1 means that the catalogue has no such type or product; buy in Plan takes it as a refusal.
    static int Price(const StoreInventory& inv, int type, int product) {
        if (type < 0 || type >= static_cast<int>(inv.product_Types.size())) return -1;
        const auto& ps = inv.product_Types[static_cast<size_t>(type)]._Products;
        return product >= 0 && product < static_cast<int>(ps.size()) ? ps[static_cast<size_t>(product)].Price : -1;
    }
    // At least 1 even where the catalogue gives 0 or has no such type, since Plan divides by it.
    static int Pack(const StoreInventory& inv, int type) {
        return type >= 0 && type < static_cast<int>(inv.product_Types.size())
                   ? std::max(1, inv.product_Types[static_cast<size_t>(type)].Quantity)
                   : 1;
    }
    static int RowOf(const StoreInventory& inv, const Item& it) {
        // Rows whose Lock is not 1 are passed over, so whatever type and product they still hold
        // cannot match by accident.
        for (int r = 0; r < inv.cart.Rows(); ++r)
            if (inv.cart.Lock[static_cast<size_t>(r)] == 1 && inv.cart.TypeIndex[static_cast<size_t>(r)] == it.type &&
                inv.cart.ProductIndex[static_cast<size_t>(r)] == it.product)
                return r;
        return -1;
    }
    // What to buy now, in order of need, within the cash.
    static void Plan(Context& c, std::vector<Item>& plan) {
        plan.clear();
        const StoreInventory& inv = *c.game.inventory;
        const GameManager* gm = c.game.gm;
        // Nothing is planned without a game manager or before this stored key is 1, which makes
        // the whole goal unwanted.
        if (!gm || c.world.prefs().GetInt(keys::FisrtInstall) != 1) return;
        int cash = gm->YourCash;
        int freeSlots = inv.FreeSlots();
        // Furniture in boxes counts as well as what already stands. Without that the bot would
        // order a second machine or shelf while the first is still waiting to be placed.
        bool machineComing = !c.game.machines.empty();
        int shelfComing = 0;
        for (const ProductBox* b : c.game.boxes)
            if (b->Ptype == 0 && b->Quantity > 0) {
                if (b->Pindex >= ObjectPlaceController::kFirstMachineKind) machineComing = true;
                else ++shelfComing;
            }
        // Takes an item into the plan and charges it to the local cash, so later items see what is
        // left: from 500, three packs at 120 leave 140. Furniture also needs a free delivery slot
        // and uses one up. A refusal changes nothing.
        auto buy = [&](int type, int product, int packs) {
            const int price = Price(inv, type, product);
            if (price < 0 || price * packs > cash) return false;
            if (type == StoreInventory::kFurnitureType && freeSlots < 1) return false;
            cash -= price * packs;
            if (type == StoreInventory::kFurnitureType) --freeSlots;
            plan.push_back({type, product, packs, price});
            return true;
        };
        constexpr int kMachine = 4, kRack = 1, kRail = 0;
        if (!machineComing) {
            // The machine comes before everything else. If it has no place or cannot be paid for,
            // the plan ends here, so the cash is not spent on shelves or material that could not
            // be used yet.
            if (!FreePlaceFor(c, kMachine) || !buy(StoreInventory::kFurnitureType, kMachine, 1)) return;
        }
        int room = c.game.DressRoom();
        // A new shelf is considered when a full box would not fit on the present ones and none is
        // waiting in a box. The second choice is tried if the first is refused, and either is
        // reckoned as 8 more items of room.
        if (room < ProductBox::kFullBox && shelfComing == 0 && FreePlaceFor(c, kRack)) {
            if (buy(StoreInventory::kFurnitureType, kRack, 1) || buy(StoreInventory::kFurnitureType, kRail, 1))
                room += 8;
        }
        // Material is left out when a box of garments would have nowhere to go, unless a contract
        // is still short of garments, as those do not need shelf room.
        if (room + 8 * shelfComing < ProductBox::kFullBox && c.game.ContractShort() == 0) return;
        int a, b, na, nb;
        Needs(c, a, b, na, nb);
        if (a < 0) return;
        const int pack = Pack(inv, 1);
        // What is missing is rounded up to whole packs: a need of 20 with 5 in stock lacks 15, and
        // at 6 units a pack (15 + 5) / 6 gives 3 packs. With one material for both halves, lackB
        // is 0 because lackA already covers the doubled need.
        const int lackA = std::max(0, na - Stock(c, a));
        const int lackB = a == b ? 0 : std::max(0, nb - Stock(c, b));
        // Taken after the furniture was planned, so giving up the material keeps the machine and
        // the shelf in the plan.
        const std::vector<Item> before = plan;
        const int cashBefore = cash;
        bool ok = true;
        if (lackA > 0) ok = buy(1, a, (lackA + pack - 1) / pack);
        if (ok && lackB > 0) ok = buy(1, b, (lackB + pack - 1) / pack);
        // Half a recipe is no use: both materials or neither.
        if (!ok) {
            plan = before;
            cash = cashBefore;
        }
    }
    std::vector<Item> plan_;
    size_t item_ = 0;
    int plus_ = 0;
};

// ---- a box of garments on an idle machine

class Produce final : public Goal {
public:
    const char* Name() const override { return "make garments"; }
    bool Wanted(Context& c) override {
        if (!c.game.started || !c.body.Walking() || Carrying(c) || !c.game.inventory) return false;
        // The garments need somewhere to go before any are made: shelf room for a full box or a
        // contract that is short, and also a free slot in the inventory.
        return Idle(c) && MaterialsFor(c) &&
               (c.game.DressRoom() >= ProductBox::kFullBox || c.game.ContractShort() > 0) &&
               c.game.inventory->FreeSlots() > 0;
    }
    Status Step(Context& c) override {
        if (Pausing(c)) return Status::Running;
        CammondController* panel = c.game.panel;
        if (!panel) return Status::Failed;
        // Until the bot has arrived, the idle machine is chosen again on each frame. After that
        // machine_ stays fixed, so the later phases deal with the machine that was walked to.
        if (phase_ == 0) {
            StichingMachine* m = Idle(c);
            if (!m) return Status::Failed;
            machine_ = m;
        }
        StichingMachine* m = Live(machine_);
        if (!m) return Status::Failed;
        GameObject* o = m->gameObject();
        switch (phase_) {
            case 0:
                if (c.body.WalkTo(o->transform().position(), kNearThing)) Next();
                break;
            case 1:
                if (m->Working()) return Status::Failed;
                // The command panel works for the machine in MachineIndex. It has to be the one in
                // view before the panel is opened, or the garment could be ordered on a neighbour.
                if (c.body.Face(CentreOf(o)) && LooksAt(c, o) && panel->MachineIndex == PlaceOf(o) &&
                    c.body.Press(panel->button.Get()))
                    Next(0.4f);
                break;
            case 2:
                if (c.body.Press("/HUD/CommandPanel/TabButton" + std::to_string(kGarmentType))) Next(0.3f);
                break;
            case 3:
                if (c.body.Press("/HUD/CommandPanel/TypePanel" + std::to_string(kGarmentType) + "/Garment" +
                                 std::to_string(kGarment) + "/MakeButton"))
                    Next(0.2f);
                break;
            default:
                // A press on Make does not prove that production began, for instance if the
                // material was used up meanwhile; the machine's own state decides between done and
                // failed.
                return m->Working() ? Status::Done : Status::Failed;
        }
        return Status::Running;
    }

private:
    // A machine that has finished but still holds its box does not count as idle; the box has to
    // be fetched first.
    static StichingMachine* Idle(Context& c) {
        for (StichingMachine* m : c.game.machines)
            if (!m->Working() && !m->Box.Get() && m->gameObject()->activeInHierarchy()) return m;
        return nullptr;
    }
    Ref<StichingMachine> machine_;
};

// ---- hands full of something nothing wants now: put it down

class PutDown final : public Goal {
public:
    const char* Name() const override { return "put a box down"; }
    // Any carried box is good enough, so this goal depends on its place in MakeGoals: behind the
    // goals that have a use for a box, or it would put down what they are about to carry away.
    bool Wanted(Context& c) override { return c.game.started && c.body.Walking() && c.game.Carried(); }
    Status Step(Context& c) override {
        if (Pausing(c)) return Status::Running;
        if (!Carrying(c)) return Status::Done;
        // Down by the delivery point, out of the walkways.
        if (phase_ == 0) {
            const Transform* point = c.game.inventory ? c.game.inventory->boxObject.SpwanPosition.Get() : nullptr;
            // Without a delivery point the walk is skipped and the box is dropped where the player
            // stands.
            if (!point || c.body.WalkTo(point->position(), 1.0f)) Next();
        } else if (c.game.gm && c.body.Press(c.game.gm->UIButtons.DropBtn.Get())) {
            Next(1.0f);
        }
        return Status::Running;
    }
};

// ---- nothing to do: a stroll round the shop floor, looking about

class Stroll final : public Goal {
public:
    const char* Name() const override { return "stroll"; }
    bool Interruptible() const override { return true; }
    bool Wanted(Context& c) override {
        return c.game.started && c.body.Walking() && c.world.prefs().GetInt(keys::BuyBuilding) == 1;
    }
    Status Step(Context& c) override {
        if (phase_ == 0) {
            std::uniform_real_distribution<float> x(-5.0f, 5.5f), z(2.0f, 9.5f);
            to_ = Vec3(x(c.rng), 0.0f, z(c.rng));
            // A limit of 12 s for the walk, as the random spot may be blocked or out of reach.
            // When time runs out the goal looks about from wherever it has got to.
            left_ = 12.0f;
            Next(0.0f);
        }
        left_ -= c.dt;
        if (phase_ == 1 && (c.body.WalkTo(to_, 1.0f) || left_ <= 0.0f)) {
            std::uniform_real_distribution<float> yaw(-180.0f, 180.0f);
            // The yaw is turned into a point one metre from the eye at eye height: 0 degrees looks
            // along +z, 90 degrees along +x.
            const float y = glm::radians(yaw(c.rng));
            const Vec3 eye = c.body.Eye();
            look_ = eye + Vec3(std::sin(y), 0.0f, std::cos(y));
            Next(0.0f);
            // The same timer now limits the look to 2 s, and the goal ends then whether or not the
            // turn was completed.
            left_ = 2.0f;
        } else if (phase_ == 2) {
            c.body.Face(look_);
            if (left_ <= 0.0f) return Status::Done;
        }
        return Status::Running;
    }

private:
    Vec3 to_{0.0f}, look_{0.0f};
    float left_ = 0.0f;
};

// ---- the shop opened at its sign once a shelf holds stock

class OpenShop final : public Goal {
public:
    const char* Name() const override { return "open the shop"; }
    bool Wanted(Context& c) override {
        if (!c.game.started || !c.body.Walking() || !c.game.flow || !c.game.openSign || c.game.flow->IsOpen != 0)
            return false;
        if (c.world.prefs().GetInt(keys::BuyBuilding) != 1) return false;
        // One item on one shelf is enough to open; with empty shelves the first customers would
        // find nothing.
        return std::any_of(c.game.shelves.begin(), c.game.shelves.end(),
                           [](const ProductShelf* s) { return s->ProductCounter > 0; });
    }
    Status Step(Context& c) override {
        if (Pausing(c)) return Status::Running;
        GameObject* sign = c.game.openSign;
        GameManager* gm = c.game.gm;
        if (!sign || !gm || !c.game.flow) return Status::Failed;
        // The shop's own state ends the goal. If it is still closed when the pause after a press
        // is over, the last branch presses again.
        if (c.game.flow->IsOpen == 1) return Status::Done;
        if (phase_ == 0) {
            // In front of the board, out on the pavement: from the doorway the frame is in the way.
            const Transform& t = sign->transform();
            // The sign's forward points away from the reader, so the place to stand is on the
            // opposite side: a sign at the origin facing +z is read from z = -1.6.
            if (c.body.WalkTo(t.position() - t.forward() * 1.6f, 0.5f)) Next();
        } else if (c.body.Face(CentreOf(sign)) && LooksAt(c, sign) && c.body.Press(gm->UIButtons.ShopOpenCloseBtn.Get())) {
            Next(0.5f);
        }
        return Status::Running;
    }
};

// ---- a customer at the counter: into the volume behind it, Scan per item, once more for the bill

class ServeCheckout final : public Goal {
public:
    const char* Name() const override { return "serve at the counter"; }
    bool Wanted(Context& c) override {
        const PayBillController* counter = c.game.counter;
        if (!c.game.started || !c.body.Walking() || !counter || !c.game.checkoutZone || !c.game.gm) return false;
        // Also wanted before the customer arrives, so the bot is already behind the counter when
        // the items are laid down.
        return counter->Serving() || HeadOnItsWay(c);
    }
    Status Step(Context& c) override {
        if (Pausing(c)) return Status::Running;
        PayBillController* counter = c.game.counter;
        GameManager* gm = c.game.gm;
        GameObject* zone = c.game.checkoutZone;
        if (!counter || !gm || !zone) return Status::Failed;
        GameObject* scan = gm->UIButtons.ScanButton.Get();
        const Vec3 scanner = counter->p2 ? counter->p2->position() : CentreOf(zone);
        if (phase_ == 0) {
            if (c.body.WalkTo(zone->transform().position(), 0.4f)) Next();
            return Status::Running;
        }
        // Turned towards on every frame without waiting for the aim, since the scan button's
        // presses below do not depend on the look ray.
        c.body.Face(scanner);
        if (phase_ == 1) {
            // The customer walks up; the counter takes its items when it arrives.
            if (counter->Serving() && scan && scan->activeInHierarchy()) Next(0.2f);
            else if (!counter->Serving() && !HeadOnItsWay(c)) return Status::Done;
            return Status::Running;
        }
        if (!counter->Serving()) return Status::Done;
        if (counter->IsCompleteCircle) return Status::Running;  // an item glides to the scanner
        const customer* who = Live(counter->Customer);
        // With nothing left to scan, the same button takes the payment. Three items therefore need
        // four presses, and the fourth is entered as income. Bill and item count are read before
        // the press, as the counter may clear them on payment.
        const bool pays = counter->ScanQuantity <= 0;
        const int bill = counter->buyDetail.TotalBill;
        const int items = who ? who->TotalProduct : 0;
        if (!c.body.Press(scan)) return Status::Running;
        if (pays) {
            c.ledger.Record(bill);
            c.stats.itemsSold += items;
            ++c.stats.customersServed;
        }
        // Every press moves the phase on, which keeps a long bill from looking stuck. Phases from
        // 2 up all run this same code.
        Next(0.1f);
        return Status::Running;
    }

private:
    // The head of the queue has picked what it wanted and walks to the counter.
    static bool HeadOnItsWay(const Context& c) {
        // The customer must be first in line, must want at least one item and must have picked
        // them all; one still shopping does not call the bot to the counter.
        const customer* head = c.game.flow ? c.game.flow->Head() : nullptr;
        return head && head->StandIndex == 0 && head->TPick > 0 && head->ShopingCount >= head->TPick;
    }
};

// ---- a wholesale contract: taken on the computer, its full boxes loaded on
// the truck, the truck driven to the depot, unloaded and back

class Wholesale final : public CarryGoal {
public:
    static constexpr int kShelfStock = 8;        // items on the shelves before the bot takes a contract
    static constexpr int kMostDraws = 40;        // draws on one visit to find an offer of the bot's garment
    static constexpr float kSteerGain = 15.0f;   // degrees off the way that turn the wheel full
    static constexpr float kOvershoot = 8.0f;    // m past the depot's pad that mean the stop was missed
    static constexpr float kParked = 0.15f;      // m short of its place at which the backing truck brakes
    static constexpr float kSlowFor = 3.0f;      // m before its place where backing slows
    static constexpr float kCreep = 1.2f;        // m/s the truck backs its last metres at

    const char* Name() const override { return "wholesale contract"; }
    bool Wanted(Context& c) override {
        const Game& g = c.game;
        if (!g.started || !g.sale || !g.load || !g.truck || !g.computer || !g.gm) return false;
        if (g.truck->acceptInput) return true;  // at the wheel: drive on
        if (!c.body.Walking()) return false;
        // The truck's place is noted once, while the player is on foot, and Reset leaves it alone.
        // Every later delivery therefore backs up to the same spot, even if the truck last stopped
        // a little beside it.
        if (!parked_) {
            home_ = g.truck->transform().position();
            parked_ = true;
        }
        // With a contract running, the state tells what is next: a carried box must be loadable,
        // enough loaded boxes mean driving, and otherwise a box must be ready to fetch. With none
        // of these the goal steps aside so that more garments can be made.
        if (g.sale->ApprovelOffer == 1) {
            if (g.contractLeft <= 0) return false;  // not of the bot's garment: left alone
            if (ProductBox* b = g.Carried()) return Loadable(c, b);
            if (Carrying(c)) return false;
            if (g.contractLoaded >= g.contractLeft) return true;
            return NextBox(c) != nullptr;
        }
        if (Carrying(c) || g.machines.empty() || !g.flow || g.flow->IsOpen != 1) return false;
        int stock = 0;
        for (const ProductShelf* s : g.shelves) stock += s->ProductCounter;
        return stock >= kShelfStock;
    }
    Status Step(Context& c) override {
        if (Pausing(c)) return Status::Running;
        Game& g = c.game;
        if (!g.sale || !g.load || !g.truck || !g.gm) return Status::Failed;
        // The mode is worked out from the game, so a run that was broken off anywhere finds its
        // way back in. At the wheel the walk is skipped: phase 2 drives to the depot if boxes are
        // loaded, phase 3 backs home if the truck is empty.
        if (phase_ == 0) {
            if (g.truck->acceptInput) {
                mode_ = Mode::Drive;
                phase_ = g.contractLoaded > 0 ? 2 : 3;
            } else if (g.sale->ApprovelOffer != 1) {
                mode_ = Mode::Take;
            } else if (g.Carried()) {
                mode_ = Mode::Load;
                phase_ = 3;
            } else if (g.contractLoaded >= g.contractLeft) {
                mode_ = Mode::Drive;
            } else {
                ProductBox* b = NextBox(c);
                if (!b) return Status::Failed;
                mode_ = Mode::Load;
                fetch_.Start(b);
                phase_ = 10;
            }
        }
        switch (mode_) {
            case Mode::Take: return Take(c);
            case Mode::Load: return Load(c);
            case Mode::Drive: return Drive(c);
        }
        return Status::Failed;
    }
    void Reset() override {
        Goal::Reset();
        draws_ = 0;
        moved_ = 0.0f;
    }

private:
    enum class Mode { Take, Load, Drive };

    // The full count is tested by Quantity. IsFullBox does not mean that here: it must be clear,
    // as for other garment boxes the hands may take.
    static bool Loadable(const Context& c, const ProductBox* b) {
        return c.game.Bound(b) && b->Quantity == ProductBox::kFullBox && !b->IsFullBox;
    }
    static ProductBox* NextBox(const Context& c) {
        // Once as many boxes are loaded as the truck has positions, nothing more is fetched, even
        // if bound boxes are still lying about.
        if (c.game.contractLoaded >= static_cast<int>(c.game.load->Position.size())) return nullptr;
        for (ProductBox* b : c.game.bound)
            if (Loadable(c, b) && Takeable(b)) return b;
        return nullptr;
    }
    // Beside the truck's bed, where its load volume is looked at.
    static Vec3 Side(const Context& c) {
        const Transform& t = c.game.truck->transform();
        const Vec3 f = t.forward();
        // Forward is flattened first, so a truck on a slope does not tilt the offset. For one at
        // the origin facing +z the side is -x, which puts the player at (-2.2, 0, -0.9), level
        // with the point that Bed gives.
        const Vec3 side = glm::normalize(glm::cross(Vec3(f.x, 0.0f, f.z), Vec3(0.0f, 1.0f, 0.0f)));
        return t.position() + side * 2.2f - Vec3(f.x, 0.0f, f.z) * 0.9f;
    }
    static Vec3 Bed(const Context& c) {
        const Transform& t = c.game.truck->transform();
        return t.position() + Vec3(0.0f, 1.2f, 0.0f) - t.forward() * 0.9f;
    }

    Status Take(Context& c) {
        WholeSaleSystem* sale = c.game.sale;
        GameObject* computer = c.game.computer;
        if (!computer) return Status::Failed;
        switch (phase_) {
            case 0:
            case 1:
                OpenComputer(c);
                break;
            case 2:
                if (c.body.Press(Screen("TabButtonWholesale"))) Next();
                break;
            case 3: {
                // Offer 1 is of dresses; drawn again until its garment is the bot's and its boxes fit the truck once.
                const int boxes = sale->offer.quantity.empty() ? 0 : sale->offer.quantity[0];
                // An offer counts only after a draw made on this visit. It must have at least one
                // box and no more than the truck has positions, since the contract is delivered in
                // a single trip.
                const bool fits = draws_ > 0 && sale->Drawn(kGarmentType) == kGarment && boxes >= 1 &&
                                  boxes <= static_cast<int>(c.game.load->Position.size());
                if (fits) {
                    Next(0.2f);
                } else if (draws_ >= kMostDraws) {
                    // Enough draws: the goal leaves by the exit button and fails in the last
                    // phase, because no offer was approved.
                    phase_ = 6;
                } else if (c.body.Press(Screen("TabWholesale/DrawButton"))) {
                    ++draws_;
                    Progress();
                }
                break;
            }
            case 4:
                if (c.body.Press(Screen("TabWholesale/Offer1"))) Next(0.3f);
                break;
            case 5:
                // The selection is checked before approving, so that a press on the offer that has
                // not taken effect yet cannot lead to a contract for another garment.
                if (sale->Selected() == kGarmentType && sale->SelectedGarment() == kGarment &&
                    c.body.Press(Screen("TabWholesale/OfferPanel/ApproveButton")))
                    Next(0.5f);
                break;
            case 6:
                // A warning or an ad over the screen is the panels goal's.
                if (c.body.Press(Screen("ExitButton")) || ModalUp(c.world)) Next();
                break;
            default:
                return sale->ApprovelOffer == 1 ? Status::Done : Status::Failed;
        }
        return Status::Running;
    }

    Status Load(Context& c) {
        if (phase_ >= 10) return Fetching(c) < 0 ? Status::Failed : Status::Running;
        GameManager* gm = c.game.gm;
        GameObject* truck = c.game.truck->gameObject();
        if (phase_ == 3) {
            const ProductBox* b = c.game.Carried();
            if (!b || !Loadable(c, b)) return Status::Failed;
            if (c.body.WalkTo(Side(c), 0.6f)) Next();
        } else if (phase_ == 4) {
            // Renewed on every frame up to the press, so an increase seen afterwards comes from
            // this box. Empty hands alone would not tell a loaded box from one lost on the way.
            loadedBefore_ = c.game.contractLoaded;
            if (c.body.Face(Bed(c)) && LooksAt(c, truck) && c.body.Press(gm->UIButtons.LoadButton.Get())) Next(0.2f);
        } else if (!Carrying(c)) {
            return c.game.contractLoaded > loadedBefore_ ? Status::Done : Status::Failed;
        }
        return Status::Running;
    }

    // The wheel turned to head the truck at `to` (backing, its tail at `to`); the flat distance left.
    float Towards(Context& c, const Vec3& to, bool backing, float pedal, bool brake) {
        const Transform& t = c.game.truck->transform();
        const Vec3 f = t.forward(), p = t.position();
        // When backing, the direction runs from the target to the truck: heading along it points
        // the tail at the target.
        const Vec3 d = backing ? p - to : to - p;
        // The difference of the two headings can pass half a turn, so it is brought back to
        // -180..180: 170 less -170 gives 340, which becomes -20. From 15 degrees on the wheel is
        // turned full; 7.5 degrees give half, -0.5 going forward and 0.5 backing.
        float e = glm::degrees(std::atan2(d.x, d.z) - std::atan2(f.x, f.z));
        while (e > 180.0f) e -= 360.0f;
        while (e < -180.0f) e += 360.0f;
        // A positive wheel turns the truck's heading down (to its right) going forward, up backing.
        const float steer = std::clamp(e / kSteerGain, -1.0f, 1.0f) * (backing ? 1.0f : -1.0f);
        c.body.Drive(brake ? 0.0f : pedal, steer, brake);
        const float moved = std::hypot(p.x - last_.x, p.z - last_.z);
        // Progress is reported per metre driven, summed over the frames. A truck that is held up
        // by something stops reporting and falls under the stuck limit.
        last_ = p;
        if ((moved_ += moved) >= 1.0f) moved_ = 0.0f, Progress();
        return std::hypot(to.x - p.x, to.z - p.z);
    }

    Status Drive(Context& c) {
        GameManager* gm = c.game.gm;
        VehicleController* truck = c.game.truck;
        LoadTruck* load = c.game.load;
        GameObject* unload = load->Unloadbutton.Get();
        const GameObject* pad = c.game.sale->ship.GreenObject.Get();
        switch (phase_) {
            case 0:
                if (c.body.WalkTo(Side(c), 0.6f)) Next();
                break;
            case 1:
                if (Carrying(c)) return Status::Failed;
                if (c.body.Face(Bed(c) - Vec3(0.0f, 0.4f, 0.0f)) && LooksAt(c, truck->gameObject()) &&
                    c.body.Press(gm->UIButtons.VehicleEnterButton.Get())) {
                    // Set at boarding, so the first distance measured in Towards is not a jump
                    // from where an earlier drive ended.
                    last_ = truck->transform().position();
                    Next(0.5f);
                }
                break;
            case 2: {
                if (!pad) return Status::Failed;
                const Vec3 to = pad->transform().position();
                // The unload button being shown is the sign of having arrived, not the distance.
                // The truck brakes as soon as it appears, and the press waits until it has all but
                // stopped.
                const bool there = unload && unload->activeInHierarchy();
                const float left = Towards(c, to, false, 1.0f, there);
                if (there && std::abs(truck->speed()) < 0.05f) {
                    WholeSaleSystem* sale = c.game.sale;
                    // Price and completeness are read before the press, because unloading may
                    // close the contract. Payment is booked only if the load covers the approved
                    // quantity.
                    const int price = c.world.prefs().GetInt(keys::OfferPrice);
                    const bool completes = sale->ApprovelOffer == 1 && c.game.contractLoaded >= sale->ApprovelQuantity;
                    if (c.body.Press(unload)) {
                        if (completes) {
                            c.ledger.Record(price);
                            ++c.stats.contracts;
                        }
                        Next(0.5f);
                    }
                } else if (!there && left < 1.0f && std::abs(truck->speed()) < 0.05f) {
                    return Status::Failed;  // on the pad and no unloading offered
                } else if (!there && truck->transform().position().x > to.x + kOvershoot) {
                    phase_ = 3;  // missed it: back home, and the goal tries again
                }
                break;
            }
            case 3: {
                // Backed along the road to its place: slow for the last metres, braked on it or once past it.
                const Transform& t = truck->transform();
                const Vec3 to = home_ - t.position();
                // The distance left measured along the truck's tail, not a plain distance: it
                // falls below zero once the place is passed, so braking also sets in then. Facing
                // +x at x = 10 with home at 0 it is 10.
                const float along = glm::dot(Vec3(to.x, 0.0f, to.z), -Vec3(t.forward().x, 0.0f, t.forward().z));
                const float speed = std::abs(truck->speed());
                const bool there = along <= kParked;
                // In the last 3 m the brake comes on whenever the truck is faster than 1.2 m/s and
                // lets go below that, which holds it to a creep on half pedal.
                const bool slow = along < kSlowFor && speed > kCreep;
                Towards(c, home_, true, along < kSlowFor ? -0.5f : -1.0f, there || slow);
                if (there && speed < 0.05f) Next(0.3f);
                break;
            }
            case 4:
                // The brake stays on while the exit button is tried, so the truck does not roll
                // from its place.
                c.body.Drive(0.0f, 0.0f, true);
                if (c.body.Press(gm->UIButtons.VehicleExitButton.Get())) Next(0.5f);
                break;
            default:
                // Finished when the body has a player again; until then the bot could not walk,
                // and other goals would have nothing to work with.
                return c.body.Player() ? Status::Done : Status::Running;
        }
        return Status::Running;
    }

    Mode mode_ = Mode::Take;
    int draws_ = 0;
    int loadedBefore_ = 0;
    bool parked_ = false;
    Vec3 home_{0.0f};  // where the truck stands when it is not driven
    Vec3 last_{0.0f};
    float moved_ = 0.0f;
};

// ---- once in a run, with cash to spare: a wall style bought on the Decor tab

class Decorate final : public Goal {
public:
    static constexpr int kSpare = 1000;  // cash kept beyond the style's price
    static constexpr int kStyle = 1;     // the wall style bought (brick)

    const char* Name() const override { return "decorate"; }
    bool Wanted(Context& c) override {
        const Game& g = c.game;
        // The flag is kept in the Context and not in the goal, so a Reset does not lead to a
        // second purchase.
        if (c.decorated || !g.started || !c.body.Walking() || Carrying(c) || !g.decor || !g.computer || !g.gm) return false;
        // A style priced at 500 is bought from 1500 cash on, so enough is left for orders.
        return g.flow && g.flow->IsOpen == 1 && g.gm->YourCash >= g.decor->price + kSpare;
    }
    Status Step(Context& c) override {
        if (Pausing(c)) return Status::Running;
        GameManager* gm = c.game.gm;
        GameObject* computer = c.game.computer;
        const ChangeTexture123* decor = c.game.decor;
        if (!gm || !computer || !decor) return Status::Failed;
        switch (phase_) {
            case 0:
            case 1:
                OpenComputer(c);
                break;
            case 2:
                if (c.body.Press(Screen("TabButtonDecor"))) Next();
                break;
            case 3: {
                // Asked again without the spare amount, as cash may have changed on the way to the
                // computer; here the price alone must be covered.
                if (gm->YourCash < decor->price) return Status::Failed;
                const int price = decor->price;
                if (c.body.Press(Screen("TabDecor/Wall" + std::to_string(kStyle) + "/BuyButton"))) {
                    c.ledger.Record(-price);
                    c.decorated = true;
                    ++c.stats.decorations;
                    Next(0.5f);
                }
                break;
            }
            // Waiting for the screen counts as progress, so the stuck limit does not drop the goal
            // while the walls are being changed.
            case 4:
                // The walls change behind the progress bar; the screen comes back a second after.
                if (c.body.Shown(kScreen)) Next(0.3f);
                else Progress();
                break;
            case 5:
                if (c.body.Press(Screen("ExitButton")) || ModalUp(c.world)) Next();
                break;
            default:
                return Status::Done;
        }
        return Status::Running;
    }
};

}  // namespace

// Phases 0 and 1 of the goals that use the computer, which must keep those two numbers for it and
// do their own work from phase 2. Without a game manager or computer it does nothing and reports
// nothing, so callers check for both themselves.
void Goal::OpenComputer(Context& c) {
    GameManager* gm = c.game.gm;
    GameObject* computer = c.game.computer;
    if (!gm || !computer) return;
    if (phase_ == 0) {
        if (c.body.WalkTo(computer->transform().position(), kNearThing)) Next();
    } else if (phase_ == 1) {
        if (c.body.Face(CentreOf(computer)) && LooksAt(c, computer) && c.body.Press(gm->UIButtons.ComputerBtn.Get()))
            Next(0.5f);
    }
}

// The order is the priority. NameShop comes before Panels, and PutDown after the goals that can
// use a carried box, which gives them the first say. Order and Produce need free hands and so
// follow PutDown. Stroll is wanted almost whenever the player can walk, so it must stay last, or
// goals behind it would hardly get a turn.
std::vector<std::unique_ptr<Goal>> MakeGoals() {
    std::vector<std::unique_ptr<Goal>> g;
    g.push_back(std::make_unique<Menu>());
    g.push_back(std::make_unique<NameShop>());
    g.push_back(std::make_unique<Panels>());
    g.push_back(std::make_unique<ServeCheckout>());
    g.push_back(std::make_unique<BuyShop>());
    g.push_back(std::make_unique<PlaceFurniture>());
    g.push_back(std::make_unique<OpenShop>());
    g.push_back(std::make_unique<BinEmpty>());
    g.push_back(std::make_unique<StockShelf>());
    g.push_back(std::make_unique<Wholesale>());
    g.push_back(std::make_unique<PutDown>());
    g.push_back(std::make_unique<Order>());
    g.push_back(std::make_unique<Produce>());
    g.push_back(std::make_unique<Decorate>());
    g.push_back(std::make_unique<Stroll>());
    return g;
}

}  // namespace hm::bot
