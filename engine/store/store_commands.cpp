// Console commands for the saved keys: write, wipe, read, count and type.
#include "engine/console/commands.h"
#include "engine/console/console.h"
#include "engine/core/parse.h"
#include "engine/core/values.h"
#include "engine/core/world.h"

namespace hm {

void RegisterStoreCommands(Console& console) {
    using Args = Console::Args;
    Prefs& prefs = console.world().prefs();
    World& world = console.world();
    console.AddExpression("saving", "saving, \"ok\" or \"failing\" while the saved game cannot be written",
                          [&world](const std::string&, std::string& v, std::string&) {
                              v = world.StoreFailing() ? "failing" : "ok";
                              return true;
                          });
    console.AddCommand("pref set KEY int|float|string VALUE | pref delete-all", "writes or wipes saved keys",
                       [&prefs](const Args& a, std::string& error) {
                           if (a[1] == "delete-all") {
                               prefs.DeleteAll();
                               return true;
                           }
                           if (a[3] == "int") {
                               int32_t v = 0;
                               if (!ParseInt(a[4], v)) {
                                   error = "\"" + a[4] + "\" is not a 32-bit integer";
                                   return false;
                               }
                               prefs.SetInt(a[2], v);
                           } else if (a[3] == "float") {
                               float v = 0;
                               if (!ParseFloat(a[4], v)) {
                                   error = "\"" + a[4] + "\" is not a number";
                                   return false;
                               }
                               prefs.SetFloat(a[2], v);
                           } else if (a[3] == "string") {
                               prefs.SetString(a[2], a[4]);
                           } else {
                               error = "the type is int, float or string, not \"" + a[3] + "\"";
                               return false;
                           }
                           return true;
                       });
    console.AddExpression("pref", "pref:KEY, the saved value or none", [&prefs](const std::string& key, std::string& v, std::string&) {
        const PrefValue* p = prefs.Find(key);
        if (!p) v = "none";
        else if (p->type == PrefValue::Type::Int) v = std::to_string(p->i);
        else if (p->type == PrefValue::Type::Float) v = FormatFloat(p->f);
        else v = p->s;
        return true;
    });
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
                              v = std::to_string(prefs.All().size());
                              return true;
                          });
}

}  // namespace hm
