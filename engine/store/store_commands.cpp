// Console commands for the saved keys and the player's settings: write, wipe,
// read, count and type. The two stores take the same commands.
#include <functional>

#include "engine/console/commands.h"
#include "engine/console/console.h"
#include "engine/core/parse.h"
#include "engine/core/values.h"
#include "engine/core/world.h"

namespace hm {
namespace {

using Args = Console::Args;

// `name set KEY int|float|string VALUE` and `name delete-all` on one store.
void AddStoreCommand(Console& console, Prefs& store, const std::string& name, const std::string& help) {
    // The lambda keeps a reference to the store, so the store must live as long as the console can
    // run this command. The words of the line arrive in a: a[1] picks the form, and for a set a[2]
    // is the key, a[3] the type and a[4] the value.
    console.AddCommand(name + " set KEY int|float|string VALUE | " + name + " delete-all", help,
                       [&store](const Args& a, std::string& error) {
                           // This form carries no key, type or value, so it returns before a[2] to
                           // a[4] are read.
                           if (a[1] == "delete-all") {
                               store.DeleteAll();
                               return true;
                           }
                           // The type word decides which getter will see the key later, since a
                           // getter returns its fallback for a key of another type. After "pref
                           // set speed float 3", GetFloat gives 3 but GetInt("speed", 7) gives 7.
                           // Setting a key again with another type replaces the old entry.
                           if (a[3] == "int") {
                               int32_t v = 0;
                               // Parsing comes before the store is touched, so a bad number leaves
                               // the key's earlier value as it was.
                               if (!ParseInt(a[4], v)) {
                                   error = "\"" + a[4] + "\" is not a 32-bit integer";
                                   return false;
                               }
                               store.SetInt(a[2], v);
                           } else if (a[3] == "float") {
                               float v = 0;
                               if (!ParseFloat(a[4], v)) {
                                   error = "\"" + a[4] + "\" is not a number";
                                   return false;
                               }
                               store.SetFloat(a[2], v);
                           } else if (a[3] == "string") {
                               // The text is stored as typed: "12" saved this way stays a string,
                               // and GetInt will not read it as 12.
                               store.SetString(a[2], a[4]);
                           } else {
                               error = "the type is int, float or string, not \"" + a[3] + "\"";
                               return false;
                           }
                           return true;
                       });
}

// Find is used rather than the typed getters because the console does not know the key's type. A
// missing key is an answer, "none", and not an error. A string key holding the word "none" reads
// the same; for saved keys, preftype tells the two apart.
Console::Expression ValueOf(const Prefs& store) {
    return [&store](const std::string& key, std::string& v, std::string&) {
        const PrefValue* p = store.Find(key);
        if (!p) v = "none";
        else if (p->type == PrefValue::Type::Int) v = std::to_string(p->i);
        else if (p->type == PrefValue::Type::Float) v = FormatFloat(p->f);
        else v = p->s;
        return true;
    };
}

}  // namespace

// The lambdas outlive this function. Capturing world and prefs by reference is still sound,
// because both are references themselves and the captures bind to the World and its store, not to
// these locals; the World must outlive the commands.
void RegisterStoreCommands(Console& console) {
    World& world = console.world();
    Prefs& prefs = world.prefs();
    AddStoreCommand(console, prefs, "pref", "writes or wipes saved keys");
    AddStoreCommand(console, world.settings(), "setting",
                    "writes or wipes the player's settings (their own store; a new game keeps them)");
    console.AddExpression("pref", "pref:KEY, the saved value or none", ValueOf(prefs));
    console.AddExpression("setting", "setting:KEY, the player's setting or none", ValueOf(world.settings()));
    console.AddExpression("preftype", "preftype:KEY, how the key is saved: int, float, string or none",
                          [&prefs](const std::string& key, std::string& v, std::string&) {
                              const PrefValue* p = prefs.Find(key);
                              v = !p ? "none"
                                  : p->type == PrefValue::Type::Int   ? "int"
                                  : p->type == PrefValue::Type::Float ? "float"
                                                                      : "string";
                              return true;
                          });
    console.AddExpression("prefs", "prefs:count, the number of saved keys",
                          [&prefs](const std::string& what, std::string& v, std::string& error) {
                              if (what != "count") {
                                  error = "prefs:" + what + " is unknown; use prefs:count";
                                  return false;
                              }
                              // Counts the keys in memory, so one set earlier in this frame is
                              // included before it has been committed.
                              v = std::to_string(prefs.All().size());
                              return true;
                          });
    console.AddExpression("saving", "saving, \"ok\" or \"failing\" while the saved game cannot be written",
                          [&world](const std::string&, std::string& v, std::string&) {
                              v = world.StoreFailing() ? "failing" : "ok";
                              return true;
                          });
}

}  // namespace hm
