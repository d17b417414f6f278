#include "engine/console/console.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/scene/scene.h"
#include "engine/core/values.h"
#include "engine/ui/widgets.h"
#include "engine/core/world.h"

namespace hm {

struct FieldTarget {
    Component* component = nullptr;
    ValueAt at;
    bool enabledFlag = false;  // PATH:Component.enabled: the component's own switch
};

namespace {

constexpr double kFramesPerSecond = 60.0;

bool ParseLong(const std::string& s, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    return end == s.c_str() + s.size();
}

bool ParseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out);
}

std::vector<double> Numbers(const std::string& s, bool& ok) {
    std::vector<double> out;
    std::istringstream in(s);
    std::string part;
    ok = true;
    while (in >> part) {
        double d;
        if (!ParseNumber(part, d)) {
            ok = false;
            return {};
        }
        out.push_back(d);
    }
    ok = ok && !out.empty();
    return out;
}

Component* FindComponentNamed(GameObject* obj, const std::string& name) {
    if (Component* c = obj->GetComponent(name)) return c;
    if (const ClassInfo* cls = FindClass(name))
        for (auto& c : obj->components())
            if (cls->isInstance(c.get())) return c.get();
    return nullptr;
}

}  // namespace

Console::Console(World& world, std::function<void()> runFrame) : world_(world), runFrame_(std::move(runFrame)) {
    print = [](const std::string& s) { std::fprintf(stdout, "%s\n", s.c_str()); std::fflush(stdout); };
    AddBuiltins();
}

void Console::AddCommand(const std::string& name, const std::string& usage, const std::string& help, Command command) {
    commands_[name] = {usage, help, std::move(command)};
}

void Console::AddExpression(const std::string& prefix, const std::string& help, Expression expression) {
    expressions_[prefix] = {help, std::move(expression)};
}

std::string Console::Help() const {
    std::string s = "commands:\n";
    for (auto& [name, c] : commands_) s += "  " + c.usage + "\n      " + c.help + "\n";
    s += "expressions:\n  PATH:Component.field[.field|[i]]...\n      a field of a component\n";
    for (auto& [prefix, e] : expressions_) s += "  " + prefix + ":...\n      " + e.help + "\n";
    return s;
}

void Console::RunFrames(long n) {
    for (long i = 0; i < n && !world_.QuitRequested(); ++i) runFrame_();
}

bool Console::Tokenize(const std::string& line, Args& out, std::string& error) {
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        if (line[i] == '#' && out.empty()) break;
        std::string tok;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    tok += line[i + 1];
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    tok += line[i++];
                }
            }
            if (!closed) {
                error = "a quote is not closed";
                return false;
            }
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) tok += line[i++];
        }
        out.push_back(std::move(tok));
    }
    return true;
}

bool Console::Compare(const std::string& found, const std::string& op, const std::string& expected, bool& holds,
                      std::string& error) {
    static const char* ops[] = {"==", "!=", "<", "<=", ">", ">="};
    int which = -1;
    for (int i = 0; i < 6; ++i)
        if (op == ops[i]) which = i;
    if (which < 0) {
        error = "unknown comparison \"" + op + "\" (use == != < <= > >=)";
        return false;
    }
    bool okA = false, okB = false;
    const auto a = Numbers(found, okA);
    const auto b = Numbers(expected, okB);
    int cmp = 0;
    if (okA && okB && a.size() == b.size()) {
        // Floats print with 6 significant digits; compare at that precision.
        for (size_t i = 0; i < a.size() && cmp == 0; ++i) {
            const double tol = 1e-5 * std::max({1.0, std::fabs(a[i]), std::fabs(b[i])});
            if (std::fabs(a[i] - b[i]) > tol) cmp = a[i] < b[i] ? -1 : 1;
        }
        if (cmp != 0 && a.size() > 1 && which >= 2) {
            error = "vectors compare only with == and !=";
            return false;
        }
    } else {
        cmp = found.compare(expected);
        cmp = cmp < 0 ? -1 : cmp > 0 ? 1 : 0;
    }
    switch (which) {
        case 0: holds = cmp == 0; break;
        case 1: holds = cmp != 0; break;
        case 2: holds = cmp < 0; break;
        case 3: holds = cmp <= 0; break;
        case 4: holds = cmp > 0; break;
        default: holds = cmp >= 0; break;
    }
    return true;
}

bool Console::FieldAt(const std::string& expr, FieldTarget& out, std::string& error) {
    const size_t colon = expr.find(':');
    if (colon == std::string::npos) {
        error = "\"" + expr + "\" is not an expression (PATH:Component.field, or one of: pref: active: text: pos: count: log: timescale)";
        return false;
    }
    const std::string path = expr.substr(0, colon);
    GameObject* obj = world_.FindPath(path);
    if (!obj) {
        error = "no object at " + path;
        return false;
    }
    const std::string rest = expr.substr(colon + 1);
    const size_t end = rest.find_first_of(".[");
    const std::string className = rest.substr(0, end);
    Component* c = FindComponentNamed(obj, className);
    if (!c) {
        error = path + " has no " + className + " component";
        return false;
    }
    const ClassInfo& cls = c->Class();
    if (end == std::string::npos || rest[end] != '.') {
        error = "name a field: " + path + ":" + className + ".FIELD";
        return false;
    }
    size_t fieldEnd = rest.find_first_of(".[", end + 1);
    const std::string fieldName = rest.substr(end + 1, fieldEnd == std::string::npos ? std::string::npos : fieldEnd - end - 1);
    const FieldInfo* f = cls.FindField(fieldName);
    if (!f && fieldName == "enabled" && fieldEnd == std::string::npos) {
        out.component = c;
        out.enabledFlag = true;
        return true;
    }
    if (!f) {
        error = cls.name + " has no public field \"" + fieldName + "\"";
        return false;
    }
    out.component = c;
    out.at.type = f->type;
    out.at.ptr = f->access(cls.cast(c));
    if (fieldEnd != std::string::npos && !Navigate(out.at, std::string_view(rest).substr(fieldEnd), error)) {
        error = expr + ": " + error;
        return false;
    }
    return true;
}

bool Console::Evaluate(const std::string& expr, std::string& value, std::string& error) {
    if (expr == "timescale") {
        value = FormatFloat(world_.time().timeScale);
        return true;
    }
    const size_t colon = expr.find(':');
    if (colon != std::string::npos) {
        auto it = expressions_.find(expr.substr(0, colon));
        if (it != expressions_.end()) return it->second.eval(expr.substr(colon + 1), value, error);
    } else if (auto it = expressions_.find(expr); it != expressions_.end()) {
        return it->second.eval("", value, error);  // a bare word such as hit
    }
    FieldTarget t;
    if (!FieldAt(expr, t, error)) return false;
    if (t.enabledFlag) value = t.component->Enabled() ? "true" : "false";
    else if (t.at.vectorPart >= 0) value = FormatFloat(static_cast<float*>(t.at.ptr)[t.at.vectorPart]);
    else value = FormatValue(*t.at.type, t.at.ptr);
    return true;
}

bool Console::Execute(const std::string& line, std::string& error) {
    Args args;
    if (!Tokenize(line, args, error)) return false;
    if (args.empty()) return true;
    auto it = commands_.find(args[0]);
    if (it == commands_.end()) {
        error = "unknown command \"" + args[0] + "\" (help lists them)";
        return false;
    }
    return it->second.run(args, error);
}

void Console::AddBuiltins() {
    auto arity = [](const Args& a, size_t lo, size_t hi, const std::string& usage, std::string& error) {
        if (a.size() < lo || a.size() > hi) {
            error = "usage: " + usage;
            return false;
        }
        return true;
    };
    auto lookup = [this](const std::string& p) { return world_.FindPath(p); };

    AddCommand("help", "help", "lists the commands and expressions", [this](const Args&, std::string&) {
        print(Help());
        return true;
    });
    AddCommand("load", "load SCENE", "loads a scene by name and runs frames until it has started",
               [this, arity](const Args& a, std::string& error) {
                   if (!arity(a, 2, 2, "load SCENE", error)) return false;
                   std::string why;
                   if (!world_.sceneLibrary() || world_.sceneLibrary()->Locate(a[1], why).empty()) {
                       error = why.empty() ? "no scene folders are set" : why;
                       return false;
                   }
                   world_.LoadScene(a[1]);
                   RunFrames(1);  // the load happens at the end of this frame
                   if (world_.SceneName() != a[1] || !world_.LastLoadError().empty()) {
                       error = world_.LastLoadError().empty() ? "scene " + a[1] + " did not load" : world_.LastLoadError();
                       return false;
                   }
                   RunFrames(1);  // its Start calls
                   return true;
               });
    AddCommand("frames", "frames N", "runs N frames", [this, arity](const Args& a, std::string& error) {
        long n = 0;
        if (!arity(a, 2, 2, "frames N", error)) return false;
        if (!ParseLong(a[1], n) || n < 0) {
            error = "\"" + a[1] + "\" is not a count of frames";
            return false;
        }
        RunFrames(n);
        return true;
    });
    AddCommand("wait", "wait SECONDS", "runs frames for SECONDS of real time (60 a second), whatever the time scale",
               [this, arity](const Args& a, std::string& error) {
                   double s = 0;
                   if (!arity(a, 2, 2, "wait SECONDS", error)) return false;
                   if (!ParseNumber(a[1], s) || s < 0) {
                       error = "\"" + a[1] + "\" is not a number of seconds";
                       return false;
                   }
                   RunFrames(std::lround(s * kFramesPerSecond));
                   return true;
               });
    AddCommand("press", "press PATH", "presses the button at PATH (it must be shown and interactable)",
               [this, arity](const Args& a, std::string& error) {
                   if (!arity(a, 2, 2, "press PATH", error)) return false;
                   GameObject* o = world_.FindPath(a[1]);
                   Button* b = o ? o->GetComponent<Button>() : nullptr;
                   if (!b) {
                       error = o ? a[1] + " is not a button" : "no object at " + a[1];
                       return false;
                   }
                   std::string why;
                   if (!b->Press(&why)) {
                       error = "cannot press " + a[1] + ": " + why;
                       return false;
                   }
                   return true;
               });
    AddCommand("call", "call PATH COMPONENT.OPERATION [INT]", "runs a public operation",
               [this, arity](const Args& a, std::string& error) {
                   if (!arity(a, 3, 4, "call PATH COMPONENT.OPERATION [INT]", error)) return false;
                   GameObject* o = world_.FindPath(a[1]);
                   if (!o) {
                       error = "no object at " + a[1];
                       return false;
                   }
                   const size_t dot = a[2].find('.');
                   if (dot == std::string::npos) {
                       error = "\"" + a[2] + "\" is not COMPONENT.OPERATION";
                       return false;
                   }
                   Component* c = FindComponentNamed(o, a[2].substr(0, dot));
                   if (!c) {
                       error = a[1] + " has no " + a[2].substr(0, dot) + " component";
                       return false;
                   }
                   const OpInfo* op = c->Class().FindOp(a[2].substr(dot + 1));
                   if (!op) {
                       error = c->Class().name + " has no public operation \"" + a[2].substr(dot + 1) + "\"";
                       return false;
                   }
                   long arg = 0;
                   if (a.size() == 4 && (!ParseLong(a[3], arg) || arg < INT32_MIN || arg > INT32_MAX)) {
                       error = "\"" + a[3] + "\" is not an integer";
                       return false;
                   }
                   if (op->takesInt != (a.size() == 4)) {
                       error = op->name + (op->takesInt ? " takes an integer" : " takes no argument");
                       return false;
                   }
                   op->call(c->Class().cast(c), static_cast<int>(arg));
                   return true;
               });
    AddCommand("type", "type PATH TEXT", "sets the text of the input field at PATH",
               [this, arity](const Args& a, std::string& error) {
                   if (!arity(a, 3, 3, "type PATH TEXT", error)) return false;
                   GameObject* o = world_.FindPath(a[1]);
                   InputField* f = o ? o->GetComponent<InputField>() : nullptr;
                   if (!f) {
                       error = o ? a[1] + " is not an input field" : "no object at " + a[1];
                       return false;
                   }
                   if (!f->IsActiveAndEnabled() || !f->interactable) {
                       error = "cannot type into " + a[1] + ": it is not shown or not interactable";
                       return false;
                   }
                   f->SetText(a[2]);
                   return true;
               });
    AddCommand("set", "set EXPR VALUE", "writes a field (or timescale)",
               [this, arity, lookup](const Args& a, std::string& error) {
                   if (!arity(a, 3, 3, "set EXPR VALUE", error)) return false;
                   if (a[1] == "timescale") {
                       double s = 0;
                       if (!ParseNumber(a[2], s) || s < 0) {
                           error = "\"" + a[2] + "\" is not a time scale";
                           return false;
                       }
                       world_.time().timeScale = static_cast<float>(s);
                       return true;
                   }
                   FieldTarget t;
                   if (!FieldAt(a[1], t, error)) return false;
                   if (t.enabledFlag) {
                       bool on = false;
                       if (!ParseText(TypeOf<bool>(), &on, a[2], lookup, error)) return false;
                       t.component->SetEnabled(on);
                   } else if (t.at.vectorPart >= 0) {
                       float v = 0;
                       if (!ParseText(TypeOf<float>(), &v, a[2], lookup, error)) return false;
                       static_cast<float*>(t.at.ptr)[t.at.vectorPart] = v;
                   } else if (!ParseText(*t.at.type, t.at.ptr, a[2], lookup, error)) {
                       error = a[1] + ": " + error;
                       return false;
                   }
                   return true;
               });
    AddCommand("get", "get EXPR", "prints a value on standard output", [this, arity](const Args& a, std::string& error) {
        if (!arity(a, 2, 2, "get EXPR", error)) return false;
        std::string v;
        if (!Evaluate(a[1], v, error)) return false;
        print(v);
        return true;
    });
    AddCommand("expect", "expect EXPR OP VALUE", "checks a value; OP is one of == != < <= > >=",
               [this, arity](const Args& a, std::string& error) {
                   if (!arity(a, 4, 4, "expect EXPR OP VALUE", error)) return false;
                   std::string v;
                   if (!Evaluate(a[1], v, error)) return false;
                   bool holds = false;
                   if (!Compare(v, a[2], a[3], holds, error)) return false;
                   if (!holds) {
                       error = "expected " + a[1] + " " + a[2] + " " + a[3] + ", found " + v;
                       ++failedExpectations;
                       return false;
                   }
                   return true;
               });
    // The game's saved keys and the player's settings take the same commands.
    const auto storeCommand = [](Prefs& store, const std::string& name) {
        return [&store, name](const Args& a, std::string& error) {
            if (a.size() == 2 && a[1] == "delete-all") {
                store.DeleteAll();
                return true;
            }
            if (a.size() != 5 || a[1] != "set") {
                error = "usage: " + name + " set KEY int|float|string VALUE | " + name + " delete-all";
                return false;
            }
            if (a[3] == "int") {
                long v = 0;
                if (!ParseLong(a[4], v) || v < INT32_MIN || v > INT32_MAX) {
                    error = "\"" + a[4] + "\" is not a 32-bit integer";
                    return false;
                }
                store.SetInt(a[2], static_cast<int32_t>(v));
            } else if (a[3] == "float") {
                double v = 0;
                if (!ParseNumber(a[4], v)) {
                    error = "\"" + a[4] + "\" is not a number";
                    return false;
                }
                store.SetFloat(a[2], static_cast<float>(v));
            } else if (a[3] == "string") {
                store.SetString(a[2], a[4]);
            } else {
                error = "the type is int, float or string, not \"" + a[3] + "\"";
                return false;
            }
            return true;
        };
    };
    AddCommand("pref", "pref set KEY int|float|string VALUE | pref delete-all", "writes or wipes saved keys",
               storeCommand(world_.prefs(), "pref"));
    AddCommand("setting", "setting set KEY int|float|string VALUE | setting delete-all",
               "writes or wipes the player's settings (their own store; a new game keeps them)",
               storeCommand(world_.settings(), "setting"));
    AddCommand("log", "log clear", "forgets the log lines so far (for log: expressions)",
               [](const Args& a, std::string& error) {
                   if (a.size() != 2 || a[1] != "clear") {
                       error = "usage: log clear";
                       return false;
                   }
                   Log::Clear();
                   return true;
               });
    AddCommand("quit", "quit", "ends the script (and the game)", [this](const Args&, std::string&) {
        quit_ = true;
        return true;
    });

    const auto storeValue = [](const Prefs& store) {
        return [&store](const std::string& key, std::string& v, std::string&) {
            const PrefValue* p = store.Find(key);
            if (!p) v = "none";
            else if (p->type == PrefValue::Type::Int) v = std::to_string(p->i);
            else if (p->type == PrefValue::Type::Float) v = FormatFloat(p->f);
            else v = p->s;
            return true;
        };
    };
    AddExpression("pref", "pref:KEY, the saved value or none", storeValue(world_.prefs()));
    AddExpression("setting", "setting:KEY, the player's setting or none", storeValue(world_.settings()));
    AddExpression("notice", "notice, the line shown to the player now, or none",
                  [this](const std::string&, std::string& v, std::string&) {
                      const bool shown = !world_.Notice().empty() && world_.NoticeAge() < World::kNoticeSeconds;
                      v = shown ? world_.Notice() : "none";
                      return true;
                  });
    AddExpression("active", "active:PATH, 1 when active in the hierarchy, else 0",
                  [this](const std::string& path, std::string& v, std::string& error) {
                      GameObject* o = world_.FindPath(path);
                      if (!o) {
                          error = "no object at " + path;
                          return false;
                      }
                      v = std::to_string(o->activeInHierarchy() ? 1 : 0);
                      return true;
                  });
    AddExpression("text", "text:PATH, a label's or input field's text",
                  [this](const std::string& path, std::string& v, std::string& error) {
                      GameObject* o = world_.FindPath(path);
                      if (!o) {
                          error = "no object at " + path;
                          return false;
                      }
                      if (auto* t = o->GetComponent<Text>()) v = t->text;
                      else if (auto* f = o->GetComponent<InputField>()) v = f->text;
                      else {
                          error = path + " has no Text or InputField";
                          return false;
                      }
                      return true;
                  });
    AddExpression("pos", "pos:PATH, the world position \"x y z\"",
                  [this](const std::string& path, std::string& v, std::string& error) {
                      GameObject* o = world_.FindPath(path);
                      if (!o) {
                          error = "no object at " + path;
                          return false;
                      }
                      const Vec3 p = o->transform().position();
                      v = FormatFloat(p.x) + " " + FormatFloat(p.y) + " " + FormatFloat(p.z);
                      return true;
                  });
    AddExpression("count", "count:NAME, live objects of that name (template copies NAME#n included)",
                  [this](const std::string& name, std::string& v, std::string&) {
                      v = std::to_string(world_.CountNamed(name));
                      return true;
                  });
    AddExpression("log", "log:TEXT, log lines containing TEXT since start or log clear",
                  [](const std::string& text, std::string& v, std::string&) {
                      v = std::to_string(Log::CountContaining(text));
                      return true;
                  });
}

int RunScript(Console& console, const std::string& file, std::function<void(const std::string&)> errors) {
    std::ifstream in(file);
    if (!in) {
        errors(file + ": cannot be read");
        return 1;
    }
    std::string line;
    int lineNo = 0;
    bool failed = false;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string error;
        const int before = console.failedExpectations;
        if (!console.Execute(line, error)) {
            errors(file + ":" + std::to_string(lineNo) + ": " + error);
            failed = true;
            // A failed expect is reported and the script goes on; any other fault stops it.
            if (console.failedExpectations == before) break;
        }
        if (console.QuitRequested()) break;
    }
    return failed ? 1 : 0;
}

}  // namespace hm

namespace hm {
bool Console::QuitRequested() const { return quit_ || world_.QuitRequested(); }
}  // namespace hm
