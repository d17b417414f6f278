/*
 * Compares the live scene with the saved keys and reports the first mismatch with its values, and
 * also writes the game state out as sorted text or a 64-bit digest. Invariants holds named checks
 * and CheckNow runs them in the order they were added, then compares the cash with the bot's
 * ledger if one is given and open. The checks read the scene through SceneIndex and the saved side
 * through world.prefs(), and change neither. The customer check alone keeps memory between runs,
 * so it must be run repeatedly on the same Invariants object to find anything. StateOf and
 * StateHash are independent of the checks.
 */
#include "bot/invariants.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "bot/autoplay.h"
#include "bot/goals.h"
#include "bot/scene_index.h"
#include "core/game_manager.h"
#include "core/saved_keys.h"
#include "customers/customer.h"
#include "engine/console/console.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"
#include "furniture/object_place_controller.h"
#include "interaction/object_id.h"
#include "interaction/pick_up_handler.h"
#include "production/cammond_controller.h"
#include "production/stiching_machine.h"
#include "stock/product_box.h"
#include "stock/product_shelf.h"
#include "stock/store_inventory.h"

namespace hm::bot {

namespace {

std::string S(int64_t v) { return std::to_string(v); }

template <class T>
std::vector<T*> LiveOf(World& world) {
    return SceneIndex::Of(world).All<T>();
}

template <class T>
T* FirstOf(World& world) {
    return SceneIndex::Of(world).First<T>(world);
}

// Proves a one-to-one match between boxes and slots in three steps: the four totals agree, every
// box holds a set flag of its own, and every flag agrees with its saved key. Totals alone are not
// enough: with slots 0, 1 and 2 set and three boxes in slots 0, 1 and 1 they all say 3, and only
// the second step notices. A scene without an inventory passes.
bool BoxRegister(World& world, std::string& why) {
    const StoreInventory* inv = Live(StoreInventory::inventory);
    if (!inv) return true;
    const std::vector<int>& flags = inv->boxObject.IsBoxActive;
    const int set = static_cast<int>(std::count_if(flags.begin(), flags.end(), [](int f) { return f != 0; }));
    const auto boxes = LiveOf<ProductBox>(world);
    const int live = static_cast<int>(boxes.size());
    const int saved = world.prefs().GetInt(keys::BoxCount);
    if (set != inv->boxObject.Count || live != inv->boxObject.Count || saved != inv->boxObject.Count) {
        why = "boxObject.Count " + S(inv->boxObject.Count) + ", flags set " + S(set) + ", live boxes " + S(live) +
              ", saved \"BoxCount\" " + S(saved);
        return false;
    }
    // Counts the boxes found in each slot. As the totals are already equal, boxes in distinct set
    // slots also mean that no set slot lacks a box.
    std::vector<int> seen(flags.size(), 0);
    for (const ProductBox* b : boxes) {
        const int i = b->BoxIndex;
        // The order of the tests matters: the range tests guard the indexing, and the
        // post-increment yields 0 for a slot's first box and nonzero for its second.
        if (i < 0 || i >= static_cast<int>(flags.size()) || flags[static_cast<size_t>(i)] == 0 || seen[static_cast<size_t>(i)]++) {
            why = b->gameObject()->Path() + " holds slot " + S(i) + " of " + S(static_cast<int64_t>(flags.size())) +
                  (i >= 0 && i < static_cast<int>(flags.size()) ? (flags[static_cast<size_t>(i)] ? " (twice)" : " (flag not set)") : "");
            return false;
        }
    }
    for (size_t i = 0; i < flags.size(); ++i) {
        const int key = world.prefs().GetInt(keys::Indexed(keys::IsBoxSpwan, {static_cast<int>(i)}));
        // Only a saved value of exactly 1 means taken, while any nonzero flag does, so both sides
        // are reduced to a bool before they are compared.
        if ((key == 1) != (flags[i] != 0)) {
            why = "slot " + S(static_cast<int64_t>(i)) + ": flag " + S(flags[i]) + ", saved \"IsBoxSpwan" +
                  S(static_cast<int64_t>(i)) + "\" " + S(key);
            return false;
        }
    }
    return true;
}

// The cash, its saved key and each live label must all tell the same amount, which must equal the
// opening cash plus the changes booked since. With an opening of 500 and changes of -120, all must
// show 380. Nothing is checked until the manager has opened its book.
bool Cash(World& world, std::string& why) {
    const GameManager* gm = Live(GameManager::GM);
    if (!gm || !gm->CashBookOpen()) return true;
    const int64_t book = gm->CashOpening() + gm->CashChanges();
    const int saved = world.prefs().GetInt(keys::Yourcash);
    if (gm->YourCash != book || saved != gm->YourCash) {
        why = "YourCash " + S(gm->YourCash) + ", opening " + S(gm->CashOpening()) + " + changes " +
              S(gm->CashChanges()) + " = " + S(book) + ", saved \"Yourcash\" " + S(saved);
        return false;
    }
    // Labels are compared as text, so a label must be the bare number without a currency sign or
    // separators. References that no longer resolve are skipped.
    for (const Ref<Text>& label : gm->CashText)
        if (const Text* t = label.Get(); t && t->text != std::to_string(gm->YourCash)) {
            why = "the cash label " + t->gameObject()->Path() + " shows " + t->text + ", YourCash " + S(gm->YourCash);
            return false;
        }
    return true;
}

// Goes through shelves, boxes, machines, raw stock, cart, floor places and shop tabs, and stops at
// the first value out of range. A part whose object is absent from the scene is passed over, so an
// emptier scene still holds.
bool Ranges(World& world, std::string& why) {
    for (const ProductShelf* s : LiveOf<ProductShelf>(world)) {
        // A full shelf is allowed, so the counter may equal MaxQuantity. MaxQuantity itself must
        // equal the number of product slots, which keeps every counter below it usable as a slot
        // index.
        if (s->ProductCounter < 0 || s->ProductCounter > s->MaxQuantity || s->DownCounter != s->ProductCounter ||
            s->MaxQuantity != static_cast<int>(s->shelf.ProductObject.size())) {
            why = s->gameObject()->Path() + ": ProductCounter " + S(s->ProductCounter) + ", DownCounter " +
                  S(s->DownCounter) + ", MaxQuantity " + S(s->MaxQuantity) + ", slots " +
                  S(static_cast<int64_t>(s->shelf.ProductObject.size()));
            return false;
        }
    }
    for (const ProductBox* b : LiveOf<ProductBox>(world)) {
        if (b->Quantity < 0 || b->Quantity > ProductBox::kFullBox || b->Ptype < 0 || b->Ptype > 4) {
            why = b->gameObject()->Path() + ": Ptype " + S(b->Ptype) + ", Quantity " + S(b->Quantity);
            return false;
        }
    }
    for (const StichingMachine* m : LiveOf<StichingMachine>(world)) {
        // The counter may stand one past kLastStep, so the upper bound is kLastStep + 1 inclusive.
        if (m->Counter() < 0 || m->Counter() > StichingMachine::kLastStep + 1) {
            why = m->gameObject()->Path() + ": step " + S(m->Counter()) + " of " + S(StichingMachine::kLastStep + 1);
            return false;
        }
    }
    if (const CammondController* p = FirstOf<CammondController>(world)) {
        for (size_t i = 0; i < p->RawMaterialQuantity.size(); ++i) {
            const int saved = world.prefs().GetInt(keys::Indexed(keys::RawMaterial, {static_cast<int>(i)}));
            if (p->RawMaterialQuantity[i] < 0 || p->RawMaterialQuantity[i] != saved) {
                why = "raw material " + S(static_cast<int64_t>(i)) + ": stock " + S(p->RawMaterialQuantity[i]) +
                      ", saved " + S(saved);
                return false;
            }
        }
        // An empty machine list is treated as having one place, so index 0 is accepted before any
        // machine exists. With three places, 0 to 2 pass.
        if (p->MachineIndex < 0 || p->MachineIndex >= static_cast<int>(std::max<size_t>(1, p->stichingMachine.size()))) {
            why = "CammondController.MachineIndex " + S(p->MachineIndex) + " of " +
                  S(static_cast<int64_t>(p->stichingMachine.size())) + " machine places";
            return false;
        }
    }
    if (const StoreInventory* inv = Live(StoreInventory::inventory)) {
        const Cart& cart = inv->cart;
        if (cart.Counter < 0 || cart.Counter > cart.Rows() || cart.TotalProducts < 0 || inv->TotalBillNow() < 0) {
            why = "cart: Counter " + S(cart.Counter) + ", TotalProducts " + S(cart.TotalProducts) + " of " +
                  S(cart.Rows()) + " rows, bill " + S(inv->TotalBillNow());
            return false;
        }
    }
    if (const ObjectPlaceController* place = FirstOf<ObjectPlaceController>(world)) {
        // Group 0 is matched with shelves and group 1 with stitching machines. Further groups are
        // not looked at, and a missing group leaves its sum at 0, so anything standing of that
        // kind then breaks the check.
        int locked[2] = {0, 0};
        for (size_t g = 0; g < place->FurniturePosition.size() && g < 2; ++g) {
            const auto& locks = place->FurniturePosition[g].PositionLock;
            for (size_t p = 0; p < locks.size(); ++p) {
                const int saved = world.prefs().GetInt(
                    keys::Indexed(keys::FurnitureSavePosition, {static_cast<int>(g), static_cast<int>(p)}));
                // Limiting a lock to 0 or 1 is what lets the sum below serve as a count of taken
                // places: locks 1, 0, 1 add up to 2 and need two objects standing.
                if ((locks[p] != 0 && locks[p] != 1) || saved != locks[p]) {
                    why = "floor place " + S(static_cast<int64_t>(g)) + "/" + S(static_cast<int64_t>(p)) + ": lock " +
                          S(locks[p]) + ", saved " + S(saved);
                    return false;
                }
                locked[g] += locks[p];
            }
        }
        const int shelves = static_cast<int>(SceneIndex::Of(world).Count<ProductShelf>());
        const int machines = static_cast<int>(SceneIndex::Of(world).Count<StichingMachine>());
        if (locked[0] != shelves || locked[1] != machines) {
            why = "taken places: shelves " + S(locked[0]) + " for " + S(shelves) + " standing, machines " +
                  S(locked[1]) + " for " + S(machines) + " standing";
            return false;
        }
    }
    if (const GameManager* gm = Live(GameManager::GM)) {
        // Unlike MachineIndex, this has no allowance for an empty list: with no tabs, no index
        // passes.
        if (gm->CurShopPanel < 0 || gm->CurShopPanel >= static_cast<int>(gm->UIPanels.shopPanel.size())) {
            why = "GameManager.CurShopPanel " + S(gm->CurShopPanel) + " of " +
                  S(static_cast<int64_t>(gm->UIPanels.shopPanel.size())) + " tabs";
            return false;
        }
    }
    return true;
}

// Every customer's visit, from the moment a check first sees it out of the
// pool to its return there, is shorter than kMostVisit of game time. Each
// check keeps the visits it has seen (customers by reference, so a new scene
// starts a new account).
constexpr double kMostVisit = 120.0;

// Builds a check that carries its own record of visits. The record sits behind a shared_ptr
// because std::function may copy the lambda, and all copies must go on using one record; each call
// of this function starts a separate one. Age counts from the first check that saw the visit, so a
// customer first seen at 10 s breaks the rule at the first check after 130 s.
Invariants::Check CustomersLeave() {
    struct Visit {
        Ref<customer> who;
        double since;
    };
    auto seen = std::make_shared<std::vector<Visit>>();
    return [seen](World& world, std::string& why) {
        const double now = world.time().time;
        // Ended visits are dropped before the scan, so a customer seen back in the pool starts
        // from zero on its next visit. This also keeps the record from growing with customers that
        // are gone.
        std::erase_if(*seen, [](const Visit& v) {
            const customer* c = v.who.Get();
            return !c || c->gameObject()->destroyed() || !c->OnVisit();
        });
        bool ok = true;
        SceneIndex::Of(world).Each<customer>([&](customer* c) {
            // Each has no way to stop early, so after the first failure the remaining customers
            // are skipped here and the first message is kept.
            if (!ok || !c->OnVisit()) return;
            auto it = std::find_if(seen->begin(), seen->end(), [&](const Visit& v) { return v.who.Get() == c; });
            if (it == seen->end()) {
                // The first sighting only notes the time; its age is 0, so it cannot fail yet.
                seen->push_back({Ref<customer>(c), now});
                return;
            }
            if (now - it->since > kMostVisit) {
                const Vec3 p = c->transform().position();
                char buf[96];
                std::snprintf(buf, sizeof buf, "%.0f s, now at %.2f %.2f %.2f", now - it->since, static_cast<double>(p.x),
                              static_cast<double>(p.y), static_cast<double>(p.z));
                why = c->gameObject()->Path() + " has been on its visit for " + buf + " (queue place " +
                      S(c->StandIndex) + ", items " + S(c->TotalProduct) + (c->Queued() ? ", queued" : "") +
                      (c->Paid() ? ", paid" : "") + ")";
                ok = false;
            }
        });
        return ok;
    };
}

// Takes the running hash and returns it advanced by n bytes, so calls are chained by passing each
// result to the next. The order of the calls is therefore part of the digest.
uint64_t Fnv(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}
// The terminating zero is hashed as well, to mark where a string ends. Without it "ab" followed by
// "c" would feed the same bytes as "a" followed by "bc".
uint64_t Fnv(uint64_t h, const std::string& s) { return Fnv(h, s.data(), s.size() + 1); }
uint64_t Fnv(uint64_t h, int64_t v) { return Fnv(h, &v, sizeof v); }

// Walks depth first, the parent before its children, and feeds name, active flag and position. A
// destroyed object is left out together with everything below it. Sibling order counts, so the
// same objects in another order give another digest.
uint64_t HashTree(uint64_t h, const GameObject* o) {
    if (o->destroyed()) return h;
    h = Fnv(h, o->name());
    h = Fnv(h, static_cast<int64_t>(o->activeSelf()));
    const Vec3 p = o->transform().position();
    // Rounding to whole thousandths hides tiny float differences: 1.2341 and 1.2344 both become
    // 1234. Values on either side of a rounding boundary still differ.
    for (int i = 0; i < 3; ++i) h = Fnv(h, static_cast<int64_t>(std::llround(static_cast<double>(p[i]) * 1000.0)));
    for (const GameObject* c : o->children()) h = HashTree(h, c);
    return h;
}

std::string Cm(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

}  // namespace

// The order here is the order of checking, so when several are broken the earliest is the one
// reported.
Invariants::Invariants() {
    Add("box register", &BoxRegister);
    Add("cash", &Cash);
    Add("ranges", &Ranges);
    Add("every customer leaves within 120 s", CustomersLeave());
}

void Invariants::Add(std::string name, Check check) { checks_.push_back({std::move(name), std::move(check)}); }

// Stops at the first broken check and writes failure only then; on success it stays as the caller
// left it. A null or unopened ledger skips the last comparison, and so does a missing manager,
// though faults already noted in the ledger are still reported.
bool Invariants::CheckNow(World& world, const Ledger* ledger, std::string& failure) const {
    for (const Named& n : checks_) {
        std::string why;
        if (!n.check(world, why)) {
            failure = "invariant \"" + n.name + "\" broken: " + why;
            return false;
        }
    }
    if (ledger && ledger->open) {
        const GameManager* gm = Live(GameManager::GM);
        // Noted faults go first because their text says more than the bare difference in totals
        // that may follow from them.
        if (!ledger->faults.empty()) {
            failure = "invariant \"cash ledger\" broken: " + ledger->faults;
            return false;
        }
        if (gm && gm->YourCash != ledger->Expected()) {
            failure = "invariant \"cash ledger\" broken: YourCash " + S(gm->YourCash) + ", the bot's ledger " +
                      S(ledger->opening) + " + " + S(ledger->sum) + " over " + S(ledger->entries) +
                      " purchases and payments = " + S(ledger->Expected());
            return false;
        }
    }
    return true;
}

// Builds a text meant for comparing two scenes, so whatever may differ without any loss is kept
// out or put in a fixed order. Absent controllers add no lines, and an absent manager gives cash
// 0.
std::string StateOf(World& world) {
    std::ostringstream out;
    const GameManager* gm = Live(GameManager::GM);
    out << "scene " << world.SceneName() << "\n";
    out << "cash " << (gm ? gm->YourCash : 0) << "\n";
    for (const char* k : {"BuyBuilding", "FisrtInstall", "BuildingName"}) {
        // Find tells a key that was never saved, written as a dash, from one saved as 0.
        const PrefValue* v = world.prefs().Find(k);
        out << k << " " << (v ? (v->type == PrefValue::Type::String ? v->s : std::to_string(v->i)) : "-") << "\n";
    }
    if (const CammondController* p = FirstOf<CammondController>(world))
        for (size_t i = 0; i < p->RawMaterialQuantity.size(); ++i) out << "raw " << i << " " << p->RawMaterialQuantity[i] << "\n";
    if (const ObjectPlaceController* place = FirstOf<ObjectPlaceController>(world))
        for (size_t g = 0; g < place->FurniturePosition.size(); ++g)
            for (size_t p = 0; p < place->FurniturePosition[g].PositionLock.size(); ++p)
                out << "place " << g << " " << p << " " << place->FurniturePosition[g].PositionLock[p] << "\n";
    // Shelves, machines and boxes are gathered first and sorted before output, because a reloaded
    // scene may wake them in another order.
    std::vector<std::string> lines;
    for (const ProductShelf* s : LiveOf<ProductShelf>(world))
        lines.push_back("shelf " + S(s->shelfId.PosTypeIndex) + " " + S(s->shelfId.PositionIndex) + " kind " +
                        S(s->shelfId.Index) + " holds " + S(s->ProductCounter) + " of " + S(s->shelf.type) + "/" +
                        S(s->shelf.Index));
    for (const StichingMachine* m : LiveOf<StichingMachine>(world)) {
        const ObjectId* id = m->gameObject()->GetComponent<ObjectId>();
        // A machine without an ObjectId is still listed, with -1, so that it is not silently lost
        // from the text.
        lines.push_back("machine " + S(id ? id->PositionIndex : -1));
    }
    const PickUpHandler* hands = FirstOf<PickUpHandler>(world);
    for (const ProductBox* b : LiveOf<ProductBox>(world)) {
        std::string line = "box " + S(b->BoxIndex) + " " + S(b->Ptype) + "/" + S(b->Pindex) + " x" + S(b->Quantity);
        // A carried box is saved where it last lay; one at rest where it lies.
        const bool carried = hands && hands->pickupObjects.IsPickUp && hands->pickupObjects.PickUpObject.Get() == b->gameObject();
        // The line of a box in the hands ends after its quantity; its position there would differ
        // from the saved one although nothing was lost.
        if (!carried) {
            const Vec3 p = b->gameObject()->transform().position();
            line += " at " + Cm(p.x) + " " + Cm(p.y) + " " + Cm(p.z);
        }
        lines.push_back(line);
    }
    // Sorting is by text, so "box 10" comes before "box 2". That is harmless, as both scenes are
    // sorted alike.
    std::sort(lines.begin(), lines.end());
    for (const std::string& l : lines) out << l << "\n";
    return out.str();
}

// Feeds the saved keys first and the object trees after them, starting from the standard FNV
// offset basis. It reads the whole scene, so its cost grows with the number of objects.
uint64_t StateHash(World& world) {
    uint64_t h = 14695981039346656037ull;
    for (const auto& [key, v] : world.prefs().All()) {
        h = Fnv(h, key);
        // The type is hashed before the value, since different types can feed equal numbers: the
        // int 1 and the float 0.001 both give 1.
        h = Fnv(h, static_cast<int64_t>(v.type));
        if (v.type == PrefValue::Type::Int) h = Fnv(h, static_cast<int64_t>(v.i));
        else if (v.type == PrefValue::Type::Float) h = Fnv(h, static_cast<int64_t>(std::llround(static_cast<double>(v.f) * 1000.0)));
        else h = Fnv(h, v.s);
    }
    for (const GameObject* root : world.Roots()) h = HashTree(h, root);
    return h;
}

// The registered functions keep references to the console and its world, so both must outlive any
// use of the commands.
void RegisterBotCommands(Console& console) {
    World& world = console.world();
    console.AddExpression("hash", "hash, a digest of the game state: saved keys and every object's position to the millimetre",
                          [&world](const std::string&, std::string& v, std::string&) {
                              // Sixteen hex digits and the terminator need 17 bytes. Leading zeros
                              // are kept, so the digest has a constant width.
                              char buf[20];
                              std::snprintf(buf, sizeof buf, "%016" PRIx64, StateHash(world));
                              v = buf;
                              return true;
                          });
    console.AddCommand("invariants", "checks what the autoplay checks every second (box register, cash, ranges, customers' visits); an error names the first broken",
                       [&console, &world](const Console::Args&, std::string& error) {
                           // Static so that the record of visits lasts from one call of the
                           // command to the next. A new object each time would see every customer
                           // for the first time, and the visit check could never fail.
                           static const Invariants checks;
                           if (!checks.CheckNow(world, nullptr, error)) return false;
                           console.print("invariants hold");
                           return true;
                       });
}

}  // namespace hm::bot
