// The commands every script uses: scenes, frames, fields, checks, operations,
// showing and hiding, and the log.
#include <cmath>

#include "engine/console/commands.h"
#include "engine/console/console.h"
#include "engine/core/log.h"
#include "engine/core/parse.h"
#include "engine/core/values.h"
#include "engine/core/world.h"
#include "engine/scene/scene.h"

namespace hm {
namespace {

using Args = Console::Args;

// Most game time one frames or wait line runs: a day. More would look like a hang.
constexpr double kMaxRunSeconds = 24.0 * 60 * 60;
// Highest time scale set accepts; past what a frame can step, time runs slower than asked.
constexpr double kMaxTimeScale = 1e6;

// Joins the parts with single spaces, the "x y z" form that pos: and rot: return and that Compare
// can then check part by part.
std::string FormatVec3(const Vec3& v) { return FormatFloat(v.x) + " " + FormatFloat(v.y) + " " + FormatFloat(v.z); }

// Angles read back from a rotation carry float noise; 1e-4 degree is below
// anything a scene file gives.
float Tidy(float degrees) { return std::round(degrees * 1e4f) / 1e4f; }

// Commands that move the game forward. Argument 0 is the command's own name, so a[1] is the first
// word after it. The lambdas index it without a size check because a line that does not fit the
// usage is refused before the command runs.
void AddFrameCommands(Console& console) {
    World& world = console.world();
    console.AddCommand("load SCENE", "loads a scene by name and runs frames until it has started",
                       [&console, &world](const Args& a, std::string& error) {
                           // Locating the scene first turns a wrong name into an error before
                           // LoadScene is called or a frame runs. The library pointer is tested
                           // before it is used, and when there is none, why stays empty and the
                           // message about scene folders is given.
                           std::string why;
                           if (!world.sceneLibrary() || world.sceneLibrary()->Locate(a[1], why).empty()) {
                               error = why.empty() ? "no scene folders are set" : why;
                               return false;
                           }
                           world.LoadScene(a[1]);
                           console.RunFrames(1);  // the load happens at the end of this frame
                           // The name and the load error are both checked: when the scene asked
                           // for is already the current one, a matching name alone would not show
                           // that loading it again worked. The loader's own message is preferred
                           // when there is one.
                           if (world.SceneName() != a[1] || !world.LastLoadError().empty()) {
                               error = world.LastLoadError().empty() ? "scene " + a[1] + " did not load"
                                                                     : world.LastLoadError();
                               return false;
                           }
                           console.RunFrames(1);  // its Start calls
                           return true;
                       });
    console.AddCommand("frames N", "runs N frames", [&console](const Args& a, std::string& error) {
        int64_t n = 0;
        // 0 is accepted and asks for no frames; a negative count is refused here, before RunFrames
        // sees it.
        if (!ParseInt64(a[1], n) || n < 0) {
            error = "\"" + a[1] + "\" is not a count of frames";
            return false;
        }
        // The limit is a length of game time, so the count depends on the frame rate. At 60 the
        // float frame length is a hair over 1/60 and the cast drops the fraction, giving 5183999;
        // at 30 it gives 2591999.
        const auto most = static_cast<int64_t>(kMaxRunSeconds / console.frameSeconds());
        if (n > most) {
            error = "frames " + a[1] + " is too many: at most " + std::to_string(most) + " (a day) at once";
            return false;
        }
        console.RunFrames(n);
        return true;
    });
    console.AddCommand("wait SECONDS", "runs frames for SECONDS of real time at the frame rate, whatever the time scale",
                       [&console](const Args& a, std::string& error) {
                           double s = 0;
                           if (!ParseDouble(a[1], s) || s < 0) {
                               error = "\"" + a[1] + "\" is not a number of seconds";
                               return false;
                           }
                           if (s > kMaxRunSeconds) {
                               error = "wait " + a[1] + " is too long: at most " +
                                       std::to_string(static_cast<int64_t>(kMaxRunSeconds)) + " seconds (a day)";
                               return false;
                           }
                           // The seconds become a rounded number of frames at the current rate:
                           // wait 0.5 runs 30 frames at 60 per second and 15 at 30. The time scale
                           // changes how far the game moves in those frames, not how many run.
                           console.RunSeconds(s);
                           return true;
                       });
    // Only raises the quit flag and reports success; whoever drives the console has to look at
    // QuitRequested() to stop.
    console.AddCommand("quit", "ends the script (and the game)", [&console](const Args&, std::string&) {
        console.RequestQuit();
        return true;
    });
}

void AddValueCommands(Console& console) {
    World& world = console.world();
    console.AddCommand("help", "lists the commands and expressions", [&console](const Args&, std::string&) {
        // print is read when the command runs, not when it is registered, so output redirected
        // later is still followed.
        console.print(console.Help());
        return true;
    });
    // timescale and framerate are matched before the word is treated as an expression, so neither
    // ever reaches Write.
    console.AddCommand("set EXPR VALUE", "writes a field; set timescale S; set framerate 30|60 (the frame length of wait and frames)",
                       [&console, &world](const Args& a, std::string& error) {
                           if (a[1] == "timescale") {
                               double s = 0;
                               // The range is checked on the double, before it is narrowed to
                               // float. 0 is allowed.
                               if (!ParseDouble(a[2], s) || s < 0 || s > kMaxTimeScale) {
                                   error = "\"" + a[2] + "\" is not a time scale (0 to 1000000)";
                                   return false;
                               }
                               world.time().timeScale = static_cast<float>(s);
                               return true;
                           }
                           if (a[1] == "framerate") {
                               int64_t n = 0;
                               if (!ParseInt64(a[2], n)) {
                                   error = "\"" + a[2] + "\" is not a frame rate (30 or 60)";
                                   return false;
                               }
                               // Parsing only makes sure of a whole number; SetFrameRate decides
                               // which rates are accepted and writes the message. A new rate
                               // changes later waits: wait 2 is 120 frames at 60 and 60 at 30.
                               return console.SetFrameRate(n, error);
                           }
                           return console.Write(a[1], a[2], error);
                       });
    console.AddCommand("get EXPR", "prints a value on standard output", [&console](const Args& a, std::string& error) {
        std::string v;
        if (!console.Evaluate(a[1], v, error)) return false;
        console.print(v);
        return true;
    });
    // Fails in two ways. An expression that cannot be evaluated or a comparison that cannot be
    // made returns its error without touching failedExpectations; only a comparison that was made
    // and did not hold is counted. With two live objects named Coin, "expect count:Coin == 3"
    // reads "2" and gives "expected count:Coin == 3, found 2".
    console.AddCommand("expect EXPR OP VALUE", "checks a value; OP is one of == != < <= > >=",
                       [&console](const Args& a, std::string& error) {
                           std::string v;
                           if (!console.Evaluate(a[1], v, error)) return false;
                           bool holds = false;
                           if (!Console::Compare(v, a[2], a[3], holds, error)) return false;
                           if (!holds) {
                               error = "expected " + a[1] + " " + a[2] + " " + a[3] + ", found " + v;
                               ++console.failedExpectations;
                               return false;
                           }
                           return true;
                       });
    console.AddProperty("", "enabled", "the component's own switch (true or false)",
                        [](const Component& c) { return std::string(c.Enabled() ? "true" : "false"); },
                        [](Component& c, const std::string& text, std::string& error) {
                            bool on = false;
                            // Parsed into a local first, so text that is not a bool leaves the
                            // component's switch as it was.
                            if (!ParseText(TypeOf<bool>(), &on, text, nullptr, error)) return false;
                            c.SetEnabled(on);
                            return true;
                        });
}

void AddObjectCommands(Console& console) {
    console.AddCommand("call PATH COMPONENT.OPERATION [INT]", "runs a public operation",
                       [&console](const Args& a, std::string& error) {
                           // Splits at the first dot: "Door.Open" gives class "Door" and operation
                           // "Open". Any later dot stays in the operation name.
                           const size_t dot = a[2].find('.');
                           if (dot == std::string::npos) {
                               error = "\"" + a[2] + "\" is not COMPONENT.OPERATION";
                               return false;
                           }
                           Component* c = console.FindComponent(a[1], a[2].substr(0, dot), error);
                           if (!c) return false;
                           const OpInfo* op = FindOperation(*c, a[2].substr(dot + 1), &error);
                           if (!op) return false;
                           int32_t arg = 0;
                           // Four words means the optional integer was given: call, PATH,
                           // COMPONENT.OPERATION, INT.
                           if (a.size() == 4 && !ParseInt(a[3], arg)) {
                               error = "\"" + a[3] + "\" is not an integer";
                               return false;
                           }
                           // The integer must be present exactly when the operation takes one.
                           // Without this test a forgotten argument would go through as the 0 that
                           // arg starts with.
                           if (op->takesInt != (a.size() == 4)) {
                               error = op->name + (op->takesInt ? " takes an integer" : " takes no argument");
                               return false;
                           }
                           return CallOperation(*c, op->name, arg, &error);
                       });
    // One body registers both commands. shown is captured by value because the loop variable is
    // gone by the time a command runs.
    for (const bool shown : {true, false}) {
        console.AddCommand(shown ? "show PATH" : "hide PATH",
                           shown ? "switches the object on (shown when its parents are)" : "switches the object off",
                           [&console, shown](const Args& a, std::string& error) {
                               GameObject* o = console.FindObject(a[1], error);
                               // Sets this object's switch only, so active:PATH can still read 0
                               // after show while a parent is off.
                               if (o) o->SetActive(shown);
                               return o != nullptr;
                           });
    }
    // An expression on the object at PATH.
    const auto object = [&console](auto read) {
        // Wraps a reader of one object into a full expression: finds the object, then formats it.
        // read is copied into the returned lambda, which outlives this call. When the path fails,
        // v is left alone and FindObject's message is passed on.
        return [&console, read](const std::string& path, std::string& v, std::string& error) {
            GameObject* o = console.FindObject(path, error);
            if (o) v = read(*o);
            return o != nullptr;
        };
    };
    // Gives 1 or 0, not true or false, so a script writes "expect active:/Door == 1"; compared
    // with "true" it would be a text comparison and never hold.
    console.AddExpression("active", "active:PATH, 1 when active in the hierarchy, else 0",
                          object([](GameObject& o) { return std::to_string(o.activeInHierarchy() ? 1 : 0); }));
    console.AddExpression("pos", "pos:PATH, the world position \"x y z\"",
                          object([](GameObject& o) { return FormatVec3(o.transform().position()); }));
    console.AddExpression("rot", "rot:PATH, the world rotation as a scene file gives it: \"x y z\" degrees of pitch, yaw and roll",
                          object([](GameObject& o) {
                              const Vec3 e = ToEulerDegrees(o.transform().rotation());
                              // Rounding each angle lets a script compare with ==: a pitch read
                              // back as 89.99999 becomes 90.
                              return FormatVec3(Vec3(Tidy(e.x), Tidy(e.y), Tidy(e.z)));
                          }));
    // Never fails: a name that no live object has should be checked as a count, as in "expect
    // count:Coin == 0", not as an error.
    console.AddExpression("count", "count:NAME, live objects of that name (template copies NAME#n included)",
                          [&console](const std::string& name, std::string& v, std::string&) {
                              v = std::to_string(console.world().CountNamed(name));
                              return true;
                          });
}

// These go to Log's static functions and need nothing from the console. The command log and the
// prefix log: do not clash, since commands and expressions are kept in separate maps. Clear before
// the action under test, or earlier matching lines are counted too.
void AddLogCommands(Console& console) {
    console.AddCommand("log clear", "forgets the log lines so far (for log: expressions)", [](const Args&, std::string&) {
        Log::Clear();
        return true;
    });
    console.AddExpression("log", "log:TEXT, log lines containing TEXT since start or log clear",
                          [](const std::string& text, std::string& v, std::string&) {
                              v = std::to_string(Log::CountContaining(text));
                              return true;
                          });
}

}  // namespace

// Most of the stored lambdas hold a reference to the console, and load and set also hold one to
// its World, so both must stay alive for as long as lines are executed.
void RegisterScriptCommands(Console& console) {
    AddFrameCommands(console);
    AddValueCommands(console);
    AddObjectCommands(console);
    AddLogCommands(console);
}

}  // namespace hm
