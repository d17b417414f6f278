#pragma once
// The console: one command language to drive and inspect the running game,
// from scripts (hemline --headless --script FILE), the in-game console and
// tests. This is the language: words and quotes, objects by PATH, fields by
// PATH:Class.field, comparisons, frames and script files with FILE:LINE
// errors. The commands themselves live with the modules they drive; each
// module adds its own in a Register...Commands (engine/console/commands.h
// lists them), with its usage and a line of help.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace hm {

class World;
class GameObject;
class Component;
struct FieldTarget;

class Console {
public:
    using Args = std::vector<std::string>;
    // Returns false with a message; the script runner adds FILE:LINE.
    using Command = std::function<bool(const Args& args, std::string& error)>;
    // Evaluates the text after "prefix:"; false with a message.
    using Expression = std::function<bool(const std::string& arg, std::string& value, std::string& error)>;
    // A value read as PATH:Class.name that the class does not reflect (its
    // state, say); set writes it when a setter is given, else it is read-only.
    using PropertyGet = std::function<std::string(const Component& c)>;
    using PropertySet = std::function<bool(Component& c, const std::string& text, std::string& error)>;

    // runFrame advances the game by one frame of frameSeconds().
    Console(World& world, std::function<void()> runFrame);

    // The usage names the command and its arguments, once: "teleport PATH X Y Z".
    // The first word is the name; UPPER-CASE words and a|b choices are
    // arguments, [WORD] an optional one, lower-case words literal keywords;
    // " | " separates alternative forms. A line that fits no form is refused
    // with "usage: ..." before the command runs.
    void AddCommand(const std::string& usage, const std::string& help, Command command);
    void AddExpression(const std::string& prefix, const std::string& help, Expression expression);
    // className "" gives the property to every component.
    void AddProperty(const std::string& className, const std::string& name, const std::string& help,
                     PropertyGet get, PropertySet set = nullptr);

    // One line; comments and blank lines do nothing.
    bool Execute(const std::string& line, std::string& error);
    // Value of an expression, "none" for an absent key or empty reference.
    bool Evaluate(const std::string& expr, std::string& value, std::string& error);
    // Writes the field (or property) an expression names from text.
    bool Write(const std::string& expr, const std::string& text, std::string& error);
    // The one lookup of an object by PATH, for every command and expression:
    //   /A/B               an object in the scene; template:NAME/B inside a template
    //   @Class             the object holding the one live component of that class
    //   EXPR               a field holding an object or component reference,
    //                      e.g. @GameManager:GameManager.UIButtons.PickUpBtn
    //                      or static:GameManager.GM
    // Null with a message naming the path.
    GameObject* FindObject(const std::string& path, std::string& error) const;
    // The component of a class (subclasses count) on the object at PATH.
    Component* FindComponent(const std::string& path, const std::string& className, std::string& error) const;

    bool QuitRequested() const;
    void RequestQuit() { quit_ = true; }
    std::string Help() const;
    World& world() const { return world_; }

    // Where `get` prints (standard output by default).
    std::function<void(const std::string&)> print;
    // Set by `expect` failures so a script can go on and report them all.
    int failedExpectations = 0;

    static bool Tokenize(const std::string& line, Args& out, std::string& error);
    // Numbers compare as numbers (vectors part by part), anything else as text.
    static bool Compare(const std::string& found, const std::string& op, const std::string& expected, bool& holds,
                        std::string& error);
    void RunFrames(int64_t n);
    // Frames for that many seconds at the frame rate (rounded).
    void RunSeconds(double seconds);
    // The length of one console frame, seconds: 1/60 unless `set framerate` changed it.
    float frameSeconds() const { return 1.0f / static_cast<float>(framesPerSecond_); }
    int framesPerSecond() const { return framesPerSecond_; }
    // 30 or 60; false with a message for any other rate.
    bool SetFrameRate(int64_t perSecond, std::string& error);

private:
    struct Word {
        std::string text;
        bool literal = false;
        bool optional = false;
    };
    struct CommandEntry {
        std::string usage, help;
        std::vector<std::vector<Word>> forms;  // the words after the name, per alternative
        Command run;
    };
    struct ExpressionEntry {
        std::string help;
        Expression eval;
    };
    struct Property {
        std::string className, name, help;
        PropertyGet get;
        PropertySet set;
    };
    static bool Fits(const std::vector<Word>& form, const Args& args);
    bool FieldAt(const std::string& expr, FieldTarget& out, std::string& error) const;
    bool StaticAt(const std::string& name, FieldTarget& out, std::string& error) const;
    GameObject* OnlyHolderOf(const std::string& className, std::string& error) const;
    const Property* FindProperty(const Component& c, const std::string& name) const;

    World& world_;
    std::function<void()> runFrame_;
    std::map<std::string, CommandEntry> commands_;
    std::map<std::string, ExpressionEntry> expressions_;
    std::vector<Property> properties_;
    int framesPerSecond_ = 60;
    bool quit_ = false;
};

// Runs a script file line by line; prints "FILE:LINE: message" on `errors` for
// each failure. 0 when every line ran and every expect held, else 1.
int RunScript(Console& console, const std::string& file, std::function<void(const std::string&)> errors);

}  // namespace hm
