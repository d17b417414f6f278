// Scene files made to break the loader: deep nesting, huge values, numbers
// out of range. Each is a clean error that names the file, the object path
// and the field, in a message of bounded length; none crashes or half-loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/game_classes.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/scene/engine_classes.h"
#include "engine/core/world.h"
#include "engine/scene/scene.h"

namespace hm {
namespace {

// Reserves the whole result first, so the cases that repeat a piece 100000 times append without
// reallocating. A count of zero gives an empty string.
std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// One object /Root with a Canvas whose field is given as JSON text.
std::string CanvasField(const std::string& field, const std::string& value) {
    // The first raw literal ends just after the quote that opens the field name, and the next
    // literal closes that quote. The value is pasted as it stands, so a case can pass bare text
    // such as 1e999, and a string value must bring its own quotes.
    return R"({"objects": [{"name": "Root", "components": [{"type": "Canvas", ")" + field + "\": " + value + "}]}]}";
}

// Makes a single chain: depth objects named A, one inside the other, around one Leaf, so depth + 1
// objects in all. A depth of 2 gives A, A, Leaf. The opening and closing pieces must repeat
// equally often, or the text fails as bad JSON before its nesting is judged.
std::string DeepChildren(size_t depth) {
    return R"({"objects": [)" + Repeat(R"({"name": "A", "children": [)", depth) + R"({"name": "Leaf"})" +
           Repeat("]}", depth) + "]}";
}

struct HostileCase {
    const char* name;
    // A function rather than a string, so each large text exists just while its case runs.
    std::function<std::string()> text;
    std::vector<std::string> says;  // each in the message after "FILE: "
};

// Some cases sit on either side of a limit to show which check answers. An array 20 deep passes
// the nesting limit of 32 and gets the type error. 1e39 fits a double but not a float, so it
// parses and is refused at its field, while 1e999 fits neither and stops in the parser. 2^63 is
// one past the largest signed 64-bit integer.
const HostileCase kCases[] = {
    {"children nested 20000 deep", [] { return DeepChildren(20000); },
     {"/A/A/A", ".children", "objects nest more than 64 deep"}},
    {"a field's value nested 100000 deep", [] { return CanvasField("sortOrder", Repeat("[", 100000) + "1" + Repeat("]", 100000)); },
     {"/Root:Canvas.sortOrder", "nests more than 32 arrays or objects deep"}},
    {"a wrong-typed value a few levels deep",
     [] { return CanvasField("sortOrder", Repeat("[", 20) + "1" + Repeat("]", 20)); },
     {"/Root:Canvas.sortOrder", "expected an integer, found array [[[...]]]"}},
    {"a huge string where an int belongs",
     [] { return CanvasField("sortOrder", "\"" + std::string(200000, 'x') + "\""); },
     {"/Root:Canvas.sortOrder", "expected an integer, found string \"xxx", "...\""}},
    {"a huge array where an int belongs",
     [] { return CanvasField("sortOrder", "[" + Repeat("1,", 100000) + "1]"); },
     {"/Root:Canvas.sortOrder", "found array [1, 1, 1", ", ...]"}},
    {"a number past double range", [] { return CanvasField("sortOrder", "1e999"); },
     {"not valid JSON", "number overflow"}},
    {"the largest unsigned 64-bit number as an int",
     [] { return CanvasField("sortOrder", "18446744073709551615"); },
     {"/Root:Canvas.sortOrder", "expected a 32-bit integer, found number 18446744073709551615"}},
    {"2^63 as an int", [] { return CanvasField("sortOrder", "9223372036854775808"); },
     {"/Root:Canvas.sortOrder", "expected a 32-bit integer"}},
    {"a float past float range", [] { return CanvasField("referenceResolution", "[1e300, 720]"); },
     {"/Root:Canvas.referenceResolution", "numbers within float range"}},
    {"a position past float range", [] { return R"({"objects": [{"name": "Root", "position": [0, 1e39, 0]}]})"; },
     {"/Root.position", "expected an array of 3 numbers"}},
    {"a huge unknown key", [] { return R"({"objects": [{"name": "Root", ")" + std::string(100000, 'k') + R"(": 1}]})"; },
     {"/Root", "unknown key \"kkk", "...\""}},
    {"a huge object name with a slash", [] { return R"({"objects": [{"name": "/)" + std::string(100000, 'n') + R"("}]})"; },
     {"objects[0]", "may not contain '/' or ':'"}},
    {"a truncated file", [] { return std::string(R"({"objects": [{"name": "Root", "position": [1, 2)"); },
     {"not valid JSON", "syntax error"}},
};

class HostileScenes : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        RegisterEngineClasses();
        RegisterGameClasses();
        folder_ = ::testing::TempDir() + "/hm_hostile_scenes";
        std::filesystem::create_directories(folder_);
        // The folder is added before its files exist and Hostile.json is rewritten for each case,
        // so these tests count on Build reading the file at the time of the call.
        library_.AddFolder(folder_);
    }
    std::string folder_;
    SceneLibrary library_;
};

TEST_F(HostileScenes, EveryFaultIsACleanBoundedErrorNamingFilePathAndField) {
    World world;
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder_ + "/Hostile.json";
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // Build opens it. Truncating drops what a longer earlier case left.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text();
        LoadedScene loaded;
        std::string error;
        EXPECT_FALSE(library_.Build(world, "Hostile", loaded, error));
        EXPECT_TRUE(loaded.objects.empty() && loaded.templates.empty()) << "half-built";
        // Searching backwards from position 0 can match just at the start, so this asks whether
        // the message begins with the file's path.
        EXPECT_EQ(error.rfind(file + ": ", 0), 0u) << error.substr(0, 400);
        for (const std::string& part : c.says) EXPECT_NE(error.find(part), std::string::npos) << part << " in " << error.substr(0, 400);
        // The path's own length is allowed for because the temporary folder varies. The other 600
        // characters leave no room to quote a 200000-character value in full.
        EXPECT_LT(error.size(), file.size() + 600) << "the message is not bounded";
    }
}

TEST_F(HostileScenes, NestingUpToTheLimitStillLoads) {
    World world;
    // 62 nested objects and the leaf make 63 levels, within the 64 that the loader's error message
    // names.
    std::ofstream(folder_ + "/Deep.json", std::ios::trunc) << DeepChildren(62);
    LoadedScene loaded;
    std::string error;
    EXPECT_TRUE(library_.Build(world, "Deep", loaded, error)) << error.substr(0, 400);
    // The list holds nested objects too, not just the single root.
    EXPECT_EQ(loaded.objects.size(), 63u);
}

}  // namespace
}  // namespace hm
