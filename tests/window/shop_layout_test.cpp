// Where the shop's widgets land on common window shapes, worked out the way
// the presenter lays them out: what the player has to read is never under
// the banner ad, a button or another label.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/game_classes.h"
#include "engine/ads/ads_service.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/engine_classes.h"
#include "engine/scene/scene.h"
#include "engine/ui/widgets.h"
#include "engine/ui/world_canvas.h"
#include "engine/view/render.h"
#include "platform/window/widget_layout.h"

namespace hm {
namespace {

struct Window {
    const char* name;
    Vec2 size;
};
// 16:9 small and large, 16:10 and an ultra-wide screen.
const Window kWindows[] = {
    {"1280x720", {1280, 720}}, {"1920x1080", {1920, 1080}}, {"1280x800", {1280, 800}}, {"2560x1080", {2560, 1080}}};

// The comparisons are strict, so boxes that only share an edge count as apart: with a.max.x and
// b.min.x both 200, 200 < 200 is false.
bool Overlap(const ScreenBox& a, const ScreenBox& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

std::string Describe(const ScreenBox& b) {
    return "(" + std::to_string(static_cast<int>(b.min.x)) + "," + std::to_string(static_cast<int>(b.min.y)) + ")-(" +
           std::to_string(static_cast<int>(b.max.x)) + "," + std::to_string(static_cast<int>(b.max.y)) + ")";
}

class ShopLayout : public ::testing::Test {
protected:
    // Classes, scene folder and library are set up before LoadSceneNow, which needs them. A failed
    // ASSERT here makes gtest skip the test body, so the tests can rely on a loaded scene;
    // TearDown still runs.
    void SetUp() override {
        Log::SetEcho(false);
        RegisterEngineClasses();
        RegisterGameClasses();
        scenes.AddFolder(HEMLINE_SCENES_DIR);
        world.SetSceneLibrary(&scenes);
        std::string error;
        ASSERT_TRUE(world.LoadSceneNow("GamePlay", error)) << error;
    }
    void TearDown() override { world.Shutdown(); }

    // The widget's box in window pixels: its Rects from the canvas down. A
    // canvas inside another is a layer laid out against the window, its own
    // Rect included; a top canvas lays its children in the whole window.
    ScreenBox Box(const std::string& path, Vec2 window) {
        // Box itself reads no active flag, so a panel that is hidden at the start can be measured
        // without opening it first.
        GameObject* o = world.FindPath(path);
        EXPECT_NE(o, nullptr) << path;
        // EXPECT does not leave the function, so the explicit return is what prevents the null
        // pointer from being used.
        if (!o) return {};
        std::vector<GameObject*> chain;
        const Canvas* canvas = nullptr;
        // The climb stops at the nearest canvas and collects objects from the widget upwards, the
        // reverse of the order layout needs.
        for (GameObject* at = o; at; at = at->parent()) {
            if (const Canvas* c = at->GetComponent<Canvas>()) {
                canvas = c;
                bool nested = false;
                // A canvas anywhere further up makes this one nested, not just one on the direct
                // parent.
                for (GameObject* up = at->parent(); up; up = up->parent())
                    nested = nested || up->GetComponent<Canvas>() != nullptr;
                // Only the nested canvas's own Rect joins the chain. Rects above it are left out,
                // because layout starts again from the window at this canvas.
                if (nested) chain.push_back(at);
                break;
            }
            chain.push_back(at);
        }
        EXPECT_NE(canvas, nullptr) << path << " is on no canvas";
        if (!canvas) return {};
        // Start box and final scale must come from the same reference resolution. Mixing in the
        // outer canvas's would shift and resize the result whenever the two differ.
        LayoutBox box = CanvasBox(canvas->referenceResolution, window);
        // Walking the chain backwards goes from the canvas side down to the widget, each result
        // being the parent box of the next step.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) box = LayoutChild(box, (*it)->GetComponent<Rect>());
        return ToScreen(box, CanvasScale(canvas->referenceResolution, window), window.y);
    }
    // The standard banner at the top centre, as the presenter draws it.
    static ScreenBox Banner(Vec2 window) {
        // The banner grows with window height but not below its nominal size: 720 gives 1.125,
        // 1080 gives 1.6875, and anything under 640 stays at 1.
        const float dp = std::max(1.0f, window.y / 640.0f);
        const Vec2 size(kStandardBannerSize.width * dp, kStandardBannerSize.height * dp);
        // The position is already in top-down window pixels, so y = 0 is the top edge and the box
        // can be compared with Box's results directly.
        const Vec2 at((window.x - size.x) * 0.5f, 0.0f);
        return {at, at + size};
    }
    // A label hung in the world, drawn facing the view at its object's place:
    // the box of the widget at `path` on it, seen from `camera`.
    ScreenBox InWorld(const std::string& path, const std::string& canvasPath, const Camera& camera, Vec2 window) {
        GameObject* hung = world.FindPath(canvasPath);
        const auto* canvas = hung ? hung->GetComponent<Canvas>() : nullptr;
        const auto* wc = hung ? hung->GetComponent<WorldCanvas>() : nullptr;
        EXPECT_TRUE(canvas && wc) << canvasPath;
        if (!canvas || !wc) return {};
        const Transform& ct = camera.transform();
        const Vec3 eye = ct.position();
        const glm::mat4 view = glm::lookAt(eye, eye + ct.forward(), ct.up());
        // glm takes the vertical field of view, with the aspect as width over height. A wider
        // window therefore shows more at the sides and leaves the label's pixel size unchanged at
        // equal height.
        const glm::mat4 proj = glm::perspective(glm::radians(camera.fieldOfView), window.x / window.y,
                                                camera.nearClip, camera.farClip);
        // Only the object's origin is projected. A label facing the view lies at one depth, so
        // clip.w, the distance along the view direction, serves for the whole of it. The object
        // has to be in front of the camera, since w is divided by below.
        const Vec4 clip = proj * view * Vec4(hung->transform().position(), 1.0f);
        const Vec2 ndc = Vec2(clip.x, clip.y) / clip.w;
        // Normalised y points up and pixel y points down, hence 1 - ndc.y: 1 maps to pixel 0 and
        // -1 to the window height.
        const Vec2 centre((ndc.x + 1.0f) * 0.5f * window.x, (1.0f - ndc.y) * 0.5f * window.y);
        // At depth w the view is 2 * w * tan(fov / 2) metres high. With 60 degrees, w = 2 and a
        // 720 pixel window that is about 2.31 m, or 312 pixels a metre.
        const float pixelsPerMetre = window.y / (2.0f * std::tan(glm::radians(camera.fieldOfView) * 0.5f) * clip.w);
        // The canvas's reference width spans wc->width metres, so this is pixels per canvas unit,
        // the same kind of scale that CanvasScale gives for a flat canvas.
        const float scale = pixelsPerMetre * wc->width / canvas->referenceResolution.x;
        // The centre goes back into bottom-up canvas units so that LayoutChild and ToScreen can be
        // used unchanged. At height 720, scale 0.5 and centre.y 540 this gives 360, and ToScreen
        // returns 720 - 180 = 540.
        const Vec2 c(centre.x / scale, (window.y - centre.y) / scale);
        LayoutBox box{c - canvas->referenceResolution * 0.5f, c + canvas->referenceResolution * 0.5f};
        std::vector<GameObject*> chain;
        // The hung object is left out of the chain because its box was just built from the
        // projection. Passing canvasPath itself as the path gives the whole label.
        for (GameObject* at = world.FindPath(path); at && at != hung; at = at->parent()) chain.push_back(at);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) box = LayoutChild(box, (*it)->GetComponent<Rect>());
        return ToScreen(box, scale, window.y);
    }
    // A clash is reported without ending the test, so one run lists the clashes for all windows.
    void ExpectApart(const char* what, const ScreenBox& a, const ScreenBox& b) {
        EXPECT_FALSE(Overlap(a, b)) << what << ": " << Describe(a) << " and " << Describe(b);
    }

    // The world holds a pointer to the library. Members are destroyed in reverse order, so
    // declaring scenes first keeps it alive until world is gone.
    SceneLibrary scenes;
    World world;
};

TEST_F(ShopLayout, TheLoadingAdLabelAndTheComputersCashSitBesideTheBannerClearOfTheHudAndTheTabs) {
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        const ScreenBox loading = Box("/Overlay/LoadingAdObject", w.size);
        ExpectApart("banner", loading, Banner(w.size));
        // These are checked together although they belong to different canvases, because Box
        // brings them all to window pixels.
        for (const char* other : {"/HUD/PauseButton", "/HUD/CashBox", "/ComputerCanvas/ComputerOnScreen/TabButtonShop",
                                  "/ComputerCanvas/ComputerOnScreen/TabButtonCart",
                                  "/ComputerCanvas/ComputerOnScreen/CashSign"})
            ExpectApart(other, loading, Box(other, w.size));
        EXPECT_GE(loading.min.y, 0.0f) << "inside the window";
        for (const char* cash : {"/ComputerCanvas/ComputerOnScreen/CashSign", "/ComputerCanvas/ComputerOnScreen/CashText"})
            ExpectApart(cash, Box(cash, w.size), Banner(w.size));
    }
}

TEST_F(ShopLayout, TheWarningAndTheCartsMessagesLeaveTheComputersTabsAndTheWalkingControlsReadable) {
    const char* computer[] = {"/ComputerCanvas/ComputerOnScreen/TabButtonCart",
                              "/ComputerCanvas/ComputerOnScreen/TabShop/Title",
                              "/ComputerCanvas/ComputerOnScreen/TabShop/FurniturePanel",
                              "/ComputerCanvas/ComputerOnScreen/TabShop/RawPanel","/ComputerCanvas/ComputerOnScreen/TabWholesale/Title",
                              "/ComputerCanvas/ComputerOnScreen/TabWholesale/Intro",
                              "/ComputerCanvas/ComputerOnScreen/TabWholesale/DrawButton",
                              "/ComputerCanvas/ComputerOnScreen/TabWholesale/Offer4",
                              "/ComputerCanvas/ComputerOnScreen/TabWholesale/Approved",
                              "/ComputerCanvas/ComputerOnScreen/TabWholesale/OfferPanel",
                              "/ComputerCanvas/ComputerOnScreen/TabCart/OrderButton",
                              "/ComputerCanvas/ComputerOnScreen/TabCart/Title",
                              "/HUD/WalkCanvas/Joystick",
                              "/HUD/ScanButton",
                              "/HUD/DropBtn"};
    // 4 windows, 3 messages and 15 widgets make 180 pairs. The nested traces name the window and
    // the message in a failure, while ExpectApart names the widget.
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        for (const char* message : {"/HUD/WarringImage", "/HUD/NotificationImage", "/HUD/BuySuccessfully"}) {
            SCOPED_TRACE(message);
            const ScreenBox box = Box(message, w.size);
            for (const char* other : computer) ExpectApart(other, box, Box(other, w.size));
            // Pixel y runs down, so max.y is the message's lower edge and this keeps it above the
            // window's bottom.
            EXPECT_LE(box.max.y, w.size.y) << "inside the window";
        }
    }
}

TEST_F(ShopLayout, CashLabelsCarryTheirSignAndCartRowsTheirNamesBesideTheOtherParts) {
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        const std::string pc = "/ComputerCanvas/ComputerOnScreen/";
        const ScreenBox sign = Box(pc + "CashSign", w.size);
        const ScreenBox cash = Box(pc + "CashText", w.size);
        ExpectApart("cash", sign, cash);
        // Together with the next check, this keeps the gap between sign and number above -1 and at
        // most 20 pixels. The first alone would accept a sign far to the left, the second alone
        // one that runs into the digits.
        EXPECT_LT(sign.max.x, cash.min.x + 1.0f) << "the $ stands before the number";
        EXPECT_NEAR(sign.max.x, cash.min.x, 20.0f) << "right before the number, which is written from the left";
        ExpectApart("exit", cash, Box(pc + "ExitButton", w.size));
        for (int row = 0; row < 6; ++row) {
            const std::string r = pc + "TabCart/Row" + std::to_string(row) + "/";
            const ScreenBox name = Box(r + "Name", w.size);
            ExpectApart("picture", name, Box(r + "Picture", w.size));
            ExpectApart("minus", name, Box(r + "Minus", w.size));
        }
    }
    // The text does not depend on the window, so it is checked once, outside the loop.
    for (const char* path : {"/ComputerCanvas/ComputerOnScreen/CashSign", "/HUD/CashBox/CashSign"}) {
        const GameObject* o = world.FindPath(path);
        const Text* sign = o ? o->GetComponent<Text>() : nullptr;
        ASSERT_NE(sign, nullptr) << path;
        EXPECT_EQ(sign->text, "$") << path;
    }
}

// A box in the hands hangs at the hold point, low on the right; its label's
// count must read beside the shelf buttons that come up while it is carried.
TEST_F(ShopLayout, TheCarriedBoxsCountIsClearOfTheButtonsShownWhileCarrying) {
    GameObject* original = world.FindPath("template:ProductBox");
    ASSERT_NE(original, nullptr);
    Transform* hold = &world.FindPath("/Player/PlayerCamera/HoldPoint")->transform();
    // A copy is parented to the hold point, which sits below the camera. Its place in the view is
    // therefore fixed, wherever the player stands or looks.
    GameObject* box = world.Instantiate(original, hold);
    // Setting the pose explicitly puts the box exactly on the hold point, so the measurement does
    // not rest on the pose the template was saved with.
    box->transform().SetPositionAndRotation(hold->position(), hold->rotation());
    // The path is asked from the copy so that the lookup finds this box's label and not the
    // template's.
    const std::string label = box->Path() + "/Label";
    const Camera& camera = *world.FindPath("/Player/PlayerCamera")->GetComponent<Camera>();
    for (const Window& w : kWindows) {
        SCOPED_TRACE(w.name);
        const ScreenBox count = InWorld(label + "/Count", label, camera, w.size);
        // This also backs up the checks below: a label shrunk to almost nothing would clear the
        // buttons easily while being unreadable.
        EXPECT_GT(count.max.x - count.min.x, 10.0f) << "the count is drawn at a readable size";
        for (const char* button : {"/HUD/ItemTakeBtn", "/HUD/ItemPlaceBtn", "/HUD/DropBtn", "/HUD/DustBinBtn",
                                   "/HUD/PlaceBtn", "/HUD/LoadButton", "/HUD/ScanButton"})
            ExpectApart(button, count, Box(button, w.size));
        // Both shelf buttons can be up while a box is carried, so they must not cover each other
        // either.
        ExpectApart("take one beside put one on", Box("/HUD/ItemTakeBtn", w.size), Box("/HUD/ItemPlaceBtn", w.size));
    }
}

}  // namespace
}  // namespace hm
