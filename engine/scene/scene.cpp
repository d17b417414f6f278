/*
 * Turns a scene's JSON file into detached objects, or into one error message that says which file
 * and which place in it is at fault. SceneLibrary finds the file in its folders, parses it and
 * puts template files in place of their names. SceneBuilder then makes two passes over the
 * document: the first creates every object and component, the second fills the fields, so a
 * reference may point to an object written later. The parsed document must stay unchanged between
 * the passes, because the second reads it through pointers kept by the first. A failed build
 * leaves the output empty.
 */
#include "engine/scene/scene.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/registry.h"
#include "engine/core/values.h"
#include "engine/core/world.h"

namespace hm {

using nlohmann::json;

namespace {
// How deeply objects may nest through "children": far more than any shop
// needs, few enough that building and reporting never run out of stack.
constexpr size_t kMaxObjectDepth = 64;
// How deeply a component field's value may nest in arrays and objects.
constexpr size_t kMaxValueDepth = 32;
// Longest message text taken from the JSON library (its excerpt of the input).
constexpr size_t kMaxReasonChars = 300;

std::string Bounded(std::string text) {
    if (text.size() > kMaxReasonChars) text = text.substr(0, kMaxReasonChars) + "...";
    return text;
}

// A key or name from the file, quoted and cut short for a message.
std::string Quoted(const std::string& text) { return JsonExcerpt(json(text), 60); }
}  // namespace

// New folders go to the front and the search takes the first match, so a folder added later
// overrides scenes and templates of the same name in earlier ones.
void SceneLibrary::AddFolder(const std::string& folder) { folders_.insert(folders_.begin(), folder); }

namespace {

// A scene or template name is a file name: it can never reach outside its folders.
bool IsFileName(const std::string& name) {
    // Both kinds of slash are refused on every platform. A zero byte is refused because file calls
    // would end the path there. Dots inside a name are fine; only "." and ".." themselves are not.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != ".." && name.find('\0') == std::string::npos;
}

// The message already names the file, so callers pass it on as it is.
bool ReadJsonFile(const std::string& file, json& doc, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot be read";
        return false;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    try {
        doc = json::parse(buf.str());
    } catch (const json::exception& e) {
        // nlohmann reports the byte and line of a syntax fault in what(), and
        // a number past the range of a double (1e999) as out of range.
        error = file + ": not valid JSON: " + Bounded(e.what());
        return false;
    }
    return true;
}

}  // namespace

// Returns the path of the first regular file that matches, or an empty string with error set. The
// word in what serves only the messages.
std::string SceneLibrary::Find(const std::string& sub, const std::string& name, const char* what,
                               std::string& error) const {
    if (!IsFileName(name)) {
        error = "\"" + name + "\" is not a " + what + " name";
        return {};
    }
    // Sub "templates" and name "shelf" give "templates/shelf.json"; an empty sub looks in the
    // folder itself.
    const std::string leaf = sub.empty() ? name + ".json" : sub + "/" + name + ".json";
    for (const auto& folder : folders_) {
        const std::filesystem::path p = std::filesystem::path(folder) / leaf;
        std::error_code ec;
        // The error code overload does not throw: a folder that is absent or cannot be read counts
        // as no match and the search goes on.
        if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
    std::string list;
    for (const auto& f : folders_) list += (list.empty() ? "" : ", ") + f;
    error = std::string("no ") + what + " \"" + name + "\" (looked for " + leaf + " in " +
            (list.empty() ? "no folders" : list) + ")";
    return {};
}

std::string SceneLibrary::Locate(const std::string& name, std::string& error) const {
    return Find("", name, "scene", error);
}

// doc and templateFiles live here until BuildScene returns, as the builder keeps pointers into
// both.
bool SceneLibrary::Build(World& world, const std::string& name, LoadedScene& out, std::string& error) const {
    json doc;
    std::string file;
    std::map<std::string, std::string> templateFiles;
    if (!Parse(name, doc, file, templateFiles, error)) return false;
    return BuildScene(world, doc, file, out, error, &templateFiles);
}

// On success doc holds whole template objects where the file had names, and templateFiles tells
// which file each came from. On failure the outputs may be half filled.
bool SceneLibrary::Parse(const std::string& name, json& doc, std::string& file,
                         std::map<std::string, std::string>& templateFiles, std::string& error) const {
    templateFiles.clear();
    file = Locate(name, error);
    if (file.empty()) return false;
    if (!ReadJsonFile(file, doc, error)) return false;
    // "templates" may name files in templates/ beside the scenes: each holds
    // one template object, so a shelf or a box is written once for any scene.
    if (doc.is_object() && doc.contains("templates") && doc["templates"].is_array()) {
        // A reference into doc, so the entries are replaced in place and keep their index for
        // later messages.
        json& list = doc["templates"];
        for (size_t i = 0; i < list.size(); ++i) {
            // Templates written out in the scene stay as they are. Entries of a wrong kind are
            // left too, for the builder to report.
            if (!list[i].is_string()) continue;
            const std::string tname = list[i].get<std::string>();
            std::string why;
            const std::string tfile = Find("templates", tname, "template", why);
            if (tfile.empty()) {
                error = file + ": templates[" + std::to_string(i) + "]: " + why;
                return false;
            }
            json t;
            if (!ReadJsonFile(tfile, t, error)) return false;
            if (!t.is_object()) {
                error = tfile + ": a template file holds one JSON object";
                return false;
            }
            // The name may be left out and is then taken from the file. If given it must match,
            // because paths and the key below are made from it.
            if (!t.contains("name")) t["name"] = tname;
            if (!t["name"].is_string() || t["name"].get<std::string>() != tname) {
                error = tfile + ": the template's \"name\" must be \"" + tname + "\", as its file is named";
                return false;
            }
            // The key has the form the builder gives a template's path, which is how FileOf finds
            // the file again.
            templateFiles["template:" + tname] = tfile;
            list[i] = std::move(t);
        }
    }
    return true;
}

struct SceneBuilder {
    World& world;
    const std::string& file;
    LoadedScene& out;
    std::string& error;
    const std::map<std::string, std::string>* templateFiles;  // "template:NAME" -> its own file
    // Holds what references are resolved against, such as "/Shop/Shelf" or "template:box/Lid". The
    // pointers do not own; the objects belong to the lists in out.
    std::map<std::string, GameObject*> paths;
    struct Pending {
        Component* component;
        // Points into the parsed document, which must neither change nor go away before BindFields
        // has run.
        const json* fields;
        std::string where;
    };
    std::vector<Pending> pending;

    // The file a path was written in: a template kept in its own file, else the scene.
    const std::string& FileOf(const std::string& where) const {
        if (templateFiles && where.rfind("template:", 0) == 0) {
            // 9 is the length of "template:", so the search starts at the name and skips the
            // prefix's own colon. "template:shelf/board:BoxCollider" is cut to "template:shelf";
            // with no separator the whole text is the key.
            const size_t end = where.find_first_of("/.:", 9);
            auto it = templateFiles->find(where.substr(0, end));
            if (it != templateFiles->end()) return it->second;
        }
        return file;
    }

    // Always returns false, so a caller can report and give up in one return statement.
    bool Fail(const std::string& where, const std::string& what) {
        error = FileOf(where) + ": " + where + ": " + what;
        return false;
    }

    // The finite check comes after narrowing to float, so 1e39, which a double can hold, is
    // refused. On failure v may be partly written, and callers then drop the scene.
    static bool ReadVec3(const json& j, Vec3& v) {
        if (!j.is_array() || j.size() != 3) return false;
        for (int i = 0; i < 3; ++i) {
            if (!j[i].is_number() || !std::isfinite(j[i].get<float>())) return false;
            v[i] = j[i].get<float>();
        }
        return true;
    }

    // Creates one object, then its children by calling itself. Component fields are only queued
    // here, since the objects they refer to may not exist yet. The object joins the output list
    // before its contents are checked, so after a failure the whole list has to be dropped.
    bool Object(const json& j, GameObject* parent, const std::string& parentPath, bool isTemplate,
                std::vector<std::unique_ptr<GameObject>>& into, size_t index, size_t depth) {
        // Until the name is known, a place is told by index: "objects[2]", or "/Shop/children[0]"
        // below a parent.
        const std::string at = parentPath.empty() ? (isTemplate ? "templates" : "objects") + std::string("[") +
                                                        std::to_string(index) + "]"
                                                  : parentPath + "/children[" + std::to_string(index) + "]";
        if (!j.is_object()) return Fail(at, "an object must be a JSON object");
        if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
            return Fail(at, "every object needs a non-empty \"name\" string");
        const std::string name = j["name"].get<std::string>();
        // '/' joins the names in a path and ':' sets off the template prefix and the component
        // type, so a name holding either would make paths ambiguous.
        if (name.find('/') != std::string::npos || name.find(':') != std::string::npos)
            return Fail(at, "object name " + Quoted(name) + " may not contain '/' or ':'");
        const std::string path = parent ? parentPath + "/" + name : (isTemplate ? "template:" + name : "/" + name);
        static const std::set<std::string> known = {"name", "tag", "active", "position", "rotation",
                                                    "scale", "components", "children"};
        // Unknown keys are an error, so that a misspelt "postion" is reported and not silently
        // ignored.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!known.count(it.key())) return Fail(path, "unknown key " + Quoted(it.key()));

        auto obj = world.NewDetached(name);
        GameObject* o = obj.get();
        // Children go into the same flat list as their parents. The list owns them all, while
        // parent_ and children_ are plain pointers. Moving the owner does not move the object, so
        // o stays valid.
        into.push_back(std::move(obj));
        // With two objects of the same path the first keeps it. The later one is still built, but
        // references by path do not reach it.
        if (!paths.count(path)) paths[path] = o;
        if (parent) {
            o->parent_ = parent;
            parent->children_.push_back(o);
        }
        if (j.contains("tag")) {
            if (!j["tag"].is_string()) return Fail(path + ".tag", "expected a string");
            o->tag = j["tag"].get<std::string>();
        }
        if (j.contains("active")) {
            if (!j["active"].is_boolean()) return Fail(path + ".active", "expected true or false");
            o->activeSelf_ = j["active"].get<bool>();
        }
        Transform& t = o->transform();
        Vec3 v;
        if (j.contains("position")) {
            if (!ReadVec3(j["position"], v)) return Fail(path + ".position", "expected an array of 3 numbers");
            t.SetLocalPosition(v);
        }
        if (j.contains("rotation")) {
            if (!ReadVec3(j["rotation"], v)) return Fail(path + ".rotation", "expected 3 angles in degrees");
            t.SetLocalRotation(EulerDegrees(v));
        }
        if (j.contains("scale")) {
            if (!ReadVec3(j["scale"], v)) return Fail(path + ".scale", "expected an array of 3 numbers");
            t.SetLocalScale(v);
        }

        if (j.contains("components")) {
            const json& comps = j["components"];
            if (!comps.is_array()) return Fail(path + ".components", "expected an array");
            for (size_t i = 0; i < comps.size(); ++i) {
                const json& c = comps[i];
                const std::string where = path + ".components[" + std::to_string(i) + "]";
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    return Fail(where, "a component needs a \"type\" string");
                const std::string type = c["type"].get<std::string>();
                const ClassInfo* cls = FindClass(type);
                if (!cls || !cls->create) return Fail(where, "unknown component " + Quoted(type));
                // An object comes with its Transform, so naming one here sets the existing one and
                // does not add a second.
                Component* comp = type == "Transform" ? &o->transform() : o->AddComponent(*cls);
                pending.push_back({comp, &c, path + ":" + type});
            }
        }
        if (j.contains("children")) {
            const json& kids = j["children"];
            if (!kids.is_array()) return Fail(path + ".children", "expected an array");
            // Top objects have depth 0, so the deepest allowed is 63, which makes 64 levels. An
            // empty list on the last level passes.
            if (!kids.empty() && depth + 1 >= kMaxObjectDepth)
                return Fail(path + ".children", "objects nest more than " + std::to_string(kMaxObjectDepth) +
                                                    " deep (children within children)");
            for (size_t i = 0; i < kids.size(); ++i)
                if (!Object(kids[i], o, path, isTemplate, into, i, depth + 1)) return false;
        }
        return true;
    }

    // The second pass, run once all objects and components exist. It fills the fields, checks
    // array lengths for each component, and only then lets the components validate themselves.
    bool BindFields() {
        // Gives null for an unknown path and leaves it to ReadJson to deal with that.
        RefLookup lookup = [this](const std::string& p) -> GameObject* {
            auto it = paths.find(p);
            return it == paths.end() ? nullptr : it->second;
        };
        for (auto& p : pending) {
            const ClassInfo& cls = p.component->Class();
            // The field table reads and writes through an untyped pointer, so the component is
            // first cast to its own class.
            void* self = cls.cast(p.component);
            std::set<std::string> given;
            for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
                if (it.key() == "type") continue;
                // Handled apart from the class's fields because it is written to the component's
                // own enabled_ flag.
                if (it.key() == "enabled") {
                    if (!it.value().is_boolean()) return Fail(p.where + ".enabled", "expected true or false");
                    p.component->enabled_ = it.value().get<bool>();
                    continue;
                }
                const FieldInfo* f = cls.FindField(it.key());
                if (!f) return Fail(p.where, "unknown field " + Quoted(it.key()) + " of " + cls.name);
                // Checked before the value is read, so ReadJson is not handed a value of unlimited
                // depth.
                if (JsonDepth(it.value(), kMaxValueDepth) > kMaxValueDepth)
                    return Fail(p.where + "." + f->name, "the value nests more than " + std::to_string(kMaxValueDepth) +
                                                             " arrays or objects deep");
                std::string why;
                // The full place is passed in for the message, so on failure only the file name is
                // put in front and Fail is not used.
                if (!ReadJson(*f->type, f->access(self), it.value(), lookup, p.where + "." + f->name, f->minLength,
                              why)) {
                    error = FileOf(p.where) + ": " + why;
                    return false;
                }
                given.insert(f->name);
            }
            if (auto* t = dynamic_cast<Transform*>(p.component)) t->LocalChanged();  // written in place
            // Arrays a scene must fill: what the file gave, or the class's default.
            for (const auto& f : cls.fields) {
                if (f.minLength == 0) continue;
                const size_t n = f.type->size(f.access(self));
                // For a minimum of 2, a file that gave one entry reads "the array has 1 entries",
                // while a field left out reads "missing: it has 0 entries" if its default is
                // empty.
                if (n < f.minLength)
                    return Fail(p.where + "." + f.name, (given.count(f.name) ? "the array has " : "missing: it has ") +
                                                            std::to_string(n) + " entries, at least " +
                                                            std::to_string(f.minLength) + " are needed");
            }
        }
        // Once every field of every component is set, each checks its own.
        for (auto& p : pending) {
            // A separate loop, so a component that looks at another through a reference sees it
            // fully set, whatever their order in the file.
            std::string why;
            if (!p.component->Validate(why)) return Fail(p.where, why);
        }
        return true;
    }
};

namespace {
bool BuildSceneUnguarded(World& world, const json& doc, const std::string& file, LoadedScene& out,
                         std::string& error, const std::map<std::string, std::string>* templateFiles) {
    // Whatever the caller had in out is dropped first, even if the build then fails.
    out = LoadedScene{};
    SceneBuilder b{world, file, out, error, templateFiles, {}, {}};
    auto fail = [&] {
        // Nothing built is kept: it was never live, so no lifecycle runs.
        out = LoadedScene{};
        return false;
    };
    if (!doc.is_object()) {
        error = file + ": the scene must be a JSON object with \"objects\" and \"templates\"";
        return fail();
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects" && it.key() != "templates") {
            error = file + ": unknown key " + Quoted(it.key()) + " (a scene has \"objects\" and \"templates\")";
            return fail();
        }
    // Either section may be absent, so an empty JSON object builds an empty scene. Objects are
    // created before templates, yet they can refer to them, because fields are bound after both.
    for (const char* section : {"objects", "templates"}) {
        if (!doc.contains(section)) continue;
        const json& list = doc[section];
        if (!list.is_array()) {
            error = file + ": \"" + section + "\" must be an array";
            return fail();
        }
        const bool isTemplate = std::string(section) == "templates";
        for (size_t i = 0; i < list.size(); ++i)
            if (!b.Object(list[i], nullptr, "", isTemplate, isTemplate ? out.templates : out.objects, i, 0))
                return fail();
    }
    if (!b.BindFields()) return fail();
    return true;
}
}  // namespace

bool BuildScene(World& world, const json& doc, const std::string& file, LoadedScene& out, std::string& error,
                const std::map<std::string, std::string>* templateFiles) {
    // A JSON exception skips the fail helper inside, so the half-built objects are dropped here as
    // well and the caller gets the same empty result.
    try {
        return BuildSceneUnguarded(world, doc, file, out, error, templateFiles);
    } catch (const json::exception& e) {
        // Every read checks the value's kind first; this is the last guard,
        // so no fault in a file can end the game.
        out = LoadedScene{};
        error = file + ": " + Bounded(e.what());
        return false;
    }
}

}  // namespace hm
