#pragma once
// The autoplay: a bot that plays the game from the main menu the way a
// player does. Before every frame it reads the game (through the game's own
// classes), then acts only as a player can: it walks by the frame's
// Input.move, turns the view with the first-person controller's LookAt,
// presses buttons that are shown and pressable, and types into fields. It
// never calls operations or writes game fields itself.
//
// What it does is a list of goals in priority order (bot/goals.h): each
// frame the goal under way takes one step; when none is, the first goal that
// is wanted now starts. Every goal is decided from the game's state alone,
// so a run continued from a saved game picks up where the last one stopped.
// A goal that makes no progress for kStuckSeconds of game time is dropped,
// logged, and may start again after kRetrySeconds.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace hm {

class World;
class GameObject;
class FirstPersonController;

namespace bot {

// What the run has done, for the summary.
struct Stats {
    int itemsMade = 0;      // garments in the boxes the machines released, counted when picked up
    int itemsStocked = 0;   // items put onto shelves
    int itemsSold = 0;      // items customers paid for at the counter
    int customersServed = 0;
    int contracts = 0;      // wholesale contracts delivered and paid
    int decorations = 0;    // wall styles bought
    int orders = 0;         // orders placed on the computer
    int goalsDone = 0;
    int goalsDropped = 0;
    // The main menu's button the run began with: "Continue" (a saved game), "New Game", or "" (not pressed).
    std::string menu;
};

// The bot's own account of the cash: the cash it first saw once the shop
// started, and every purchase it made, priced from the catalogue it read
// before pressing. The game's cash must always equal Expected().
struct Ledger {
    bool open = false;
    int64_t opening = 0;
    int64_t sum = 0;      // purchases negative, payments positive
    int64_t entries = 0;
    std::string faults;   // what the bot saw charged that its prices did not make; empty when none
    int64_t Expected() const { return opening + sum; }
    void Record(int64_t amount) {
        sum += amount;
        ++entries;
    }
};

// The player's body as the bot drives it: walking along navmesh routes,
// turning the view, pressing and typing. Headless and in the window alike.
class Body {
public:
    explicit Body(World& world) : world_(world) {}
    // No walking unless a goal asks for it this frame; the player as found this frame.
    void BeginFrame(float dt, FirstPersonController* player);
    FirstPersonController* Player() const;
    bool Walking() const;  // the player is there, shown, and can walk (no panel up)
    bool Modal() const;
    Vec3 Feet() const;
    Vec3 Eye() const;
    // Walks towards `goal` (a route over the navmesh, straight where there is
    // none); true once within `within` metres of it, on the level.
    bool WalkTo(const Vec3& goal, float within);
    // Turns the view towards a point at kTurnRate; true once aimed at it.
    bool Face(const Vec3& point);
    // Presses a button that is shown and pressable; false when it is not.
    bool Press(GameObject* button);
    bool Press(const std::string& path);
    bool Shown(const std::string& path) const;
    // Types into a shown, interactable input field.
    bool Type(const std::string& path, const std::string& text);
    // The driving input of this frame (the vehicle reads it): pedal -1..1, wheel -1..1, brake.
    void Drive(float throttle, float steer, bool brake);
    void Halt();

    static constexpr float kTurnRate = 540.0f;  // degrees per second of game time
    static constexpr float kAimed = 2.0f;       // degrees from the point that count as aimed

private:
    World& world_;
    float dt_ = 0.0f;
    Ref<FirstPersonController> player_;
    // A modal panel is up: asked again when the scene's structure changed or after a press.
    mutable bool modal_ = false, modalKnown_ = false;
    mutable uint64_t modalVersion_ = 0;
    std::vector<Vec3> corners_;
    size_t next_ = 0;
    Vec3 routeGoal_{1e9f};
    float sinceRoute_ = 0.0f;
    // Unsticking: if the feet hardly move while walking, side-step a moment.
    Vec3 lastFeet_{0.0f};
    float stillFor_ = 0.0f;
    float sideStep_ = 0.0f;
    float side_ = 1.0f;
};

class Goal;
struct Context;

class Autoplay {
public:
    static constexpr float kStuckSeconds = 40.0f;  // game seconds without progress before a goal is dropped
    static constexpr float kRetrySeconds = 5.0f;   // game seconds a dropped goal waits before it may start again

    Autoplay(World& world, uint32_t seed);
    ~Autoplay();
    // Before a frame of dt game seconds: decide and act.
    void Tick(float dt);
    const Stats& stats() const;
    const Ledger& ledger() const;
    // Quiet: nothing carried, flying, filling or panelled, so the saved keys
    // describe the scene fully (the reload check waits for such a moment).
    bool Quiet() const;
    // The goal under way, or "" between goals.
    std::string Doing() const;
    // Extension: a goal is added at its place in the priority order (0 first).
    void AddGoal(std::unique_ptr<Goal> goal, size_t at);

private:
    std::unique_ptr<Context> ctx_;
    std::vector<std::unique_ptr<Goal>> goals_;
    std::vector<float> cooldown_;
    int current_ = -1;
    float sinceProgress_ = 0.0f;
    int lastProgress_ = -1;
};

}  // namespace bot
}  // namespace hm
