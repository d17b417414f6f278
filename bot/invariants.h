#pragma once
// What must hold in the running shop at every moment, checked by autoplay
// runs every simulated second (and by the console's `invariants`); and the
// game state as text and as a digest, for the reload check and the `hash`
// expression.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hm {

class Console;
class World;

namespace bot {

struct Ledger;

class Invariants {
public:
    // False with a message naming what is wrong and the values found.
    using Check = std::function<bool(World& world, std::string& why)>;

    Invariants();
    // Every check in order; false at the first that fails, `failure` naming
    // the invariant and its values. The bot's ledger, when given, must match the cash.
    bool CheckNow(World& world, const Ledger* ledger, std::string& failure) const;
    // Extension: a check of its own name (customers, wholesale...).
    void Add(std::string name, Check check);

private:
    struct Named {
        std::string name;
        Check check;
    };
    std::vector<Named> checks_;
};

// The game's state as the saved keys hold it, one fact a line in a fixed
// order: cash, raw stock, furniture places, shelves, boxes (positions to the
// centimetre for boxes at rest). The same text from the live scene and from
// a fresh scene loaded from its saved keys means nothing was lost.
std::string StateOf(World& world);

// FNV-1a over the saved keys (sorted) and every object's path and position
// rounded to the millimetre, in scene order.
uint64_t StateHash(World& world);

// The console: `hash`, and `invariants` (runs the checks now).
void RegisterBotCommands(Console& console);

}  // namespace bot
}  // namespace hm
