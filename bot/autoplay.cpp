/*
 * Plays the shop by itself, one Tick at a time. Tick first takes a fresh snapshot of the world in
 * Game, then clears the player's input through Body, then chooses a goal and lets it step; goals
 * act by calling Body's walking, facing, pressing and typing. The order of the goal list is the
 * priority, and one goal runs at a time. The snapshot holds raw pointers that are valid for the
 * tick they were read in, so anything kept longer has to be checked again. A goal that fails or
 * stalls is dropped and rests for a while before it may start again.
 */
#include "bot/autoplay.h"

#include <algorithm>
#include <cmath>

#include "bot/goals.h"
#include "bot/scene_index.h"
#include "core/change_texture.h"
#include "core/game_manager.h"
#include "core/saved_keys.h"
#include "customers/customer_controller.h"
#include "customers/pay_bill_controller.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/navigation/navigation_service.h"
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

constexpr float kReplanSeconds = 1.0f;   // a route is planned again this often while walking
constexpr float kCornerReached = 0.35f;  // m: a route corner this near counts as passed
constexpr float kStillSpeed = 0.15f;     // m/s: slower than this while walking is being stuck
constexpr float kStillSeconds = 1.0f;    // stuck this long: side-step
constexpr float kSideStepSeconds = 0.6f;
constexpr int kOffMeshSteps = 12;        // points tried towards the feet for a goal off the navmesh

// Distance on the ground plan. Height is ignored, so a goal above or below the feet can still be
// reached.
float Flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Brings an angle difference into -180 to 180 so that a turn takes the short way: from yaw -170 to
// 170 the difference is 340, which becomes -20.
float WrapDegrees(float d) {
    while (d > 180.0f) d -= 360.0f;
    while (d < -180.0f) d += 360.0f;
    return d;
}

}  // namespace

// ---- the game as seen

void Game::Read(World& world) {
    // Every field is set or cleared before the index is walked, because the callbacks below run
    // only for components that exist; a leftover pointer would belong to an earlier tick.
    gm = Live(GameManager::GM);
    inventory = Live(StoreInventory::inventory);
    panel = nullptr;
    hands = nullptr;
    placement = nullptr;
    look = nullptr;
    computer = dustbin = saleBoard = nullptr;
    player = nullptr;
    boxes.clear();
    shelves.clear();
    machines.clear();
    bound.clear();
    flow = nullptr;
    counter = nullptr;
    checkoutZone = openSign = nullptr;
    sale = nullptr;
    load = nullptr;
    decor = nullptr;
    truck = gm ? Live(gm->Vehicle) : nullptr;
    contractLeft = contractLoaded = 0;
    // The last of each class in wake order, as a walk of every component would find.
    const SceneIndex& index = SceneIndex::Of(world);
    index.Each<ProductBox>([&](ProductBox* b) { boxes.push_back(b); });
    index.Each<ProductShelf>([&](ProductShelf* s) { shelves.push_back(s); });
    index.Each<StichingMachine>([&](StichingMachine* m) { machines.push_back(m); });
    index.Each<ObjectId>([&](ObjectId* id) {
        GameObject* o = id->gameObject();
        if (id->ObjectName == object_names::Computer) computer = o;
        else if (id->ObjectName == object_names::DustBin) dustbin = o;
        else if (id->ObjectName == object_names::BuildingName) saleBoard = o;
        else if (id->ObjectName == object_names::ShopOpenClose) openSign = o;
    });
    index.Each<CustomerController>([&](CustomerController* f) { flow = f; });
    index.Each<PayBillController>([&](PayBillController* pb) { counter = pb; });
    index.Each<PlayerTrigger>([&](PlayerTrigger* t) { checkoutZone = t->gameObject(); });
    index.Each<WholeSaleSystem>([&](WholeSaleSystem* w) { sale = w; });
    index.Each<LoadTruck>([&](LoadTruck* l) { load = l; });
    index.Each<ChangeTexture123>([&](ChangeTexture123* d) { decor = d; });
    index.Each<CammondController>([&](CammondController* p) { panel = p; });
    index.Each<PickUpHandler>([&](PickUpHandler* h) { hands = h; });
    index.Each<ObjectPlaceController>([&](ObjectPlaceController* pl) { placement = pl; });
    index.Each<trigger>([&](trigger* t) { look = t; });
    index.Each<FirstPersonController>([&](FirstPersonController* f) { player = f; });
    // Each in its own order of floor place or slot, so choices do not depend on wake order.
    std::sort(boxes.begin(), boxes.end(), [](auto* a, auto* b) { return a->BoxIndex < b->BoxIndex; });
    // Sorts by place type, then by position: type 2 at position 5 has the key 205. This holds
    // while positions stay below 100.
    std::sort(shelves.begin(), shelves.end(), [](auto* a, auto* b) {
        return a->shelfId.PosTypeIndex * 100 + a->shelfId.PositionIndex < b->shelfId.PosTypeIndex * 100 + b->shelfId.PositionIndex;
    });
    // Boxes riding the truck are the truck's: no goal takes them off again.
    if (load) {
        contractLoaded = load->quantity;
        // Only the first quantity entries of BoxObject count as loaded, and the second bound keeps
        // the index inside the vector. Removing these boxes here also keeps them out of the
        // contract's choice, the recorded places and DressRoom.
        std::erase_if(boxes, [&](const ProductBox* b) {
            for (int k = 0; k < load->quantity && k < static_cast<int>(load->BoxObject.size()); ++k)
                if (load->BoxObject[static_cast<size_t>(k)].Get() == b->gameObject()) return true;
            return false;
        });
    }
    // Without an offer in state 1 for exactly this garment, contractLeft stays 0 and no box is
    // bound.
    if (sale && sale->ApprovelOffer == 1 && world.prefs().GetInt(keys::SelectOffer) == kGarmentType &&
        world.prefs().GetInt(keys::ClotheTypeIndex) == kGarment) {
        contractLeft = sale->ApprovelQuantity;
        // Boxes still to be found for the contract. With 5 ordered and 2 loaded it is 3; a fitting
        // box in the hands takes one, and the first two fitting boxes by BoxIndex take the rest.
        int want = contractLeft - contractLoaded;
        ProductBox* carried = Carried();
        auto mine = [](const ProductBox* b) {
            return b->Ptype == kGarmentType && b->Pindex == kGarment && (b->IsFullBox || b->Quantity == ProductBox::kFullBox);
        };
        // The box in the hands is bound first, so it is not passed over for one on the floor. The
        // loop below skips it to avoid counting it twice.
        if (carried && mine(carried) && want > 0) bound.push_back(carried), --want;
        for (ProductBox* b : boxes)
            if (want > 0 && b != carried && mine(b)) bound.push_back(b), --want;
    }
    // Where the boxes stood at this read; Quiet compares against it to tell whether one has moved
    // since.
    places.clear();
    for (ProductBox* b : boxes) places.emplace_back(b, b->transform().position());
    const GameObject* loading = gm ? gm->LoadingScreen.Get() : nullptr;
    // A missing loading screen counts as finished loading.
    started = gm && !(loading && loading->activeSelf()) && world.SceneName() == "GamePlay";
}

ProductBox* Game::Carried() const { return hands ? hands->CarriedBox() : nullptr; }

bool Game::Bound(const ProductBox* b) const { return std::find(bound.begin(), bound.end(), b) != bound.end(); }

// Boxes the contract still lacks after those loaded and bound: 5 ordered, 2 loaded and 1 bound
// leave 2. The lower limit covers a truck holding more than was ordered.
int Game::ContractShort() const {
    return contractLeft > 0 ? std::max(0, contractLeft - contractLoaded - static_cast<int>(bound.size())) : 0;
}

// Free shelf space for the garment, less what the unbound boxes will fill. It can be negative: a
// shelf with 8 free places and an open box of 10 give -2, meaning there is already too much stock.
int Game::DressRoom() const {
    int room = 0;
    for (const ProductShelf* s : shelves)
        if (s->Accepts(kGarmentType, kGarment)) room += s->MaxQuantity - s->ProductCounter;
    for (const ProductBox* b : boxes)
        if (b->Ptype == kGarmentType && b->Pindex == kGarment && !Bound(b))
            room -= b->IsFullBox ? ProductBox::kFullBox : b->Quantity;
    return room;
}

// ---- the body

void Body::BeginFrame(float dt, FirstPersonController* player) {
    dt_ = dt;
    player_ = player;
    // ModalUp is asked again only when the world's structure has changed or a press has cleared
    // the cached answer.
    if (world_.StructureVersion() != modalVersion_ || !modalKnown_) {
        modalKnown_ = true;
        modalVersion_ = world_.StructureVersion();
        modal_ = ModalUp(world_);
    }
    // Input lasts one tick only: a goal that does not ask to walk or drive again leaves the player
    // standing and the pedals released.
    world_.input().move = Vec2(0.0f);
    Drive(0.0f, 0.0f, false);
}

void Body::Drive(float throttle, float steer, bool brake) {
    Input& in = world_.input();
    in.throttle = std::clamp(throttle, -1.0f, 1.0f);
    in.steer = std::clamp(steer, -1.0f, 1.0f);
    in.brake = brake;
}

// A disabled or destroyed controller counts as no player, which lets Walking, Face and WalkTo
// refuse without checks of their own.
FirstPersonController* Body::Player() const {
    FirstPersonController* p = player_.Get();
    return p && p->IsActiveAndEnabled() && !p->gameObject()->destroyed() ? p : nullptr;
}

bool Body::Walking() const { return Player() && !Modal(); }

// Repeats the check from BeginFrame because a goal may press a button or change the world in the
// middle of a tick.
bool Body::Modal() const {
    if (!modalKnown_ || world_.StructureVersion() != modalVersion_) {
        modalKnown_ = true;
        modalVersion_ = world_.StructureVersion();
        modal_ = ModalUp(world_);
    }
    return modal_;
}

// Without a player this is the origin, which looks like a real place, so callers that care must
// test Player first.
Vec3 Body::Feet() const {
    const FirstPersonController* p = Player();
    return p ? p->transform().position() : Vec3(0.0f);
}

Vec3 Body::Eye() const {
    const FirstPersonController* p = Player();
    if (!p) return Vec3(0.0f);
    if (const Transform* v = p->view.Get()) return v->position();
    return p->transform().position() + Vec3(0.0f, p->eyeHeight, 0.0f);
}

// Unlike the clearing in BeginFrame this also brakes, and it forgets the route and the stuck
// timers.
void Body::Halt() {
    world_.input().move = Vec2(0.0f);
    Drive(0.0f, 0.0f, true);
    corners_.clear();
    next_ = 0;
    // A place far from any real goal, so the next WalkTo sees a changed goal and plans anew.
    routeGoal_ = Vec3(1e9f);
    stillFor_ = sideStep_ = 0.0f;
}

// Turns the view towards a point by at most kTurnRate times the frame's time, so it must be called
// each tick until it returns true. The answer is judged on the error before this turn: true means
// it was within kAimed or small enough for this step to close.
bool Body::Face(const Vec3& point) {
    FirstPersonController* p = Player();
    if (!p) return false;
    const Vec3 eye = Eye();
    const Vec3 d = point - eye;
    const float flat = std::hypot(d.x, d.z);
    // A point at the eye itself has no direction, so it counts as faced.
    if (flat < 1e-4f && std::abs(d.y) < 1e-4f) return true;
    // Yaw 0 looks along +z and 90 along +x, which is why x comes first.
    const float wantYaw = glm::degrees(std::atan2(d.x, d.z));
    // Clamped to what the controller allows, so a point too high or too low still counts as aimed
    // once the limit is reached.
    const float wantPitch = std::clamp(glm::degrees(std::atan2(d.y, flat)), p->minPitch, p->maxPitch);
    const float dy = WrapDegrees(wantYaw - p->yaw()), dp = wantPitch - p->pitch();
    const float most = kTurnRate * dt_;
    const float yaw = glm::radians(p->yaw() + std::clamp(dy, -most, most));
    const float pitch = glm::radians(p->pitch() + std::clamp(dp, -most, most));
    p->LookAt(eye + Vec3(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)));
    return std::abs(dy) <= std::max(kAimed, most) && std::abs(dp) <= std::max(kAimed, most);
}

// Steers towards the goal for one tick and returns true once the feet are within the given
// distance. False means either still on the way or unable to walk, so a caller waiting on it needs
// another way to give up; the runner's progress timer is one.
bool Body::WalkTo(const Vec3& goal, float within) {
    if (!Walking()) return false;
    const Vec3 feet = Feet();
    const float left = Flat(feet, goal);
    if (left <= within) {
        world_.input().move = Vec2(0.0f);
        stillFor_ = sideStep_ = 0.0f;
        return true;
    }
    sinceRoute_ += dt_;
    // Plans again when the goal has moved more than 0.3 m, when the route is a second old, or when
    // no corner is left, as after Halt.
    if (Flat(routeGoal_, goal) > 0.3f || sinceRoute_ >= kReplanSeconds || next_ >= corners_.size()) {
        routeGoal_ = goal;
        sinceRoute_ = 0.0f;
        next_ = 0;
        Navigation* nav = world_.navigation();
        if (!nav || !nav->FindPath(feet, goal, corners_) || corners_.empty()) {
            // The goal is off the navmesh (out in the street): the route to the
            // navmesh's point nearest it along the way there, then straight on.
            corners_.assign(1, goal);
            // Tries points from the goal back towards the feet. With the goal 12 m away they lie 1
            // m, 2 m and so on up to 11 m short of it, and the first with a route wins.
            for (int k = 1; nav && k < kOffMeshSteps; ++k) {
                const Vec3 near = goal + (feet - goal) * (static_cast<float>(k) / kOffMeshSteps);
                if (nav->FindPath(feet, near, corners_) && !corners_.empty()) {
                    corners_.push_back(goal);
                    break;
                }
                // Discards whatever the failed search left behind. If no point works, the route is
                // a straight line to the goal.
                corners_.assign(1, goal);
            }
        }
        // Off the navmesh (across the street) the route starts at its edge: walk there straight.
        if (Flat(corners_.back(), goal) > within + 1.0f && Flat(feet, corners_.front()) > 2.0f) corners_.assign(1, goal);
        // A goal just off the navmesh's edge (the street by the truck): straight on from the route's end.
        else if (Flat(corners_.back(), goal) > within) corners_.push_back(goal);
    }
    while (next_ + 1 < corners_.size() && Flat(feet, corners_[next_]) < kCornerReached) ++next_;
    // Passing corners stops at the last one, so next_ stays a valid index and the goal end is not
    // skipped.
    const Vec3 to = corners_[next_];
    const Vec3 eye = Eye();
    // Aims at eye height so that walking keeps the view level.
    const bool aimed = Face(Vec3(to.x, eye.y, to.z));
    // Slower towards the end so a coarse frame does not overshoot.
    const float pace = std::clamp(left / 1.5f, 0.35f, 1.0f);
    // Turns on the spot when a corner is within 1 m and not yet faced, since walking on could
    // circle it. The pace falls near the goal: 0.6 m left gives 0.4.
    Vec2 move(0.0f, aimed || Flat(feet, to) > 1.0f ? pace : 0.0f);
    // Hardly moving while asked to walk: a piece of furniture or a preview is
    // in the way; a short step sideways usually clears it.
    const float speed = dt_ > 0.0f ? Flat(feet, lastFeet_) / dt_ : 1.0f;
    lastFeet_ = feet;
    // A side-step under way overrides normal walking until its time runs out.
    if (sideStep_ > 0.0f) {
        sideStep_ -= dt_;
        move = Vec2(side_, 0.3f);
    } else if (move.y > 0.0f && speed < kStillSpeed) {
        stillFor_ += dt_;
        if (stillFor_ >= kStillSeconds) {
            stillFor_ = 0.0f;
            sideStep_ = kSideStepSeconds;
            // Changes sides each time, so if one way round is blocked the next attempt goes the
            // other way.
            side_ = -side_;
            routeGoal_ = Vec3(1e9f);
        }
    } else {
        // Moving normally or turning on the spot is not being stuck, so the count starts over.
        stillFor_ = 0.0f;
    }
    world_.input().move = move;
    return false;
}

// Presses only what is pressable at this moment. False means nothing was pressed, and a goal can
// try again on a later tick.
bool Body::Press(GameObject* button) {
    if (!button) return false;
    Button* b = button->GetComponent<Button>();
    if (!b || !b->Pressable() || !b->Press()) return false;
    modalKnown_ = false;  // a press may open or close a panel
    return true;
}

// A path that finds nothing gives a null button, which the other Press turns into false.
bool Body::Press(const std::string& path) { return Press(world_.FindPath(path)); }

bool Body::Shown(const std::string& path) const {
    const GameObject* o = world_.FindPath(path);
    return o && o->activeInHierarchy();
}

// Replaces the field's whole text, and refuses a field that is disabled or covered by a modal
// panel.
bool Body::Type(const std::string& path, const std::string& text) {
    GameObject* o = world_.FindPath(path);
    InputField* f = o ? o->GetComponent<InputField>() : nullptr;
    if (!f || !f->IsActiveAndEnabled() || !f->interactable || BehindModal(*f)) return false;
    f->SetText(text);
    return true;
}

// ---- the goal runner

Autoplay::Autoplay(World& world, uint32_t seed) : ctx_(std::make_unique<Context>(world, seed)), goals_(MakeGoals()) {
    // Runs parallel to goals_: the same index in both belongs to the same goal, so they must grow
    // together.
    cooldown_.assign(goals_.size(), 0.0f);
}

// Defined here, where the types held by the unique_ptr members are complete, as their deletion
// requires.
Autoplay::~Autoplay() = default;

const Stats& Autoplay::stats() const { return ctx_->stats; }
const Ledger& Autoplay::ledger() const { return ctx_->ledger; }

std::string Autoplay::Doing() const { return current_ >= 0 ? goals_[static_cast<size_t>(current_)]->Name() : ""; }

// The position is the goal's priority, and one past the end is appended. The running goal keeps
// running: inserting at 2 while goal 3 runs moves current_ to 4.
void Autoplay::AddGoal(std::unique_ptr<Goal> goal, size_t at) {
    at = std::min(at, goals_.size());
    if (current_ >= static_cast<int>(at)) ++current_;
    goals_.insert(goals_.begin() + static_cast<std::ptrdiff_t>(at), std::move(goal));
    cooldown_.insert(cooldown_.begin() + static_cast<std::ptrdiff_t>(at), 0.0f);
}

// Tells whether nothing is in motion or half done: no box in the hands or in flight, no modal, no
// loaded truck, no placement bar. It judges by the snapshot of the last Tick, so before the first
// one it has nothing to go on.
bool Autoplay::Quiet() const {
    const Game& g = ctx_->game;
    if (!g.started || !g.gm || !g.hands || !g.placement) return false;
    if (g.hands->pickupObjects.IsPickUp || g.hands->Flying() || g.hands->Placing()) return false;
    if (ModalUp(ctx_->world) || !ctx_->body.Player()) return false;
    // Boxes on the truck are not saved there, and the truck's place is not saved at all.
    if (g.contractLoaded > 0 || (g.truck && g.truck->acceptInput)) return false;
    for (const auto& [box, at] : g.places) {
        const ProductBox* b = Live(box);
        // A box more than 2 mm from where the last read saw it is still falling or being pushed.
        if (b && Distance(b->transform().position(), at) > 0.002f) return false;
    }
    const GameObject* bar = g.placement->slider ? g.placement->slider->gameObject() : nullptr;
    return !(bar && bar->activeInHierarchy());
}

void Autoplay::Tick(float dt) {
    Context& c = *ctx_;
    c.dt = dt;
    c.game.Read(c.world);
    c.body.BeginFrame(dt, c.game.player);
    // The bot's own account opens on the cash the started shop shows, and again in every new shop scene.
    if (c.game.started && c.game.gm && c.game.gm->CashBookOpen() && !c.ledger.open) {
        c.ledger = Ledger{};
        c.ledger.open = true;
        c.ledger.opening = c.game.gm->YourCash;
    }
    if (!c.game.gm) c.ledger.open = false;
    for (float& cd : cooldown_) cd = std::max(0.0f, cd - dt);

    // Between goals, or during one that gives way, the first goal wanted now starts.
    const bool choose = current_ < 0 || goals_[static_cast<size_t>(current_)]->Interruptible();
    // Only goals ahead of the running one may take over: while goal 4 runs, 0 to 3 are asked. With
    // none running the whole list is.
    const size_t until = current_ < 0 ? goals_.size() : static_cast<size_t>(current_);
    for (size_t i = 0; choose && i < until; ++i) {
        // A resting goal is passed over without being asked.
        if (cooldown_[i] > 0.0f || !goals_[i]->Wanted(c)) continue;
        // An interrupted goal starts afresh next time, but counts neither as done nor as dropped
        // and gets no rest.
        if (current_ >= 0) goals_[static_cast<size_t>(current_)]->Reset();
        current_ = static_cast<int>(i);
        sinceProgress_ = 0.0f;
        lastProgress_ = -1;
        c.body.Halt();
        break;
    }
    if (current_ < 0) return;
    Goal& goal = *goals_[static_cast<size_t>(current_)];
    // A goal chosen above takes its first step in the same tick.
    const Status status = goal.Step(c);
    if (goal.progress() != lastProgress_) {
        lastProgress_ = goal.progress();
        sinceProgress_ = 0.0f;
    } else {
        sinceProgress_ += dt;
    }
    // Time alone does not drop a goal; its progress value must stay unchanged for kStuckSeconds. A
    // goal that finishes on that very tick still counts as done.
    const bool stuck = status == Status::Running && sinceProgress_ >= kStuckSeconds;
    if (status == Status::Running && !stuck) return;
    if (status == Status::Done) ++c.stats.goalsDone;
    else {
        ++c.stats.goalsDropped;
        Log::Warning(std::string("autoplay: goal ") + goal.Name() + (stuck ? " made no progress for " : " failed after ") +
                     std::to_string(static_cast<int>(sinceProgress_)) + " s in phase " + std::to_string(goal.phase()) +
                     "; dropped, to be retried");
        // Only a dropped goal rests. A finished one may start again on the next tick if it is
        // still wanted.
        cooldown_[static_cast<size_t>(current_)] = kRetrySeconds;
    }
    // Comes after the warning, which still needs the goal's phase.
    goal.Reset();
    c.body.Halt();
    current_ = -1;
}

}  // namespace hm::bot
