// The windowed game under a virtual display: real SDL2 window, Mesa's
// software OpenGL, screenshots checked pixel by pixel.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Png {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool Load(const std::string& path) {
        int n = 0;
        unsigned char* data = stbi_load(path.c_str(), &width, &height, &n, 3);
        if (!data) return false;
        rgb.assign(data, data + static_cast<size_t>(width) * height * 3);
        stbi_image_free(data);
        return true;
    }
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

bool Near(const unsigned char* p, int r, int g, int b, int tolerance = 14) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

std::string Describe(const unsigned char* p) {
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A pixel that must show a scene colour (0..1), and what it is.
struct ColourProbe {
    const char* what;
    int x, y;
    float r, g, b;
};

// The pixel colour of a scene colour c (0..1) as the screenshot stores it.
int Byte(float c) { return static_cast<int>(c * 255.0f + 0.5f); }

template <size_t N>
void ExpectColours(const Png& png, const ColourProbe (&probes)[N]) {
    for (const auto& p : probes)
        EXPECT_TRUE(Near(png.At(p.x, p.y), Byte(p.r), Byte(p.g), Byte(p.b)))
            << p.what << " at " << p.x << "," << p.y << " is " << Describe(png.At(p.x, p.y));
}

class WindowedGame : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
        dir_ = fs::temp_directory_path() / ("hemline_window_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
    }
    // Runs the game in a 1280x720 window on a virtual display with the script
    // (and `flags`, more options for the game).
    int Run(const std::string& script, std::string& errors, const std::string& flags = "") {
        const fs::path file = dir_ / "run.hml";
        std::ofstream(file) << script;
        // Sanitizer builds: the GL driver stack (Mesa, libepoxy, D-Bus) keeps
        // process-long allocations whose stacks cannot be attributed, so the
        // windowed child skips the leak report; the game code's own leaks are
        // checked by the headless tests.
        // The shader cache goes to the test's own folder, not the user's. No
        // session bus: SDL's D-Bus would fork to start one, and a sanitizer
        // child forked while another thread holds the allocator's lock spins forever.
        const std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy DBUS_SESSION_BUS_ADDRESS=disabled: XDG_CACHE_HOME='") +
                                (dir_ / "cache").string() + "' xvfb-run -a -f '" + (dir_ / "Xauthority").string() +
                                "' -e '" + (dir_ / "xvfb.txt").string() + "' -s \"-screen 0 1280x720x24\" '" +
                                HEMLINE_BIN + "' --window 1280x720 " + flags + " --scenes '" + HEMLINE_FIXTURES_DIR + "' --save '" +
                                (dir_ / "save.sqlite3").string() + "' --script '" + file.string() + "' > '" +
                                (dir_ / "out.txt").string() + "' 2> '" + (dir_ / "err.txt").string() + "'";
        // Our own auth file: xvfb-run then keeps no temporary folder of its
        // own, whose clean-up can fail and turn a good run into status 5.
        const int status = std::system(cmd.c_str());
        errors = ReadAll(dir_ / "err.txt") + ReadAll(dir_ / "xvfb.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Shot(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(WindowedGame, MenuAndShopScenesDrawWhereTheyAreLaidOut) {
    std::string errors;
    const std::string script =
        "load WindowMenu\n"
        "frames 3\n"
        "screenshot " + Shot("menu.png") + "\n"
        "press /Canvas/Menu/Play\n"
        "frames 2\n"
        "screenshot " + Shot("menu_hidden.png") + "\n"
        "load Window3D\n"
        "frames 3\n"
        "screenshot " + Shot("scene.png") + "\n"
        "expect render:scene_drawcalls > 0\n"
        "expect render:instances == 7\n";
    ASSERT_EQ(Run(script, errors), 0) << errors;

    Png menu;
    ASSERT_TRUE(menu.Load(Shot("menu.png"))) << "no menu screenshot";
    ASSERT_EQ(menu.width, 1280);
    ASSERT_EQ(menu.height, 720);
    // The 1920x1080 canvas scales by 2/3 into 1280x720. The menu panel spans
    // 100..800 x 140..940 reference units (y up); its buttons sit at its
    // centre, 60 above and 180 below.
    const ColourProbe probes[] = {
        {"backdrop", 1000, 100, 0.1f, 0.15f, 0.5f},
        {"backdrop where the hidden panel would be", 1100, 150, 0.1f, 0.15f, 0.5f},
        {"menu panel", 100, 360, 0.95f, 0.75f, 0.1f},
        {"menu panel under the title", 300, 560, 0.95f, 0.75f, 0.1f},
        {"play button", 200, 320, 0.85f, 0.15f, 0.15f},
        {"quit button", 200, 480, 0.1f, 0.7f, 0.25f},
    };
    ExpectColours(menu, probes);
    // Text is drawn: the title area holds dark pixels, the button label light ones.
    int dark = 0, light = 0;
    for (int y = 120; y < 190; ++y)
        for (int x = 150; x < 450; ++x) dark += menu.At(x, y)[0] < 80;
    for (int y = 300; y < 340; ++y)
        for (int x = 250; x < 350; ++x) light += menu.At(x, y)[1] > 200;
    EXPECT_GT(dark, 200) << "no title text";
    EXPECT_GT(light, 50) << "no button label";

    Png hidden;
    ASSERT_TRUE(hidden.Load(Shot("menu_hidden.png")));
    EXPECT_TRUE(Near(hidden.At(200, 320), Byte(0.1f), Byte(0.15f), Byte(0.5f)))
        << "the pressed button hid the menu; found " << Describe(hidden.At(200, 320));

    Png scene;
    ASSERT_TRUE(scene.Load(Shot("scene.png")));
    // The camera's clear colour is (0.55, 0.72, 0.9); most of the frame is floor, wall and boxes.
    long clear = 0, red = 0, blue = 0, distinct = 0;
    std::vector<bool> seen(1 << 12, false);
    for (int y = 0; y < scene.height; ++y)
        for (int x = 0; x < scene.width; ++x) {
            const unsigned char* p = scene.At(x, y);
            clear += Near(p, Byte(0.55f), Byte(0.72f), Byte(0.9f), 6);
            red += p[0] > 150 && p[1] < 70 && p[2] < 70;
            blue += p[2] > 120 && p[0] < 60 && p[1] < 100;
            const int key = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
            if (!seen[key]) {
                seen[key] = true;
                ++distinct;
            }
        }
    const long total = static_cast<long>(scene.width) * scene.height;
    EXPECT_LT(clear, total * 6 / 10) << "the 3D scene is mostly clear colour";
    EXPECT_GT(red, 1000) << "the red box is not drawn";
    EXPECT_GT(blue, 1000) << "the blue box is not drawn";
    EXPECT_GT(distinct, 40) << "the scene has too few colours to be lit and textured";
    // Bottom rows are the floor, not sky.
    EXPECT_FALSE(Near(scene.At(640, 700), Byte(0.55f), Byte(0.72f), Byte(0.9f)));
    // The top rows are sky.
    EXPECT_TRUE(Near(scene.At(20, 10), Byte(0.55f), Byte(0.72f), Byte(0.9f))) << Describe(scene.At(20, 10));
}

TEST_F(WindowedGame, SpriteImagesDrawTheirPictureTintedAndFilled) {
    std::string errors;
    // A scene may not name an unknown sprite (the load refuses it); one set
    // later, from the console, draws as a plain fill with a warning.
    const std::string script = "load WindowSprites\nset /Canvas/Unknown:Image.sprite unicorn\nframes 3\nscreenshot " +
                               Shot("sprites.png") + "\n";
    ASSERT_EQ(Run(script, errors), 0) << errors;
    Png png;
    ASSERT_TRUE(png.Load(Shot("sprites.png"))) << "no screenshot";
    ASSERT_EQ(png.width, 1280);
    // The 1920x1080 canvas scales by 2/3: each Image is 300 units square,
    // 200 pixels on screen. Top row (y 120..320): a red circle at x 100..300,
    // a green circle filled half from the left at 400..600, a yellow circle
    // filled a quarter turn from the top at 700..900. Bottom row (y 420..620):
    // an untinted star, an unknown sprite (a plain magenta fill), a cyan gear.
    const ColourProbe probes[] = {
        {"inside the tinted circle", 200, 220, 0.9f, 0.2f, 0.1f},
        {"tinted circle's transparent corner", 106, 126, 0.1f, 0.15f, 0.5f},
        {"left half of the half-filled circle", 450, 220, 0.1f, 0.8f, 0.2f},
        {"right half of the half-filled circle", 550, 220, 0.1f, 0.15f, 0.5f},
        {"right edge of the half-filled circle's left half", 490, 220, 0.1f, 0.8f, 0.2f},
        {"the quarter sweep (top right)", 840, 180, 0.95f, 0.85f, 0.1f},
        {"before the sweep (top left)", 760, 180, 0.1f, 0.15f, 0.5f},
        {"after the sweep (bottom right)", 840, 260, 0.1f, 0.15f, 0.5f},
        {"the untinted star is white", 200, 526, 1.0f, 1.0f, 1.0f},
        {"between the star's points", 110, 610, 0.1f, 0.15f, 0.5f},
        {"unknown sprite: a plain fill", 500, 520, 0.8f, 0.1f, 0.8f},
        {"unknown sprite: filled to near its corner", 412, 432, 0.8f, 0.1f, 0.8f},
        {"the gear's ring", 800, 480, 0.2f, 0.9f, 0.9f},
        {"the hole in the gear", 800, 520, 0.1f, 0.15f, 0.5f},
    };
    ExpectColours(png, probes);
    // Soft edges: along a row through the tinted circle's middle, the step
    // from backdrop to red passes through blends.
    int blends = 0;
    for (int x = 100; x < 140; ++x) {
        const unsigned char* p = png.At(x, 220);
        blends += !Near(p, Byte(0.1f), Byte(0.15f), Byte(0.5f)) && !Near(p, Byte(0.9f), Byte(0.2f), Byte(0.1f));
    }
    EXPECT_GE(blends, 1) << "the circle's edge is hard";
    EXPECT_NE(errors.find("unknown sprite \"unicorn\""), std::string::npos) << errors;
    EXPECT_NE(errors.find("/Canvas/Unknown"), std::string::npos) << "the warning names the object: " << errors;
}

TEST_F(WindowedGame, LabelsInTheWorldHangAtTheirObjectSizedByDistanceWithinTheirBoundsAndNeverBehindTheCameraOrAWall) {
    std::string errors;
    const std::string script = "load WindowLabels\nframes 3\nscreenshot " + Shot("labels.png") + "\n";
    ASSERT_EQ(Run(script, errors), 0) << errors;
    Png png;
    ASSERT_TRUE(png.Load(Shot("labels.png"))) << "no screenshot";
    // 60 degrees of view over 720 pixels: at 3 m a metre is 720 / (2 tan 30 * 3) = 208 pixels,
    // so the 1 x 0.5 m label in front spans 208 x 104 pixels round the centre.
    // The one behind the camera at x = 1 would land 208 pixels to a side;
    // the one 20 m away is past its 12 m; one stands behind a wall.
    const ColourProbe probes[] = {
        {"the label in front, centre", 640, 360, 0.9f, 0.1f, 0.1f},
        {"the label in front, near its left edge", 545, 360, 0.9f, 0.1f, 0.1f},
        {"the label in front, near its top", 640, 312, 0.9f, 0.1f, 0.1f},
        {"above the label", 640, 300, 0.1f, 0.1f, 0.1f},
        {"no label mirrored from behind, left", 432, 360, 0.1f, 0.1f, 0.1f},
        {"no label mirrored from behind, right", 848, 360, 0.1f, 0.1f, 0.1f},
        {"no label past its distance (it would hang 94 pixels up)", 640, 266, 0.1f, 0.1f, 0.1f},
        // 2.5 m to a side at 6 m: 260 pixels from the centre, behind an unseen wall.
        {"no label behind a wall, left", 380, 360, 0.1f, 0.1f, 0.1f},
        {"no label behind a wall, right", 900, 360, 0.1f, 0.1f, 0.1f},
        // 0.5 m wide at 10 m would be 31 pixels; its floor of 200 dp (x 1.125 at 720 lines) is 225,
        // round (640, 485).
        {"the far label held at its least width, centre", 640, 485, 0.1f, 0.5f, 0.9f},
        {"the far label held at its least width, near its right edge", 740, 485, 0.1f, 0.5f, 0.9f},
        // 1 m wide at 1.5 m would be 416 pixels; its ceiling of 100 dp is 112 x 56, round (640, 48).
        {"the near label held at its most width, centre", 640, 48, 0.9f, 0.1f, 0.9f},
        {"the near label held at its most width, near its right edge", 690, 48, 0.9f, 0.1f, 0.9f},
        {"the near label no wider", 720, 48, 0.1f, 0.1f, 0.1f},
        {"the near label no taller", 640, 100, 0.1f, 0.1f, 0.1f},
    };
    ExpectColours(png, probes);
}

TEST_F(WindowedGame, BadScreenshotCommandsAreScriptErrorsNotCrashes) {
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {"screenshot /nonexistent-dir/x.png", "could not write the PNG /nonexistent-dir/x.png"},
        {"screenshot", "usage: screenshot FILE"},
        {"expect render:speed == 1", "render:speed is unknown"},
    };
    for (const auto& c : cases) {
        std::string errors;
        EXPECT_EQ(Run(std::string("load WindowMenu\n") + c.line + "\n", errors), 1) << c.line << ": " << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.line << ": " << errors;
    }
}

TEST_F(WindowedGame, TheMenuAndTheShopAfterItsLoadingScreenDrawTheirWidgets) {
    std::string errors;
    const std::string script = "load Home\nframes 5\nscreenshot " + Shot("home.png") +
                               "\nload GamePlay\nwait 5.5\nexpect active:/LoadingScreen == 0\nscreenshot " +
                               Shot("gameplay.png") + "\n";
    ASSERT_EQ(Run(script, errors), 0) << errors;
    for (const char* name : {"home.png", "gameplay.png"}) {
        Png png;
        ASSERT_TRUE(png.Load(Shot(name))) << name;
        // Not blank: no single colour covers all of it, and there is text or shading.
        std::vector<long> counts(1 << 12, 0);
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x) {
                const unsigned char* p = png.At(x, y);
                counts[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)]++;
            }
        const long total = static_cast<long>(png.width) * png.height;
        long top = 0, used = 0;
        for (long c : counts) {
            top = std::max(top, c);
            used += c > 0;
        }
        EXPECT_LT(top, total * 998 / 1000) << name << " is one colour";
        EXPECT_GT(used, 8) << name;
    }
    // Buttons keep their scene colour (0.2, 0.55, 0.95). The 1920x1080 canvases
    // scale by 2/3: the new-game button is 560x110 centred 20 units below the
    // middle; the pause button is 110x110, 40 units in from the top-left corner.
    Png home, shop;
    ASSERT_TRUE(home.Load(Shot("home.png")));
    ASSERT_TRUE(shop.Load(Shot("gameplay.png")));
    const int blue[3] = {Byte(0.2f), Byte(0.55f), Byte(0.95f)};
    for (const int x : {500, 780})
        EXPECT_TRUE(Near(home.At(x, 373), blue[0], blue[1], blue[2])) << "new game button at " << x << ",373 is "
                                                                        << Describe(home.At(x, 373));
    EXPECT_TRUE(Near(shop.At(40, 63), blue[0], blue[1], blue[2])) << "pause button is " << Describe(shop.At(40, 63));
    // The cash box (dark, 360x90 in the top-right corner) over the sky, with the cash written in it.
    const unsigned char* box = shop.At(1100, 56);
    EXPECT_TRUE(box[0] < 80 && box[1] < 80 && box[2] < 90) << "cash box is " << Describe(box);
    EXPECT_GT(shop.At(1100, 8)[2], 150) << "sky above the cash box is " << Describe(shop.At(1100, 8));
    int light = 0;
    for (int y = 40; y < 75; ++y)
        for (int x = 1160; x < 1248; ++x) light += shop.At(x, y)[0] > 170;
    EXPECT_GT(light, 40) << "no cash written in the box";
}

TEST_F(WindowedGame, ShadersCompiledAtTheFirstStartAreLoadedFromTheCacheAtTheNext) {
    const std::string shot = Shot("scene.png");
    const std::string script = "load Window3D\nframes 3\nscreenshot " + shot + "\n";
    std::string errors;
    ASSERT_EQ(Run(script + "expect render:shaders_compiled > 0\nexpect render:shaders_cached == 0\n", errors), 0)
        << errors;
    ASSERT_TRUE(fs::exists(dir_ / "cache" / "hemline")) << "no cache folder under XDG_CACHE_HOME";
    ASSERT_EQ(Run(script + "expect render:shaders_compiled == 0\nexpect render:shaders_cached > 0\n", errors), 0)
        << errors;
    Png cached;
    ASSERT_TRUE(cached.Load(shot));
    EXPECT_GT(cached.At(640, 700)[0] + cached.At(640, 700)[1], 60) << "the floor is drawn by the cached shaders";

    // Damaged files are compiled over, and the game still draws.
    int damaged = 0;
    for (const auto& f : fs::directory_iterator(dir_ / "cache" / "hemline")) {
        std::ofstream(f.path(), std::ios::binary | std::ios::trunc) << "HMSB\x01\x02garbage";
        ++damaged;
    }
    EXPECT_GT(damaged, 0);
    ASSERT_EQ(Run(script + "expect render:shaders_compiled > 0\nexpect render:shaders_cached == 0\n", errors), 0)
        << errors;
    Png rebuilt;
    ASSERT_TRUE(rebuilt.Load(shot));
    EXPECT_TRUE(Near(rebuilt.At(640, 700), cached.At(640, 700)[0], cached.At(640, 700)[1], cached.At(640, 700)[2], 2));
}

TEST_F(WindowedGame, FingersAreRoutedEachToTheirOwnWidget) {
    // The driver opens a window on a scene of touch widgets, sends finger
    // events (and the mouse events SDL makes up from them) and checks the
    // joystick, look area, driving control and button; its status counts failures.
    const std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy DBUS_SESSION_BUS_ADDRESS=disabled: xvfb-run -a -f '") +
                            (dir_ / "Xauthority").string() + "' -e '" + (dir_ / "xvfb.txt").string() +
                            "' -s \"-screen 0 1280x720x24\" '" + touch_driver_PATH + "' 2> '" + (dir_ / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const std::string errors = ReadAll(dir_ / "err.txt") + ReadAll(dir_ / "xvfb.txt");
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no display: " << errors;
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
}

// What `get` printed, one value a line.
std::vector<std::string> Printed(const fs::path& dir) {
    std::vector<std::string> lines;
    std::istringstream in(ReadAll(dir / "out.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Real input: every key and mouse event below goes through SDL's event queue
// (the console's key and mouse commands push them), as a player's would.
// 1920x1080 canvases scale by 2/3 into the 1280x720 window.
TEST_F(WindowedGame, AClickCapturesThePointerAndMouseMotionThenTurnsTheView) {
    std::string errors;
    const std::string script =
        "load GamePlay\nwait 5.5\n"
        "set /Player:FirstPersonController.lookSensitivityX 0.2\n"
        "expect pointer == free\n"
        "get view:yaw\n"
        "mouse click 900 300\nframes 2\n"
        "expect pointer == captured\n"
        "mouse move 900 300 50 0\nframes 2\n"
        "get view:yaw\n"
        "key esc\nframes 2\n"
        "expect pointer == free\n"
        "expect active:/HUD/PausedPanel == 1\n"
        "key esc\nframes 2\n"
        "expect active:/HUD/PausedPanel == 0\n"
        // Walking keys capture too; a drag on the open view turns it uncaptured.
        "key esc\nframes 2\nkey esc\nframes 2\n"
        "expect pointer == free\n"
        "get view:yaw\n"
        "mouse down 900 300\nmouse move 930 300\nmouse move 960 300\nmouse up 960 300\nframes 2\n"
        "get view:yaw\n"
        "expect pointer == free\n"
        "key w\nframes 2\n"
        "expect pointer == captured\n";
    ASSERT_EQ(Run(script, errors), 0) << errors;
    const auto lines = Printed(dir_);
    ASSERT_EQ(lines.size(), 4u) << ReadAll(dir_ / "out.txt");
    // 50 points of relative motion at 0.2 degrees a point: 10 degrees to the right (yaw falls).
    EXPECT_NEAR(std::stof(lines[0]) - std::stof(lines[1]), 10.0f, 0.01f) << lines[0] << " -> " << lines[1];
    EXPECT_NEAR(std::stof(lines[2]) - std::stof(lines[3]), 12.0f, 0.01f) << "a 60-point drag: " << lines[2] << " -> " << lines[3];
}

TEST_F(WindowedGame, PanelsTakeTheInputAndEscClosesEach) {
    std::string errors;
    // The upgrade button spans 1013..1253 x 100..160 px; a press without the
    // cash shows the not-enough-cash panel, which proves the spot.
    const std::string script =
        "load GamePlay\nwait 5.5\n"
        "set /GameManager:GameManager.YourCash 1000\n"
        "mouse click 1130 130\nframes 2\n"
        "expect active:/HUD/NotCashPanel == 1\n"
        "key esc\nframes 2\n"
        "expect active:/HUD/NotCashPanel == 0\n"
        // Paused, the upgrade button behind the pause panel spends nothing.
        "set /GameManager:GameManager.YourCash 5000\n"
        "key esc\nframes 2\n"
        "expect active:/HUD/PausedPanel == 1\n"
        "mouse click 1130 130\nframes 2\n"
        "expect /GameManager:GameManager.YourCash == 5000\n"
        "expect pref:buildingUpgrade == none\n"
        "key esc\nframes 2\n"
        "expect active:/HUD/PausedPanel == 0\n"
        // The computer: walking keys do nothing while it is up; Esc closes it.
        "call /GameManager GameManager.ComputerBtn\nframes 2\n"
        "get pos:/Player\n"
        "key w down\nframes 40\nkey w up\nframes 2\n"
        "get pos:/Player\n"
        "key esc\nframes 2\n"
        "expect active:/ComputerCanvas/ComputerOnScreen == 0\n"
        "key w down\nframes 40\nkey w up\nframes 2\n"
        "get pos:/Player\n";
    ASSERT_EQ(Run(script, errors), 0) << errors;
    const auto lines = Printed(dir_);
    ASSERT_EQ(lines.size(), 3u) << ReadAll(dir_ / "out.txt");
    EXPECT_EQ(lines[0], lines[1]) << "the player walked while the computer was open";
    EXPECT_NE(lines[1], lines[2]) << "the player cannot walk once the computer is closed";
}

// Real input through the name panel and the Decor tab. 1920x1080 canvases
// scale by 2/3: the name field is centred at 640,540 px and Save at 640,630;
// the ad's close button sits at 1229,50; the Decor tab button at 773,107,
// the Checker floor's Use at 747,563 and the Brick wall's Buy at 427,377.
// `key NAME` sends the press and the release in one frame, as a quick tap at
// a low frame rate does: the press still counts, so Return runs the line.
TEST_F(WindowedGame, AKeyPressedAndReleasedInOneFrameCountsAsAPress) {
    std::string errors;
    const std::string script =
        "load WindowMenu\nframes 3\n"
        "key `\nframes 2\n"
        "keys \"pref set Probe int 7\"\nframes 2\n"
        "key return\nframes 3\n"
        "expect pref:Probe == 7\n"
        "keys \"pref set Probe int 8\"\nframes 2\n"
        "key return\nframes 3\n"
        "expect pref:Probe == 8\n";
    ASSERT_EQ(Run(script, errors), 0) << errors;
}

TEST_F(WindowedGame, TheShopIsNamedByTypingAndDecoratedByClicking) {
    std::string errors;
    const std::string script =
        "load GamePlay\nwait 5.5\n"
        "call /GameManager GameManager.BuyShop\nwait 6.5\n"
        "expect active:/NameCanvas/NamePanel == 1\n"
        "mouse click 640 540\nframes 2\n"
        "keys \"Rose & Thread\"\nframes 2\n"
        "expect text:/NameCanvas/NamePanel/NameField == \"Rose & Thread\"\n"
        "expect text:/Shop/NameSign/NameText/Label == \"Rose & Thread\"\n"
        "screenshot " + Shot("naming.png") + "\n"
        "mouse click 640 630\nframes 2\n"
        "expect active:/NameCanvas/NamePanel == 0\n"
        // The ad asked for at the save waits while the camera flies back...
        "wait 2.5\n"
        "expect active:/Overlay/LoadingAdObject == 1\n"
        "screenshot " + Shot("flight.png") + "\n"
        "wait 4\n"
        "expect pref:FisrtInstall == 1\n"
        // ...and comes with the player's own view; Esc closes it by its X.
        "expect active:/Overlay/LoadingAdObject == 1\n"
        "screenshot " + Shot("ad.png") + "\n"
        "key esc\nframes 3\n"
        "expect active:/Overlay/LoadingAdObject == 0\n"
        "expect active:/HUD/PausedPanel == 0\n"
        "expect pref:BuildingName == \"Rose & Thread\"\n"
        "call /GameManager GameManager.ComputerBtn\nframes 2\n"
        "mouse click 773 107\nframes 2\n"
        "expect active:/ComputerCanvas/ComputerOnScreen/TabDecor == 1\n"
        "mouse click 747 563\nframes 2\n"
        "expect /Materials:MaterialSet.materials[2].texture == floor_checker\n"
        "mouse click 427 377\nframes 2\n"
        "expect active:/DecorCamera == 1\n"
        "expect /GameManager:GameManager.YourCash == 1500\n"
        "wait 2.2\n"
        "expect /Materials:MaterialSet.materials[0].texture == wall_brick\n"
        "wait 1\n"
        "expect active:/ComputerCanvas/ComputerOnScreen == 1\n";
    ASSERT_EQ(Run(script, errors), 0) << errors;
    // The typed name is on the sign board (dark, above the panel) in light letters.
    Png shot;
    ASSERT_TRUE(shot.Load(Shot("naming.png")));
    int light = 0;
    for (int y = 310; y < 370; ++y)
        for (int x = 440; x < 840; ++x) light += shot.At(x, y)[0] > 110;
    EXPECT_GT(light, 300) << "no name drawn on the sign";
    // Mid-flight the view is on screen, no full-screen ad; after it the test ad's backdrop covers all.
    Png flight, ad;
    ASSERT_TRUE(flight.Load(Shot("flight.png")));
    ASSERT_TRUE(ad.Load(Shot("ad.png")));
    for (const auto& [x, y] : {std::pair{100, 600}, std::pair{1100, 400}, std::pair{640, 690}}) {
        EXPECT_FALSE(Near(flight.At(x, y), 18, 22, 34, 4)) << "an ad during the flight at " << x << "," << y;
        EXPECT_TRUE(Near(ad.At(x, y), 18, 22, 34, 4)) << "no ad after the flight at " << x << "," << y << ": "
                                                      << Describe(ad.At(x, y));
    }
}

TEST_F(WindowedGame, TheMenuBehindItsPanelsTakesNoClick) {
    std::string errors;
    // Quit spans 453..827 x 597..670 px, under the settings panel (307..973 x 147..573)'s shade.
    const std::string script =
        "pref set FisrtInstall int 1\n"
        "load Home\nframes 2\n"
        "press /MenuCanvas/MainPanel/SettingsButton\nframes 2\n"
        "mouse click 640 633\nframes 2\n"
        "get active:/MenuCanvas/SettingPanel\n"
        "key esc\nframes 2\n"
        "expect active:/MenuCanvas/SettingPanel == 0\n"
        "press /MenuCanvas/MainPanel/NewGameButton\nframes 2\n"
        "expect active:/MenuCanvas/NewGameWarring == 1\n"
        "mouse click 640 633\nframes 2\n"
        "get active:/MenuCanvas/NewGameWarring\n"
        "key esc\nframes 2\n"
        "expect active:/MenuCanvas/NewGameWarring == 0\n"
        "expect pref:FisrtInstall == 1\n"
        // With nothing over it, the same click quits: the script ends here.
        "mouse click 640 633\nframes 2\n"
        "get active:/MenuCanvas/MainPanel\n";
    ASSERT_EQ(Run(script, errors), 0) << errors;
    const auto lines = Printed(dir_);
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "1"})) << "the click quit through a panel, or Quit did not quit";
}

// The hands through real input: E (a key event through SDL's queue) picks up
// the box looked at, and a click on the Place button places the rail on the
// free place whose preview is looked at.
TEST_F(WindowedGame, EPicksUpTheBoxLookedAtAndAClickOnPlacePlacesItsRail) {
    std::string errors;
    const std::string script =
        "load Home\npress /MenuCanvas/MainPanel/NewGameButton\nframes 1\nwait 5.1\n"
        "call /GameManager GameManager.ComputerBtn\n"
        "press /ComputerCanvas/ComputerOnScreen/TabShop/FurniturePanel/Product0/AddButton\n"
        "press /ComputerCanvas/ComputerOnScreen/TabButtonCart\n"
        "press /ComputerCanvas/ComputerOnScreen/TabCart/OrderButton\n"
        "press /ComputerCanvas/ComputerOnScreen/ExitButton\nwait 1\n"
        "goto /ProductBox#1\nlook /ProductBox#1\nframes 2\n"
        "expect active:/HUD/PickUpBtn == 1\n"
        "screenshot " + Shot("box.png") + "\n"
        "key e\nframes 2\n"
        "expect active:/HUD/PickUpBtn == 0\nwait 0.5\n"
        "expect active:/Player/PlayerCamera/HoldPoint/ProductBox#1 == 1\n"
        "expect active:/HUD/DropBtn == 1\n"
        "goto /Previews#1/DressRailPreview#1\nlook /Previews#1/DressRailPreview#1\nframes 2\n"
        "expect active:/HUD/PlaceBtn == 1\n"
        // The Place button's centre: 200 and 330 reference units in from the bottom right, at 2/3 scale.
        "mouse click 1147 500\nframes 2\n"
        "expect active:/HUD/ProgressBar == 1\nwait 1\n"
        "expect count:DressRail == 1\n"
        "expect pos:/DressRail#1 == \"1.5 0.02 5\"\n"
        "expect count:DressRailPreview == 0\n";
    ASSERT_EQ(Run(script, errors), 0) << errors;
    // The pick-up button shows its key: a light cap on the green button.
    Png shot;
    ASSERT_TRUE(shot.Load(Shot("box.png")));
    EXPECT_TRUE(Near(shot.At(1070, 500), 245, 247, 250, 20)) << "key cap " << Describe(shot.At(1070, 500));
    EXPECT_TRUE(Near(shot.At(1230, 475), Byte(0.15f), Byte(0.6f), Byte(0.35f))) << Describe(shot.At(1230, 475));
}

// A board and the text written on it, found by colour in a window of the
// screenshot: the board's bounding box, the text pixels inside it and the
// ones outside (text drawn off its board).
struct BoardText {
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
    long board = 0, textInside = 0, textOutside = 0;
};

template <class IsBoard, class IsText>
BoardText FindBoardText(const Png& png, int x0, int y0, int x1, int y1, IsBoard isBoard, IsText isText) {
    BoardText b;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (isBoard(png.At(x, y))) {
                ++b.board;
                b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
                b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
            }
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (isText(png.At(x, y))) {
                const bool inside = x >= b.minX && x <= b.maxX && y >= b.minY && y <= b.maxY;
                ++(inside ? b.textInside : b.textOutside);
            }
    return b;
}

// The shop's signs in the world: the for-sale board says so on its red
// board, the name board shows a name written into its NameText label, and
// neither text spills off its board.
TEST_F(WindowedGame, SignsInTheWorldWriteTheirTextOnTheirBoards) {
    std::string errors;
    const std::string script =
        "load GamePlay\nwait 5.5\nhide /HUD\nhide /Markers\n"
        "teleport /Player 3 0 -4.5\nlook /Shop/SaleBoard\nframes 2\nscreenshot " + Shot("sale.png") + "\n"
        "set /Shop/NameSign/NameText/Label:Text.text \"Zelvo Style\"\n"
        "teleport /Player 0 0 -6\nlook /Shop/FrontWallTop\nframes 2\nscreenshot " + Shot("name.png") + "\n";
    ASSERT_EQ(Run(script, errors), 0) << errors;
    Png sale, name;
    ASSERT_TRUE(sale.Load(Shot("sale.png")));
    ASSERT_TRUE(name.Load(Shot("name.png")));
    // The view is aimed at the board's middle: it fills the centre of the frame.
    const auto red = [](const unsigned char* p) { return p[0] > 70 && p[0] > 2 * p[1] && p[0] > 2 * p[2]; };
    const auto white = [](const unsigned char* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    const BoardText s = FindBoardText(sale, 440, 200, 840, 520, red, white);
    EXPECT_GT(s.board, 8000) << "no red board at the centre";
    EXPECT_GT(s.textInside, 150) << "no \"For sale\" written on the board";
    EXPECT_LT(s.textOutside, 20) << "text drawn off the board";
    EXPECT_LE(s.minX, 600);
    EXPECT_GE(s.maxX, 680) << "the board is not round the centre";
    // The name board (navy) hangs above the door, a little above the view's centre.
    const auto navy = [](const unsigned char* p) { return p[2] > p[0] + 12 && p[2] >= p[1] && p[0] < 70 && p[2] < 140; };
    // The letters' cream (1, 0.95, 0.8) is yellower than the sunlit wall round the board.
    const auto cream = [](const unsigned char* p) {
        return p[0] > 225 && p[1] > 205 && p[2] > 150 && p[0] - p[2] > 35;
    };
    const BoardText n = FindBoardText(name, 340, 160, 940, 420, navy, cream);
    EXPECT_GT(n.board, 8000) << "no name board above the door";
    EXPECT_GT(n.textInside, 150) << "the name written into /Shop/NameSign/NameText/Label is not on the board";
    EXPECT_LT(n.textOutside, 20) << "the name drawn off its board";
}

// Inside the closed shop nothing outside shows through the joints of the
// walls, the ceiling and the door: looking at the front wall (door, its top,
// the front corners, the ceiling's edge) and at the back corner. Everything
// outside the shop is hidden and the camera's clear colour set to magenta,
// so whatever the sky is drawn as, a hole shows.
TEST_F(WindowedGame, NoSkyShowsThroughTheClosedShopFromInside) {
    std::string errors;
    const std::string script =
        "load GamePlay\nwait 5.5\nhide /HUD\nhide /Markers\n"
        "hide /Ground\nhide /WorldEdge\nhide /Scenery\nhide /Street\nhide /Sidewalk\nhide /SidewalkFar\n"
        "hide /Gate\nhide /Truck\nhide /Car\n"
        "set /Player/PlayerCamera:Camera.clearColor \"1 0 1 1\"\n"
        "teleport /Player 0 0 8.5\nlook /Shop/Door\nframes 2\nscreenshot " + Shot("front.png") + "\n"
        "hide /Shop/Computer/Screen\n"  // its light blue would read as sky
        "teleport /Player 0.5 0 1.2\nlook /Shop/Computer\nframes 2\nscreenshot " + Shot("back.png") + "\n";
    ASSERT_EQ(Run(script, errors), 0) << errors;
    for (const char* shot : {"front.png", "back.png"}) {
        Png png;
        ASSERT_TRUE(png.Load(Shot(shot))) << shot;
        long holes = 0;
        int firstX = -1, firstY = -1;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x) {
                const unsigned char* p = png.At(x, y);
                const bool magenta = p[0] > 150 && p[2] > 150 && p[1] < 80;
                const bool sky = p[2] > 170 && p[2] > p[0] + 50;
                if (magenta || sky) {
                    if (holes++ == 0) firstX = x, firstY = y;
                }
            }
        EXPECT_EQ(holes, 0) << shot << ": sky through the walls, first at " << firstX << "," << firstY << " "
                            << (holes ? Describe(png.At(firstX, firstY)) : "");
    }
}

// Mean brightness (0..255, the channels' average) of a rectangle of the screenshot.
double MeanBrightness(const Png& png, int x0, int y0, int x1, int y1) {
    double sum = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = png.At(x, y);
            sum += (p[0] + p[1] + p[2]) / 3.0;
        }
    return sum / (static_cast<double>(x1 - x0) * (y1 - y0));
}

// Inside the shop no sunlight leaks in where the front wall meets the left
// wall: the sun comes from the front, so the left wall's inner face is in the
// front wall's shadow right up to the corner. Looking at the corner, the wall
// either side of it is an even shade, with no bright line down the joint.
TEST_F(WindowedGame, NoSunlightLeaksDownTheShopsInnerFrontCorner) {
    std::string errors;
    const std::string script =
        "load GamePlay\nwait 5.5\nhide /HUD\nhide /Markers\n"
        "teleport /Player -2 0 3.5\nlook /Shop/FrontWallLeft\nframes 2\nscreenshot " + Shot("corner.png") + "\n";
    ASSERT_EQ(Run(script, errors), 0) << errors;
    Png png;
    ASSERT_TRUE(png.Load(Shot("corner.png")));
    // The corner runs down the view near x = 315, between the ceiling and the
    // skirting; the first window's frame starts at x = 380.
    int brightest = 0, atX = -1, atY = -1;
    for (int y = 340; y < 570; y += 5) {
        const double mean = MeanBrightness(png, 250, y, 370, y + 1);
        for (int x = 250; x < 370; ++x) {
            const unsigned char* p = png.At(x, y);
            const int over = static_cast<int>((p[0] + p[1] + p[2]) / 3.0 - mean);
            if (over > brightest) brightest = over, atX = x, atY = y;
        }
    }
    EXPECT_LT(brightest, 20) << "a light line down the corner, " << brightest << " over its row at " << atX << ","
                             << atY;
}


// The renderer keeps the shadow map of what stands still and draws only
// what moves over it; a box that stood long enough to be kept and is then
// moved must shadow exactly as if it had always stood at its new place.
TEST_F(WindowedGame, AStillBoxMovedCastsItsShadowAtItsNewPlaceOnly) {
    std::string errors;
    // A sun from over the left shoulder throws the shadows towards the camera, in view.
    const std::string kLowSun = "set /Sun:Light.direction \"0.7 -1 -0.8\"\n";
    const std::string moving =
        "load Window3D\nhide /Person\n" + kLowSun + "frames 40\nscreenshot " + Shot("before.png") +
        "\nteleport /RedBox -4 0.5 -1\nframes 2\nscreenshot " + Shot("moved.png") + "\n";
    ASSERT_EQ(Run(moving, errors), 0) << errors;
    // A game of its own, so nothing it kept from the first picture can hide a fault.
    const std::string still =
        "load Window3D\nhide /Person\n" + kLowSun + "teleport /RedBox -4 0.5 -1\nframes 40\nscreenshot " + Shot("fresh.png") + "\n";
    ASSERT_EQ(Run(still, errors), 0) << errors;
    Png before, moved, fresh;
    ASSERT_TRUE(before.Load(Shot("before.png")));
    ASSERT_TRUE(moved.Load(Shot("moved.png")));
    ASSERT_TRUE(fresh.Load(Shot("fresh.png")));
    long changed = 0, differ = 0;
    for (int y = 0; y < moved.height; ++y)
        for (int x = 0; x < moved.width; ++x) {
            changed += !Near(before.At(x, y), moved.At(x, y)[0], moved.At(x, y)[1], moved.At(x, y)[2], 24);
            differ += !Near(fresh.At(x, y), moved.At(x, y)[0], moved.At(x, y)[1], moved.At(x, y)[2], 24);
        }
    EXPECT_GT(changed, 2000) << "the box did not move on screen";
    EXPECT_LT(differ, 200) << "the moved box's picture differs from a fresh one in " << differ
                           << " pixels: an old shadow stayed or the new one is missing";
}

// A placement preview's colour has an alpha under 1: it is blended over what
// stands behind it (here the red box at alpha 0.35 against the same view
// with the box hidden and opaque), not drawn solid.
TEST_F(WindowedGame, ASeeThroughMeshIsBlendedOverWhatIsBehindIt) {
    std::string errors;
    const std::string script = "load Window3D\nhide /Person\nframes 3\nscreenshot " + Shot("opaque.png") +
                               "\nhide /RedBox\nframes 3\nscreenshot " + Shot("hidden.png") +
                               "\nshow /RedBox\nset /RedBox:MeshRenderer.color \"0.9 0.15 0.1 0.35\"\nframes 3\n"
                               "expect render:instances == 6\nscreenshot " + Shot("ghost.png") + "\n";
    ASSERT_EQ(Run(script, errors), 0) << errors;
    Png opaque, hidden, ghost;
    ASSERT_TRUE(opaque.Load(Shot("opaque.png")));
    ASSERT_TRUE(hidden.Load(Shot("hidden.png")));
    ASSERT_TRUE(ghost.Load(Shot("ghost.png")));
    // The box is where hiding it changed the red most.
    int x0 = opaque.width, x1 = -1, y0 = opaque.height, y1 = -1;
    for (int y = 0; y < opaque.height; ++y)
        for (int x = 0; x < opaque.width; ++x)
            if (opaque.At(x, y)[0] - hidden.At(x, y)[0] > 80) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    ASSERT_GT(x1 - x0, 40) << "the red box is not on screen";
    ASSERT_GT(y1 - y0, 40) << "the red box is not on screen";
    const int at[][2] = {{(x0 + x1) / 2, (y0 + y1) / 2}, {(3 * x0 + x1) / 4, (y0 + 3 * y1) / 4}};
    for (const auto& p : at) {
        const unsigned char *o = opaque.At(p[0], p[1]), *h = hidden.At(p[0], p[1]);
        const auto blend = [&](int k) { return static_cast<int>(0.35f * o[k] + 0.65f * h[k] + 0.5f); };
        EXPECT_TRUE(Near(ghost.At(p[0], p[1]), blend(0), blend(1), blend(2), 10))
            << "at " << p[0] << "," << p[1] << " the ghost is " << Describe(ghost.At(p[0], p[1])) << ", the box "
            << Describe(o) << ", behind it " << Describe(h);
    }
}

// Anti-aliasing: a pale slab turned 20 degrees against a dark sky. Drawn
// with 4 samples its slanted edges take shades between the two; without,
// every pixel is one or the other. The software renderer draws none by
// default (4 samples more than double its frame).
TEST_F(WindowedGame, FourSamplesSmoothTheSlantedEdgesAndTheSoftwareRendererDrawsNoneByDefault) {
    const auto shadesBetween = [](const Png& png) {
        long n = 0;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x) {
                const int r = png.At(x, y)[0];  // the sky's red is 26, the slab's about 200
                n += r > 60 && r < 180;
            }
        return n;
    };
    const struct {
        const char* flags;
        int samples;
        long leastBetween, mostBetween;
    } cases[] = {{"", 0, 0, 20}, {"--msaa 0", 0, 0, 20}, {"--msaa 4", 4, 300, 100000}};
    for (const auto& c : cases) {
        std::string errors;
        const std::string script = "load WindowEdges\nframes 3\nexpect render:msaa == " + std::to_string(c.samples) +
                                   "\nscreenshot " + Shot("edges.png") + "\n";
        ASSERT_EQ(Run(script, errors, c.flags), 0) << c.flags << ": " << errors;
        Png png;
        ASSERT_TRUE(png.Load(Shot("edges.png"))) << c.flags;
        const long between = shadesBetween(png);
        EXPECT_GE(between, c.leastBetween) << "'" << c.flags << "': " << between << " edge pixels between slab and sky";
        EXPECT_LE(between, c.mostBetween) << "'" << c.flags << "': " << between << " edge pixels between slab and sky";
        EXPECT_TRUE(Near(png.At(640, 360), 201, 199, 199, 20)) << c.flags << ": the slab's middle is "
                                                             << Describe(png.At(640, 360));
    }
}

// Inside the shop the ceiling lamps light the floor, the walls and the
// ceiling: none of them near black, and each clearly darker with the lamps
// switched off (so it is the lamps that light them, not the sky's ambient).
TEST_F(WindowedGame, TheShopsLampsLightItsFloorWallsAndCeiling) {
    std::string errors;
    std::string off;
    for (int i = 0; i < 9; ++i) off += "set /Shop/Look/Lamp" + std::to_string(i) + ":PointLight.intensity 0\n";
    const std::string script =
        "load GamePlay\nwait 5.5\nhide /HUD\nhide /Markers\n"
        "teleport /Player 5.5 0 11\nlook /Shop/Door\nframes 2\nexpect render:lamps == 9\nscreenshot " + Shot("lit.png") +
        "\n" + off + "frames 2\nexpect render:lamps == 0\nscreenshot " + Shot("dark.png") + "\n";
    ASSERT_EQ(Run(script, errors), 0) << errors;
    Png lit, dark;
    ASSERT_TRUE(lit.Load(Shot("lit.png")));
    ASSERT_TRUE(dark.Load(Shot("dark.png")));
    // From the back corner towards the door: floor below, the left wall and the ceiling above.
    const struct {
        const char* what;
        int x0, y0, x1, y1;
    } areas[] = {{"floor", 300, 520, 1000, 700}, {"left wall", 40, 260, 240, 400}, {"ceiling", 200, 10, 560, 90}};
    for (const auto& a : areas) {
        const double on = MeanBrightness(lit, a.x0, a.y0, a.x1, a.y1);
        const double without = MeanBrightness(dark, a.x0, a.y0, a.x1, a.y1);
        EXPECT_GT(on, 40.0) << a.what << " is near black with the lamps on";
        EXPECT_GT(on, without + 12.0) << a.what << ": the lamps add little (" << on << " on, " << without << " off)";
    }
}

TEST(WindowedGameWithoutDisplay, SaysToRunHeadlessAndExitsWithStatus2) {
    const fs::path err = fs::temp_directory_path() / ("hemline_nodisplay_" + std::to_string(::getpid()) + ".txt");
    const std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= '") + HEMLINE_BIN +
                            "' --window 640x480 --scenes '" + HEMLINE_FIXTURES_DIR + "' --save '" +
                            (fs::temp_directory_path() / "hemline_nodisplay.sqlite3").string() +
                            "' --scene WindowMenu 2> '" + err.string() + "'";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string text = ReadAll(err);
    EXPECT_NE(text.find("--headless"), std::string::npos) << text;
    fs::remove(err);
}

}  // namespace
