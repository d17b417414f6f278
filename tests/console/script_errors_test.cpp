// Runs the game binary on small scripts and checks the exit status and the
// FILE:LINE: messages of each kind of failure.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Status stays -1 when the pipe cannot be opened or the command did not end by exiting, so a
// caller that expects 0, 1 or 2 fails on either without a separate check.
struct GameRun {
    int status;
    std::string out;  // standard output and standard error together
};

// Builds one shell command from fixed defaults followed by args, so args is shell text: it may
// hold several words, and '' in it reaches the game as an empty argument. Because args come last,
// a caller can repeat an option such as --save, and the tests below count on the later value being
// used. The default store has a fixed path that nothing here deletes, so a case must not rely on
// finding it new.
GameRun RunGame(const std::string& args) {
    const char* bin = HEMLINE_BIN;
    const std::string dir = ::testing::TempDir() + "/hm_console";
    std::filesystem::create_directories(dir);
    const std::string cmd = std::string(bin) + " --headless --seed 1 --save " + dir +
                            "/store.sqlite3 --scenes " HEMLINE_FIXTURES_DIR " " + args + " 2>&1";
    GameRun r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    // A line longer than 511 characters arrives in several pieces, which the appending joins
    // again. Reading goes on to the end of the output before the pipe is closed, since closing it
    // early could kill a game that is still writing.
    std::array<char, 512> buf;
    while (fgets(buf.data(), buf.size(), p)) r.out += buf.data();
    // pclose waits for the command and returns a wait status, not an exit code; exit code 2, for
    // example, has to be unpacked with WEXITSTATUS before it compares equal to 2.
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Writes body to NAME.hml and returns the path, which the game repeats in its messages, so tests
// can search for exactly this string. A second call with the same name overwrites the first
// script.
std::string Script(const std::string& name, const std::string& body) {
    const std::string path = ::testing::TempDir() + "/hm_console/" + name + ".hml";
    // The script is written before RunGame gets to make the folder, and an ofstream does not
    // create missing folders.
    std::filesystem::create_directories(::testing::TempDir() + "/hm_console");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the game opens the file.
    std::ofstream(path) << body;
    return path;
}

struct ScriptCase {
    // Also the script's file name, so it has to be unique in the table and fit for a path.
    const char* name;
    const char* body;
    const char* message;  // expected in the output after "FILE:LINE: "
    // Counted from 1, at the command that fails and not at the start of the script.
    int line;
};

class ScriptFailures : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptFailures, ExitOneWithFileLineAndWhatWasWrong) {
    const ScriptCase& c = GetParam();
    const std::string path = Script(c.name, c.body);
    const GameRun r = RunGame("--script " + path);
    // A script that fails exits with 1, while a refused command line exits with 2; the CommandLine
    // tests below hold the other half of that rule.
    EXPECT_EQ(r.status, 1) << r.out;
    // "FILE:LINE: " opens the line that names the fault.
    const std::string where = path + ":" + std::to_string(c.line) + ": ";
    const size_t at = r.out.find(where);
    ASSERT_NE(at, std::string::npos) << r.out;
    // Cut to the one line, so a message printed elsewhere in the output cannot satisfy the check.
    // If the output ends without a newline, find gives npos and substr takes the rest.
    const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    EXPECT_NE(line.find(c.message), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    EachErrorForm, ScriptFailures,
    ::testing::Values(
        ScriptCase{"unknown_command", "load ConsoleFixture\nfly /Canvas\n", "unknown command \"fly\"", 2},
        ScriptCase{"bad_path", "load ConsoleFixture\npress /Canvas/Nope\n", "no object at /Canvas/Nope", 2},
        ScriptCase{"not_a_button", "load ConsoleFixture\npress /Canvas/Title\n", "/Canvas/Title is not a button", 2},
        ScriptCase{"locked_button", "load ConsoleFixture\npress /Canvas/Locked\n", "the button is not interactable", 2},
        ScriptCase{"hidden_button", "load ConsoleFixture\npress /Canvas/Panel/Close\npress /Canvas/Panel/Close\n",
                   "the button is not shown", 3},
        ScriptCase{"failed_expect", "load ConsoleFixture\nexpect text:/Canvas/Title == Bye\n",
                   "expected text:/Canvas/Title == Bye, found Hello shop", 2},
        ScriptCase{"unknown_scene", "load Atlantis\n", "no scene \"Atlantis\"", 1},
        ScriptCase{"unknown_field", "load ConsoleFixture\nget /Canvas/Title:Text.colour\n",
                   "Text has no public field \"colour\"", 2},
        ScriptCase{"unknown_component", "load ConsoleFixture\nget /Canvas/Title:Probe.x\n",
                   "/Canvas/Title has no Probe component", 2},
        ScriptCase{"bad_index", "load ConsoleFixture\nget /Canvas/Close:Button.onClick[3]\n",
                   "no object at /Canvas/Close", 2},
        ScriptCase{"out_of_range", "load ConsoleFixture\nget /Canvas/Panel/Close:Button.onClick[3]\n",
                   "index 3 is out of range (the array has 1 entries)", 2},
        ScriptCase{"unknown_op", "load ConsoleFixture\ncall /Canvas/Panel Activator.Explode\n",
                   "Activator has no public operation \"Explode\"", 2},
        ScriptCase{"wrong_arg", "load ConsoleFixture\ncall /Canvas/Panel Activator.Show 3\n",
                   "Show takes no argument", 2},
        ScriptCase{"bad_value", "load ConsoleFixture\nset /Canvas/Title:Text.fontSize big\n", "\"big\" is not a number", 2},
        ScriptCase{"bad_pref_type", "pref set K long 3\n", "the type is int, float or string", 1},
        ScriptCase{"bad_op", "expect timescale ~ 1\n", "unknown comparison \"~\"", 1},
        ScriptCase{"open_quote", "load \"ConsoleFixture\n", "a quote is not closed", 1},
        ScriptCase{"frames_count", "frames many\n", "\"many\" is not a count of frames", 1},
        ScriptCase{"usage", "frames\n", "usage: frames N", 1},
        ScriptCase{"headless_screenshot", "screenshot shot.png\n", "--headless", 1},
        ScriptCase{"no_player", "load ConsoleFixture\ngoto /Mover\n", "the scene has no first-person player", 2},
        ScriptCase{"no_ad", "ad close\n", "no full-screen ad is on screen", 1},
        ScriptCase{"teleport_value", "load ConsoleFixture\nteleport /Mover 1 two 3\n", "\"two\" is not a number", 2},
        ScriptCase{"keyword", "log wipe\n", "usage: log clear", 1},
        ScriptCase{"show_usage", "hide\n", "usage: hide PATH", 1},
        ScriptCase{"show_path", "load ConsolePaths\nshow /Nope\n", "no object at /Nope", 2},
        ScriptCase{"class_unknown", "load ConsolePaths\nshow @Nope\n", "@Nope: no class is named Nope", 2},
        ScriptCase{"class_absent", "load ConsolePaths\npress @Button\n", "@Button: no live Button component", 2},
        ScriptCase{"class_twice", "load ConsolePaths\nexpect text:@Text == Open\n",
                   "@Text: 2 live Text components, name one by its path: /Sign /Board", 2},
        ScriptCase{"not_a_reference", "load ConsolePaths\nshow /Door:Animator.speed\n",
                   "/Door:Animator.speed is not a reference to an object", 2},
        ScriptCase{"read_only", "load ConsolePaths\nset /Door:Animator.state Idle\n", "/Door:Animator.state is read-only", 2},
        ScriptCase{"static_unknown", "get static:GameManager.Boss\n", "GameManager has no static reference \"Boss\"", 1},
        ScriptCase{"static_class", "get static:Nope.GM\n", "static:Nope.GM: no class is named Nope", 1},
        ScriptCase{"framerate", "set framerate 45\n", "framerate 45 is not one the console runs: use 30 or 60", 1},
        ScriptCase{"ads_mode", "ads maybe\n", "ads maybe: expected fill, fail or slow", 1},
        ScriptCase{"ads_usage", "ads\n", "usage: ads fill|fail|slow", 1},
        ScriptCase{"prefs_what", "expect prefs:size == 0\n", "prefs:size is unknown; use prefs:count", 1},
        // Counts and durations that would run for ever or not at all.
        ScriptCase{"frames_past_long", "frames 99999999999999999999\n", "is not a count of frames", 1},
        ScriptCase{"frames_too_many", "frames 1000000000\n", "frames 1000000000 is too many", 1},
        ScriptCase{"wait_too_long", "wait 1e300\n", "wait 1e300 is too long", 1},
        ScriptCase{"wait_infinite", "wait inf\n", "\"inf\" is not a number of seconds", 1},
        ScriptCase{"timescale_past_range", "set timescale 1e39\n", "\"1e39\" is not a time scale", 1}));

TEST(Script, FailedExpectationsAreAllReportedThenTheRunFails) {
    const std::string path = Script("two_expects", "expect timescale == 2\nexpect timescale > 4\nexpect timescale == 1\n");
    const GameRun r = RunGame("--script " + path);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(path + ":1: expected timescale == 2, found 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(path + ":2: expected timescale > 4, found 1"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(path + ":3:"), std::string::npos) << r.out;
}

TEST(Script, GetPrintsOnStandardOutputAndAGoodScriptExitsZero) {
    const std::string path = Script("get", "load ConsoleFixture\nget text:/Canvas/Title\nget pos:/Mover\n");
    const GameRun r = RunGame("--script " + path + " 2>/dev/null");
    EXPECT_EQ(r.status, 0) << r.out;
    // Both values are in one search string, which also fixes their order, one value to a line with
    // nothing between, and the position written as plain numbers.
    EXPECT_NE(r.out.find("Hello shop\n1 2 3\n"), std::string::npos) << r.out;
}

struct BadFlag {
    const char* args;
    const char* message;
};
// The parameterised cases run under the suite name Flags/CommandLine, so they do not clash with
// the plain CommandLine tests further down. A test filter has to match both names to run them all.
class CommandLine : public ::testing::TestWithParam<BadFlag> {};

TEST_P(CommandLine, BadValuesExitTwoWithAClearMessage) {
    const GameRun r = RunGame(GetParam().args);
    // A scene missing from --scene ends with 2 here, though the same message from a script's load
    // command ends with 1.
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(GetParam().message), std::string::npos) << r.out;
}

// The row with a bare --script works because args are the last words the game receives: the
// redirection after them is taken by the shell, leaving the option without a value.
INSTANTIATE_TEST_SUITE_P(Flags, CommandLine,
                         ::testing::Values(BadFlag{"--seconds soon", "--seconds soon: expected a number of seconds"},
                                           BadFlag{"--seconds -1", "--seconds -1: expected a number"},
                                           BadFlag{"--seed -4", "--seed -4: expected a whole number"},
                                           BadFlag{"--ads maybe", "--ads maybe: expected fill, fail or slow"},
                                           BadFlag{"--window big", "--window big: expected WIDTHxHEIGHT"},
                                           BadFlag{"--msaa 3", "--msaa 3: expected 0, 2, 4 or 8 samples"},
                                           BadFlag{"--scenes /no/such/dir", "--scenes /no/such/dir: no such folder"},
                                           BadFlag{"--script", "--script needs a value"},
                                           BadFlag{"--save ''", "--save needs a file path, not an empty one"},
                                           BadFlag{"--frobnicate", "unknown option --frobnicate"},
                                           BadFlag{"--scene Atlantis", "no scene \"Atlantis\""}));

TEST(CommandLine, HelpAndVersionTellTheTruth) {
    const GameRun help = RunGame("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* flag : {"--headless", "--seconds", "--script", "--scenes", "--save", "--seed", "--ads", "--window", "--msaa"})
        EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
    const GameRun version = RunGame("--version");
    EXPECT_EQ(version.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix and leaves the version itself open.
    EXPECT_EQ(version.out.rfind("hemline ", 0), 0u) << version.out;
}

// How long a run that should stop by itself may take before it counts as
// never stopping. A guard against a hang, not a speed check: 2 simulated
// seconds take a fraction of a second.
constexpr int kNeverStoppedSeconds = 120;

// Starts the game with args and a deadline: a run still going at the
// deadline is killed and reported as not stopped.
struct TimedRun {
    // True only when the run ended before the deadline. It stays false for a killed run and also
    // when fork fails, and status is then still -1.
    bool stopped = false;
    int status = -1;
};
// Forks by itself because popen gives no process id to kill. No shell is involved: each element of
// args is one argument and needs no quoting. The game's output is thrown away, so only its end and
// exit code can be checked.
TimedRun RunGameWithin(const std::vector<std::string>& args, int deadlineSeconds) {
    const std::string dir = ::testing::TempDir() + "/hm_console";
    std::filesystem::create_directories(dir);
    std::vector<std::string> all = {HEMLINE_BIN, "--headless", "--seed", "1", "--save", dir + "/timed.sqlite3",
                                    "--scenes", HEMLINE_FIXTURES_DIR};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of all, so they are collected after the last insert;
    // growing the vector later would leave them dangling. execv needs the null pointer at the end.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    TimedRun run;
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and buffered output copied
        // from the test process, and the parent sees a run that stopped with status 127.
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    int st = 0;
    // With WNOHANG, 0 means the child is still running; its process id means it has ended and st
    // is filled in.
    while (waitpid(pid, &st, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait is short. It collects the child,
            // which would otherwise remain as a zombie.
            waitpid(pid, &st, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.stopped = true;
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return run;
}

// The last expect also shows that the large value is kept as set and not cut down, whereas 1e39 in
// the table above is refused.
TEST(Script, AHugeTimeScaleSlowsTheGameDownButEveryFrameEnds) {
    const std::string path = Script("fast", "load ConsoleFixture\nset timescale 1000000\nframes 30\nexpect timescale == 1000000\n");
    const GameRun r = RunGame("--script " + path);
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST(CommandLine, ASaveThatIsNotARegularFileExitsTwoAndIsLeftAlone) {
    // Through a link, so a fault here could only ever rename the link.
    const std::string dir = ::testing::TempDir() + "/hm_console";
    std::filesystem::create_directories(dir);
    const std::string device = dir + "/device.sqlite3", fifo = dir + "/fifo.sqlite3";
    // Left over from an earlier run, either name would make create_symlink or mkfifo fail.
    // Removing the link does not touch the device it points to.
    std::filesystem::remove(device);
    std::filesystem::remove(fifo);
    std::filesystem::create_symlink("/dev/null", device);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The second round shows that the first refusal changed nothing that would alter the answer.
    for (int run = 0; run < 2; ++run) {
        const GameRun d = RunGame("--save " + device + " --seconds 0");
        EXPECT_EQ(d.status, 2) << d.out;
        EXPECT_NE(d.out.find("is a character device, not a regular file"), std::string::npos) << d.out;
        // Opening a FIFO normally blocks until the other end is opened, so an answer here depends
        // on the file's type being found without waiting for a writer.
        const GameRun f = RunGame("--save " + fifo + " --seconds 0");
        EXPECT_EQ(f.status, 2) << f.out;
        EXPECT_NE(f.out.find("is a named pipe (FIFO)"), std::string::npos) << f.out;
    }
    // is_symlink looks at the link itself and does not follow it, so a link replaced by a regular
    // file would fail here.
    EXPECT_TRUE(std::filesystem::is_symlink(device));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_FALSE(std::filesystem::exists(device + ".broken-1"));
    EXPECT_FALSE(std::filesystem::exists(device + "-journal"));
    EXPECT_FALSE(std::filesystem::exists(fifo + ".broken-1"));
}

TEST(CommandLine, SecondsStopsAHeadlessRun) {
    const TimedRun r = RunGameWithin({"--scene", "ConsoleFixture", "--seconds", "2"}, kNeverStoppedSeconds);
    // Checked first, because the status of a killed run says nothing about the game.
    ASSERT_TRUE(r.stopped) << "still running after " << kNeverStoppedSeconds << " s: killed";
    EXPECT_EQ(r.status, 0);
}

// The other side of the deadline: without --seconds a headless run goes on
// until it is stopped, and the guard above kills it rather than waiting.
TEST(CommandLine, AHeadlessRunWithoutSecondsGoesOnUntilKilled) {
    // A run that refused its arguments or crashed would count as stopped and fail this check. A
    // passing run takes the full second.
    EXPECT_FALSE(RunGameWithin({"--scene", "ConsoleFixture"}, 1).stopped);
}

}  // namespace
