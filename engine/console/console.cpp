/*
 * Turns lines of text into actions on a running world. Execute splits a line into words, finds the
 * command by the first one, checks the rest against its usage forms and runs it; RunScript feeds
 * it a file line by line. Evaluate and Write give commands access to values: both resolve an
 * expression through FieldAt into a FieldTarget, which is either a typed pointer or a registered
 * property. Lookups that fail return false or null and leave a message in error.
 */
#include "engine/console/console.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/parse.h"
#include "engine/core/registry.h"
#include "engine/core/values.h"
#include "engine/core/world.h"

namespace hm {

// What an expression PATH:Class.field (or static:Class.name) stands for.
struct FieldTarget {
    // Stays null for a static, which is reached through its class and not through a component.
    Component* component = nullptr;
    ValueAt at;
    // When this is set, at is left unfilled, so users of a target must test property first.
    const void* property = nullptr;  // a Console::Property in place of a reflected field
};

namespace {

// Takes the text as numbers only if every part parses: "1 2.5" gives two, while "1 x" and empty
// text give none and set ok to false.
std::vector<double> Numbers(const std::string& s, bool& ok) {
    std::vector<double> out;
    std::istringstream in(s);
    std::string part;
    ok = true;
    while (in >> part) {
        double d;
        if (!ParseDouble(part, d)) {
            ok = false;
            return {};
        }
        out.push_back(d);
    }
    ok = ok && !out.empty();
    return out;
}

// Lower-case words (and digits, dashes) are keywords; the rest name arguments.
bool IsKeyword(const std::string& w) {
    // Capitals, brackets and bars make a word an argument: "close" must be typed as it stands, but
    // N or "fill|fail" stands for a value.
    return !w.empty() && std::all_of(w.begin(), w.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-';
    });
}

// The colon that ends PATH in PATH:Class.field: the last one, but not the one
// of a "template:" prefix. npos when there is none.
size_t PathColon(const std::string& expr) {
    const size_t colon = expr.rfind(':');
    if (colon == std::string::npos) return colon;
    // Index 8 is the colon right after "template". So "template:Shelf" is a plain path, while
    // "template:Shelf:Transform.x" splits at its second colon.
    if (colon == 8 && expr.compare(0, 9, "template:") == 0) return std::string::npos;
    return colon;
}

template <class F> void ForEachLiveObject(GameObject* o, F&& f) {
    // Returning here skips the children as well, so nothing below a destroyed object is visited.
    if (o->destroyed()) return;
    f(o);
    for (GameObject* child : o->children()) ForEachLiveObject(child, f);
}

}  // namespace

Console::Console(World& world, std::function<void()> runFrame) : world_(world), runFrame_(std::move(runFrame)) {
    print = [](const std::string& s) {
        std::fprintf(stdout, "%s\n", s.c_str());
        // Flushed after each line so that output is not held back in a buffer when stdout is a
        // pipe or a file.
        std::fflush(stdout);
    };
}

// ---------------------------------------------------------------- registration

void Console::AddCommand(const std::string& usage, const std::string& help, Command command) {
    // Splits usage at " | " into alternative forms. Each form must repeat the command name, since
    // its first word is taken off, but only the first form's name is used as the key. A command
    // added later under the same name replaces the earlier one.
    CommandEntry entry{usage, help, {}, std::move(command)};
    std::string name;
    size_t start = 0;
    while (start <= usage.size()) {
        size_t bar = usage.find(" | ", start);
        // The last form runs to the end of the text; start then lands beyond the size and ends the
        // loop.
        if (bar == std::string::npos) bar = usage.size();
        std::istringstream in(usage.substr(start, bar - start));
        std::string word, first;
        in >> first;
        name = name.empty() ? first : name;
        std::vector<Word> form;
        while (in >> word) {
            Word w;
            // The length test keeps a bare "[]" from becoming an optional word with no name.
            w.optional = word.size() > 2 && word.front() == '[' && word.back() == ']';
            w.text = w.optional ? word.substr(1, word.size() - 2) : word;
            w.literal = !w.optional && IsKeyword(w.text);
            form.push_back(w);
        }
        entry.forms.push_back(std::move(form));
        start = bar + 3;
    }
    commands_[name] = std::move(entry);
}

void Console::AddExpression(const std::string& prefix, const std::string& help, Expression expression) {
    expressions_[prefix] = {help, std::move(expression)};
}

void Console::AddProperty(const std::string& className, const std::string& name, const std::string& help,
                          PropertyGet get, PropertySet set) {
    // Properties are appended, never replaced, and FindProperty returns the first match, so the
    // earlier of two equal names wins.
    properties_.push_back({className, name, help, std::move(get), std::move(set)});
}

bool Console::Fits(const std::vector<Word>& form, const Args& args) {
    // args[0] is the command name, so args must not be empty; Execute sees to that. Optional words
    // raise only the upper limit: a form "N [M]" takes one or two arguments.
    const size_t given = args.size() - 1;
    size_t required = 0;
    for (const Word& w : form) required += w.optional ? 0 : 1;
    if (given < required || given > form.size()) return false;
    for (size_t i = 0; i < form.size() && i < given; ++i)
        if (form[i].literal && args[i + 1] != form[i].text) return false;
    return true;
}

std::string Console::Help() const {
    std::string s = "commands:\n";
    for (auto& [name, c] : commands_) s += "  " + c.usage + "\n      " + c.help + "\n";
    s += "PATH: /A/B, template:NAME/B, @Class (the one object holding a Class), or an expression\n"
         "      naming an object or component reference\n";
    s += "expressions:\n  PATH:Component.field[.field|[i]]...\n      a field of a component\n";
    s += "  static:Class.name\n      a class's static reference, e.g. static:GameManager.GM\n";
    for (auto& p : properties_)
        s += "  PATH:" + (p.className.empty() ? std::string("Component") : p.className) + "." + p.name + "\n      " +
             p.help + "\n";
    for (auto& [prefix, e] : expressions_) s += "  " + prefix + ":...\n      " + e.help + "\n";
    s += "  timescale, framerate\n      the time scale and the console's frames a second\n";
    return s;
}

// ---------------------------------------------------------------- frames

void Console::RunFrames(int64_t n) {
    // Quitting is tested before each frame, so a quit raised during one frame stops the rest. A
    // count of 0 or less runs nothing.
    for (int64_t i = 0; i < n && !world_.QuitRequested(); ++i) runFrame_();
}

// Rounded to the nearest whole frame: at 60 a second 0.5 s is 30 frames, and 0.005 s is 0.3 of a
// frame and runs none.
void Console::RunSeconds(double seconds) { RunFrames(std::llround(seconds * framesPerSecond_)); }

bool Console::SetFrameRate(int64_t perSecond, std::string& error) {
    if (perSecond != 30 && perSecond != 60) {
        error = "framerate " + std::to_string(perSecond) + " is not one the console runs: use 30 or 60";
        return false;
    }
    framesPerSecond_ = static_cast<int>(perSecond);
    return true;
}

// ---------------------------------------------------------------- words and comparisons

bool Console::Tokenize(const std::string& line, Args& out, std::string& error) {
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        // A # starts a comment only before the first word; further on it is ordinary text.
        if (line[i] == '#' && out.empty()) break;
        std::string tok;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                // Only a quote and a backslash can be escaped; before any other character the
                // backslash is kept as typed.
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
        // Empty quotes still add a word, which is how an empty string is passed. A closing quote
        // ends the word even without a space after it, so "a"b gives two words.
        out.push_back(std::move(tok));
    }
    return true;
}

bool Console::Compare(const std::string& found, const std::string& op, const std::string& expected, bool& holds,
                      std::string& error) {
    // The order matters: the switch below goes by these indices, and the vector check treats 2 and
    // up as the ordering comparisons.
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
    // Compares as numbers only when both sides are numeric throughout and equally long; otherwise
    // as text. So "10" is greater than "9", but less than "9a", where the characters decide.
    if (okA && okB && a.size() == b.size()) {
        // Floats print with 6 significant digits; compare at that precision.
        for (size_t i = 0; i < a.size() && cmp == 0; ++i) {
            // The tolerance grows with the larger value and is at least 0.00001. Around 2000 it is
            // 0.02, so 2000 and 2000.01 count as equal and "<" between them does not hold.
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

// ---------------------------------------------------------------- objects and fields

GameObject* Console::OnlyHolderOf(const std::string& className, std::string& error) const {
    // Checked first so that a misspelt class name is not reported as a class without live
    // components.
    if (!FindClass(className)) {
        error = "@" + className + ": no class is named " + className;
        return nullptr;
    }
    std::vector<GameObject*> holders;
    for (GameObject* root : world_.Roots())
        ForEachLiveObject(root, [&](GameObject* o) {
            // An object is added once per matching component, so a single object holding two of
            // them counts as two and is refused as ambiguous.
            for (auto& c : o->components())
                if (IsOfClass(*c, className)) holders.push_back(o);
        });
    if (holders.size() == 1) return holders[0];
    if (holders.empty()) {
        error = "@" + className + ": no live " + className + " component in the scene";
    } else {
        error = "@" + className + ": " + std::to_string(holders.size()) + " live " + className +
                " components, name one by its path:";
        for (size_t i = 0; i < holders.size() && i < 4; ++i) error.append(" ").append(holders[i]->Path());
        if (holders.size() > 4) error += " ...";
    }
    return nullptr;
}

GameObject* Console::FindObject(const std::string& path, std::string& error) const {
    // Only a bare "@Class" ends here. With a colon, as in "@Shop:Transform.x", the text is an
    // expression: FieldAt cuts it at the last colon and comes back here, through FindComponent,
    // with "@Shop" alone.
    if (!path.empty() && path[0] == '@' && path.find(':') == std::string::npos) return OnlyHolderOf(path.substr(1), error);
    const bool expression = PathColon(path) != std::string::npos;
    if (!expression) {
        GameObject* o = world_.FindPath(path);
        if (!o) error = "no object at " + path;
        return o;
    }
    // A field holding a reference: the object it names.
    FieldTarget t;
    if (!FieldAt(path, t, error)) return nullptr;
    // A property has no reflected type, so it cannot name an object and is refused below.
    const TypeInfo* type = t.property ? nullptr : t.at.type;
    if (!type || t.at.vectorPart >= 0 || (type->kind != TypeKind::ObjectRef && type->kind != TypeKind::ComponentRef)) {
        error = path + " is not a reference to an object";
        return nullptr;
    }
    Object* target = type->getRef(t.at.ptr);
    if (auto* go = dynamic_cast<GameObject*>(target)) return go;
    // A reference to a component stands for the object that carries it. A null reference fails
    // both casts and gets the message below.
    if (auto* c = dynamic_cast<Component*>(target)) return c->gameObject();
    error = "no object at " + path + " (the reference is none)";
    return nullptr;
}

Component* Console::FindComponent(const std::string& path, const std::string& className, std::string& error) const {
    GameObject* o = FindObject(path, error);
    if (!o) return nullptr;
    Component* c = o->GetComponent(className);
    if (!c) error = path + " has no " + className + " component";
    return c;
}

const Console::Property* Console::FindProperty(const Component& c, const std::string& name) const {
    // An empty className matches a component of any class.
    for (const Property& p : properties_)
        if (p.name == name && (p.className.empty() || IsOfClass(c, p.className))) return &p;
    return nullptr;
}

bool Console::StaticAt(const std::string& name, FieldTarget& out, std::string& error) const {
    const size_t dot = name.find('.');
    const std::string className = name.substr(0, dot);
    const ClassInfo* cls = FindClass(className);
    if (!cls || dot == std::string::npos) {
        error = "static:" + name + ": " + (cls ? "name a static: static:" + className + ".NAME"
                                               : "no class is named " + className);
        return false;
    }
    // Whatever follows the static's name goes on to Navigate: in "GameManager.GM.YourCash" the
    // field is "GM" and the remainder is ".YourCash".
    const size_t end = name.find_first_of(".[", dot + 1);
    const std::string field = name.substr(dot + 1, end == std::string::npos ? end : end - dot - 1);
    const StaticInfo* s = cls->FindStatic(field);
    if (!s) {
        error = className + " has no static reference \"" + field + "\"";
        return false;
    }
    out.at.type = s->type;
    out.at.ptr = s->ptr;
    if (end != std::string::npos && !Navigate(out.at, std::string_view(name).substr(end), error)) {
        error = "static:" + name + ": " + error;
        return false;
    }
    return true;
}

bool Console::FieldAt(const std::string& expr, FieldTarget& out, std::string& error) const {
    // Colon 6 is the prefix's own. If a later one exists, as in
    // "static:GameManager.GM:GameManager.YourCash", the code below splits there, and the part
    // before it returns here through FindObject as the path of an object.
    if (expr.rfind("static:", 0) == 0 && PathColon(expr) == 6) return StaticAt(expr.substr(7), out, error);
    const size_t colon = PathColon(expr);
    if (colon == std::string::npos) {
        error = "\"" + expr + "\" is not an expression (PATH:Component.field, or a kind that help lists)";
        return false;
    }
    const std::string path = expr.substr(0, colon);
    const std::string rest = expr.substr(colon + 1);
    const size_t end = rest.find_first_of(".[");
    const std::string className = rest.substr(0, end);
    Component* c = FindComponent(path, className, error);
    if (!c) return false;
    const ClassInfo& cls = c->Class();
    // A class name must be followed by a dot; an index straight after it, as in "Transform[0]", is
    // refused as well.
    if (end == std::string::npos || rest[end] != '.') {
        error = "name a field: " + path + ":" + className + ".FIELD";
        return false;
    }
    size_t fieldEnd = rest.find_first_of(".[", end + 1);
    const std::string fieldName = rest.substr(end + 1, fieldEnd == std::string::npos ? std::string::npos : fieldEnd - end - 1);
    // Set before the field is looked up, because a property's getter and setter need the component
    // too.
    out.component = c;
    const FieldInfo* f = cls.FindField(fieldName);
    // A reflected field takes precedence over a property of the same name. Properties are whole
    // values, so one followed by "." or "[" is an error.
    if (!f) {
        const Property* p = FindProperty(*c, fieldName);
        if (p && fieldEnd == std::string::npos) {
            out.property = p;
            return true;
        }
        error = cls.name + " has no public field \"" + fieldName + "\"";
        return false;
    }
    out.at.type = f->type;
    // The cast turns the Component pointer into the one for its own class, which the field's
    // accessor works from.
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
    if (expr == "framerate") {
        value = std::to_string(framesPerSecond_);
        return true;
    }
    // Uses the first colon, unlike PathColon, which takes the last. A registered prefix is
    // therefore tried before any object path that starts with the same text.
    const size_t colon = expr.find(':');
    if (colon != std::string::npos) {
        auto it = expressions_.find(expr.substr(0, colon));
        if (it != expressions_.end()) return it->second.eval(expr.substr(colon + 1), value, error);
    } else if (auto it = expressions_.find(expr); it != expressions_.end()) {
        return it->second.eval("", value, error);  // a bare word such as hit
    }
    FieldTarget t;
    if (!FieldAt(expr, t, error)) return false;
    if (t.property) value = static_cast<const Property*>(t.property)->get(*t.component);
    else if (t.at.vectorPart >= 0) value = FormatFloat(static_cast<float*>(t.at.ptr)[t.at.vectorPart]);
    else value = FormatValue(*t.at.type, t.at.ptr);
    return true;
}

bool Console::Write(const std::string& expr, const std::string& text, std::string& error) {
    FieldTarget t;
    if (!FieldAt(expr, t, error)) return false;
    // Resolves text that names an object when the field is a reference. The lookup's own message
    // is dropped, and ParseText is left to report the failure.
    const auto lookup = [this](const std::string& p) {
        std::string ignored;
        return FindObject(p, ignored);
    };
    if (t.property) {
        const auto* p = static_cast<const Property*>(t.property);
        if (!p->set) {
            error = expr + " is read-only";
            return false;
        }
        return p->set(*t.component, text, error);
    }
    // A transform's cached world pose must hear of a write in place.
    auto* transform = dynamic_cast<Transform*>(t.component);
    if (t.at.vectorPart >= 0) {
        float v = 0;
        if (!ParseText(TypeOf<float>(), &v, text, lookup, error)) return false;
        // For part of a vector the pointer is to its first float, and vectorPart is the index from
        // there.
        static_cast<float*>(t.at.ptr)[t.at.vectorPart] = v;
        if (transform) transform->LocalChanged();
        return true;
    }
    const bool parsed = ParseText(*t.at.type, t.at.ptr, text, lookup, error);
    if (transform) transform->LocalChanged();  // even a failed parse may have written a part
    if (!parsed) error = expr + ": " + error;
    return parsed;
}

// ---------------------------------------------------------------- lines and scripts

bool Console::Execute(const std::string& line, std::string& error) {
    Args args;
    if (!Tokenize(line, args, error)) return false;
    // Blank lines and comment lines give no words and count as success.
    if (args.empty()) return true;
    auto it = commands_.find(args[0]);
    if (it == commands_.end()) {
        error = "unknown command \"" + args[0] + "\" (help lists them)";
        return false;
    }
    const CommandEntry& c = it->second;
    // One fitting form is enough. Commands run only after this check, so they may index the
    // arguments that all their forms require without testing the count.
    if (std::none_of(c.forms.begin(), c.forms.end(), [&](const std::vector<Word>& f) { return Fits(f, args); })) {
        error = "usage: " + c.usage;
        return false;
    }
    return c.run(args, error);
}

bool Console::QuitRequested() const { return quit_ || world_.QuitRequested(); }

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
        // getline leaves the carriage return of Windows line endings, which would otherwise end up
        // in a closing unquoted word only if it were not whitespace, and would stay in the last
        // word of messages.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string error;
        // Remembered to tell the two kinds of failure apart: a failing command that raised the
        // counter was an expectation, and one that left it unchanged is a fault.
        const int before = console.failedExpectations;
        if (!console.Execute(line, error)) {
            errors(file + ":" + std::to_string(lineNo) + ": " + error);
            failed = true;
            // A failed expect is reported and the script goes on; any other fault stops it.
            if (console.failedExpectations == before) break;
        }
        // Quitting skips the remaining lines, but failures seen so far still decide the result.
        if (console.QuitRequested()) break;
    }
    return failed ? 1 : 0;
}

}  // namespace hm
