#pragma once
// The console: one command language to drive and inspect the running game,
// from scripts (hemline --headless --script FILE), the in-game console and
// tests. Commands and expression kinds are registered in one place each, with
// a line of help; later systems add theirs through AddCommand/AddExpression.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace hm {

class World;

class Console {
public:
    using Args = std::vector<std::string>;
    // Returns false with a message; the script runner adds FILE:LINE.
    using Command = std::function<bool(const Args& args, std::string& error)>;
    // Evaluates the text after "prefix:"; false with a message.
    using Expression = std::function<bool(const std::string& arg, std::string& value, std::string& error)>;

    // runFrame advances the game by one frame of 1/60 s of real time.
    Console(World& world, std::function<void()> runFrame);

    void AddCommand(const std::string& name, const std::string& usage, const std::string& help, Command command);
    void AddExpression(const std::string& prefix, const std::string& help, Expression expression);

    // One line; comments and blank lines do nothing.
    bool Execute(const std::string& line, std::string& error);
    // Value of an expression, "none" for an absent key or empty reference.
    bool Evaluate(const std::string& expr, std::string& value, std::string& error);
    bool QuitRequested() const;
    std::string Help() const;

    // Where `get` prints (standard output by default).
    std::function<void(const std::string&)> print;
    // Set by `expect` failures so a script can go on and report them all.
    int failedExpectations = 0;

    static bool Tokenize(const std::string& line, Args& out, std::string& error);
    // Numbers compare as numbers (vectors part by part), anything else as text.
    static bool Compare(const std::string& found, const std::string& op, const std::string& expected, bool& holds,
                        std::string& error);
    void RunFrames(long n);

private:
    struct CommandEntry {
        std::string usage, help;
        Command run;
    };
    struct ExpressionEntry {
        std::string help;
        Expression eval;
    };
    void AddBuiltins();
    bool FieldAt(const std::string& expr, struct FieldTarget& out, std::string& error);

    World& world_;
    std::function<void()> runFrame_;
    std::map<std::string, CommandEntry> commands_;
    std::map<std::string, ExpressionEntry> expressions_;
    bool quit_ = false;
};

// Runs a script file line by line; prints "FILE:LINE: message" on `errors` for
// each failure. 0 when every line ran and every expect held, else 1.
int RunScript(Console& console, const std::string& file, std::function<void(const std::string&)> errors);

}  // namespace hm
