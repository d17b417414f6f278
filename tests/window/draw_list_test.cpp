// What the renderer keeps of a scene and picks from it each frame, checked
// without a window: gathered once per change of the scene, culled to the
// view, batched nearest first, and following meshes, materials and outlines
// changed in place.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/world.h"
#include "engine/view/animation.h"
#include "engine/view/meshes.h"
#include "engine/view/render.h"
#include "platform/window/draw_list.h"

namespace hm {
namespace {

// The result is an index into MeshNames(), the number a batch carries in its mesh field. A name
// that is not in the list gives names.size(), one past the last index, rather than an error or -1.
int MeshId(const std::string& name) {
    const auto& names = MeshNames();
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
}

// Works as MeshId does, over TexturePatterns(). An unknown name gives the list's size, so a check
// for a batch without a texture has to compare with a literal -1.
int TextureId(const std::string& name) {
    const auto& names = TexturePatterns();
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
}

// A camera at the origin looking along +z, 60 degrees, 100 m deep.
Frustum ViewAlongZ() {
    // Half the view's height at distance z is z * tan(30°), and half its width is 16/9 of that. At
    // z = 6 this is about 3.5 m up and 6.2 m to the side, which is the room the tests have to
    // place things in.
    const glm::mat4 proj = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.1f, 100.0f);
    return Frustum::FromMatrix(proj * glm::lookAt(Vec3(0.0f), Vec3(0, 0, 1), Vec3(0, 1, 0)));
}

// The position is local, so with a parent it counts from the parent; without one it is the place
// in the world. The renderer is returned so that a test can go on to change its colour, material
// or transform.
MeshRenderer* Mesh(World& world, const std::string& name, const std::string& mesh, const Vec3& at,
                   GameObject* parent = nullptr) {
    GameObject* o = world.CreateObject(name, parent);
    o->transform().SetLocalPosition(at);
    auto* mr = o->AddComponent<MeshRenderer>();
    mr->mesh = mesh;
    return mr;
}

// The model matrix is stored column by column, so elements 12, 13 and 14 are the translation and
// 14 is the world z. The tests tell instances apart by it.
float InstanceZ(const DrawInstance& i) { return i.model[14]; }

// The eye at the origin looking along +z, the sun high in front of it.
TEST(DrawList, BoxesWhoseSeenFacesAllTurnFromTheSunGetABatchWithoutTheShadowLookUp) {
    // The away field is the sunAway mark expected of the one batch that the mesh makes.
    struct Case {
        const char* what;
        const char* mesh;
        Vec3 at, scale;
        bool away;
    };
    const Case cases[] = {
        {"a ceiling overhead: only its underside is seen", "box", {0, 3, 6}, {14, 0.1f, 14}, true},
        {"a floor below: its top is seen and lit", "box", {0, -1.7f, 6}, {14, 0.1f, 14}, false},
        {"a wall ahead: its face towards the eye turns from the sun in front", "box", {0, 0, 8}, {6, 4, 0.3f}, true},
        {"a box up and to the side: its top is not seen, its side turns from the sun", "box", {5, 3, 6}, {1, 1, 1}, true},
        {"a box below: its lit top is seen", "box", {0, -3, 6}, {1, 1, 1}, false},
        {"a plane overhead is seen from behind: culled", "plane", {0, 3, 6}, {4, 1, 4}, true},
        {"a plane below shows its lit face", "plane", {0, -1, 6}, {4, 1, 4}, false},
        {"any other mesh keeps its shadow look-up", "sphere", {0, 3, 6}, {1, 1, 1}, false},
    };
    // This points from the scene towards the sun. A face is lit when its normal has a positive dot
    // product with it: a top gives +0.71, an underside or a face towards the eye gives -0.71. The
    // side of the box at x = 5 gives exactly 0, and the table expects that to count as turned
    // away.
    const Vec3 toSun = glm::normalize(Vec3(0.0f, 1.0f, 1.0f));
    for (const Case& c : cases) {
        // A fresh world for each case keeps the mesh alone in the scene, so that batches[0] can be
        // no other object's.
        World world;
        Mesh(world, "Thing", c.mesh, c.at)->transform().SetLocalScale(c.scale);
        DrawList list;
        list.Update(world);
        DrawPass pass;
        list.Select(ViewAlongZ(), Vec3(0.0f), true, pass, nullptr, &toSun);
        ASSERT_EQ(pass.batches.size(), 1u) << c.what;
        EXPECT_EQ(pass.batches[0].sunAway, c.away) << c.what;
        // The same pass is filled again, so a mark left over from the selection with a sun would
        // show up here.
        list.Select(ViewAlongZ(), Vec3(0.0f), true, pass);
        EXPECT_FALSE(pass.batches[0].sunAway) << c.what << ": without a sun nothing is marked";
    }
}

// Six boxes and spheres are placed so that one each fails by being behind, to the side and too
// deep, while the other three form two batches with a known order.
TEST(DrawList, OnlyWhatTouchesTheViewIsDrawnAndTheNearestBatchAndInstanceComeFirst) {
    World world;
    Mesh(world, "FarSphere", "sphere", {0, 0, 30});
    Mesh(world, "FarBox", "box", {1, 0, 12});
    Mesh(world, "NearBox", "box", {-1, 0, 4});
    Mesh(world, "Behind", "box", {0, 0, -10});
    Mesh(world, "FarToTheSide", "box", {100, 0, 5});
    Mesh(world, "BeyondTheFarClip", "box", {0, 0, 150});
    DrawList list;
    list.Update(world);
    // The count is taken before any culling: the three objects that no view will pick are still
    // among the items gathered.
    EXPECT_EQ(list.shownItems(), 6);

    DrawPass pass;
    list.Select(ViewAlongZ(), Vec3(0.0f), true, pass);
    ASSERT_EQ(pass.instances.size(), 3u) << "behind, beside and beyond the view are culled";
    ASSERT_EQ(pass.batches.size(), 2u);
    EXPECT_EQ(pass.batches[0].mesh, MeshId("box")) << "the batch with the nearest instance is drawn first";
    EXPECT_EQ(pass.batches[0].count, 2u);
    EXPECT_FLOAT_EQ(InstanceZ(pass.instances[0]), 4.0f) << "and its nearest instance first";
    EXPECT_FLOAT_EQ(InstanceZ(pass.instances[1]), 12.0f);
    EXPECT_EQ(pass.batches[1].mesh, MeshId("sphere_far")) << "30 m away a sphere is drawn coarser";
    // The sphere's centre is 30 m away, and the reach has to include its extent beyond that. The
    // tolerance accepts 29.8 to 31.2 m, so a somewhat loose bound passes too.
    EXPECT_NEAR(pass.batches[1].farthest, 30.5f, 0.7f) << "how far the batch reaches (its fog)";

    // The sun's box: an orthographic volume 10 m across around x = 100 takes only what is in it.
    const glm::mat4 sun = glm::ortho(-5.0f, 5.0f, -5.0f, 5.0f, 1.0f, 50.0f) *
                          glm::lookAt(Vec3(100, 20, 5), Vec3(100, 0, 5), Vec3(0, 0, 1));
    // The sun looks straight down from y = 20, which is why its up vector is +z and not +y. The
    // volume spans x 95 to 105 and z 0 to 10, so it holds the box that the camera's view culled. A
    // count of 1 also shows that the pass is emptied before it is filled again.
    list.Select(Frustum::FromMatrix(sun), Vec3(0.0f), false, pass);
    ASSERT_EQ(pass.instances.size(), 1u);
    EXPECT_FLOAT_EQ(pass.instances[0].model[12], 100.0f);
}

// A sphere (a head, a hand) is drawn with its coarser version beyond a few
// metres and always in a shadow map; a mesh without one never changes.
TEST(DrawList, RoundMeshesAreDrawnCoarserFarAwayAndInTheShadowMap) {
    World world;
    MeshRenderer* ball = Mesh(world, "Ball", "sphere", {0, 0, 3});
    MeshRenderer* crate = Mesh(world, "Crate", "box", {0, 0, 3});
    DrawList list;
    DrawPass pass;
    // Finds the batch that holds the renderer's instance and returns its mesh. Instances carry no
    // name here, so they are matched by exact world x and z; two objects at the same x and z could
    // not be told apart. The list is updated first so that a move just made is already in the
    // instances.
    const auto meshOf = [&](const MeshRenderer* mr, bool view) {
        list.Update(world);
        if (view) list.Select(ViewAlongZ(), Vec3(0.0f), true, pass);
        else list.SelectCasters(ViewAlongZ(), DrawList::Casters::All, pass);
        for (const DrawBatch& b : pass.batches)
            for (uint32_t i = b.first; i < b.first + b.count; ++i)
                if (InstanceZ(pass.instances[i]) == mr->transform().position().z &&
                    pass.instances[i].model[12] == mr->transform().position().x)
                    return b.mesh;
        // No MeshId is ever -1, so an object that was culled or not gathered fails the comparison
        // instead of passing by chance.
        return -1;
    };
    // Both objects were made at (0, 0, 3). Moving the crate to x = 2 gives each its own position
    // for the lookup in meshOf.
    crate->transform().SetLocalPosition({2, 0, 3});
    EXPECT_EQ(meshOf(ball, true), MeshId("sphere")) << "near";
    EXPECT_EQ(meshOf(ball, false), MeshId("sphere_far")) << "in the shadow map";
    EXPECT_EQ(meshOf(crate, false), MeshId("box"));
    ball->transform().SetLocalPosition({0, 0, 20});
    EXPECT_EQ(meshOf(ball, true), MeshId("sphere_far")) << "far";
    crate->transform().SetLocalPosition({2, 0, 20});
    EXPECT_EQ(meshOf(crate, true), MeshId("box"));
}

TEST(DrawList, ASteadySceneIsGatheredOnceAndEveryChangeOfWhatItHoldsGathersItAgain) {
    World world;
    MeshRenderer* a = Mesh(world, "A", "box", {0, 0, 5});
    Mesh(world, "B", "box", {0, 0, 6});
    DrawList list;
    list.Update(world);
    // The count after the first Update is the baseline, so the test does not depend on how many
    // gatherings that first call takes.
    const uint64_t first = list.rebuilds();
    for (int i = 0; i < 5; ++i) {
        a->transform().SetLocalPosition(a->transform().localPosition() + Vec3(0.1f, 0, 0));  // moving is no change of what the scene holds
        a->color = Vec4(0.5f);
        list.Update(world);
    }
    EXPECT_EQ(list.rebuilds(), first) << "moved and recoloured, nothing to gather again";

    struct Step {
        const char* what;
        std::function<void()> change;
        // Shown items expected after the step, counted with the effects of the earlier steps still
        // in place.
        int shown;
    };
    // Set by the step that makes an object and read by the two after it, through capture by
    // reference. Those three steps must therefore keep their order.
    GameObject* c = nullptr;
    // The steps build on each other: from A and B the count goes 1, 2, 1, 2, then 3 with C, 4 with
    // its copy, and back to 3 when C is destroyed, since the copy stays. Destroy is followed by a
    // frame of zero length before the list is looked at.
    const Step steps[] = {
        {"an object switched off", [&] { a->gameObject()->SetActive(false); }, 1},
        {"switched on again", [&] { a->gameObject()->SetActive(true); }, 2},
        {"a renderer disabled", [&] { a->SetEnabled(false); }, 1},
        {"enabled again", [&] { a->SetEnabled(true); }, 2},
        {"an object made", [&] { c = Mesh(world, "C", "sphere", {0, 0, 7})->gameObject(); }, 3},
        {"a copy of it made", [&] { world.Instantiate(c); }, 4},
        {"an object destroyed", [&] { world.Destroy(c); world.Frame(0.0f); }, 3},
    };
    for (const auto& s : steps) {
        const uint64_t before = list.rebuilds();
        s.change();
        list.Update(world);
        // Compared with the count just before the step, and with greater-than, because one change
        // may cause more than one gathering.
        EXPECT_GT(list.rebuilds(), before) << s.what;
        EXPECT_EQ(list.shownItems(), s.shown) << s.what;
    }
}

// Shadow casters kept still for kSettleFrames Updates settle (the renderer
// keeps their shadow map); a move, a hide or an animator makes one moving
// again, and each change of the settled set moves settledVersion.
TEST(DrawList, CastersKeptStillSettleAndAMoveOrHideUnsettlesThem) {
    World world;
    MeshRenderer* crate = Mesh(world, "Crate", "box", {0, 0, 5});
    MeshRenderer* walker = Mesh(world, "Walker", "person", {1, 0, 5});
    // The animator is given nothing to play and the walker is never moved, yet its mere presence
    // has to keep the walker among the moving casters.
    walker->gameObject()->AddComponent<Animator>();
    DrawList list;
    // The camera's frustum stands in for the sun's volume; both casters at z = 5 lie inside it, so
    // culling plays no part in the counts.
    const Frustum sun = ViewAlongZ();
    DrawPass settled, moving;
    const auto count = [&](DrawList::Casters which, DrawPass& pass) {
        list.SelectCasters(sun, which, pass);
        return pass.instances.size();
    };
    // Starting at 1 makes this kSettleFrames - 1 updates, one short of settling. The single Update
    // after the checks is the one that tips the crate over.
    for (uint32_t i = 1; i < DrawList::kSettleFrames; ++i) list.Update(world);
    EXPECT_EQ(count(DrawList::Casters::Settled, settled), 0u) << "settled a frame early";
    EXPECT_EQ(count(DrawList::Casters::Moving, moving), 2u);
    uint64_t version = list.settledVersion();
    list.Update(world);
    EXPECT_EQ(count(DrawList::Casters::Settled, settled), 1u) << "the still crate settles, the posed walker never";
    EXPECT_EQ(count(DrawList::Casters::Moving, moving), 1u);
    EXPECT_GT(list.settledVersion(), version);
    // Settled and moving casters together make up the full set, 1 + 1 = 2, so no caster is lost or
    // drawn in both.
    EXPECT_EQ(count(DrawList::Casters::All, moving), 2u);

    version = list.settledVersion();
    for (int i = 0; i < 10; ++i) list.Update(world);
    EXPECT_EQ(list.settledVersion(), version) << "nothing changed, the settled map holds";

    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"moved a millimetre", [&] { crate->transform().SetLocalPosition({0.001f, 0, 5}); }},
        {"hidden", [&] { crate->SetEnabled(false); }},
        {"given another mesh", [&] { crate->mesh = crate->mesh == "box" ? "cylinder" : "box"; }},
        {"made see-through", [&] { crate->color.a = 0.35f; }},
    };
    // Each round first waits long enough for the crate to settle again, since the round before
    // unsettled it. The walker never settles, so a settled count of 1 is the crate.
    for (const auto& c : changes) {
        for (uint32_t i = 0; i < DrawList::kSettleFrames; ++i) list.Update(world);
        ASSERT_EQ(count(DrawList::Casters::Settled, settled), 1u) << c.what;
        version = list.settledVersion();
        c.change();
        // One Update has to be enough: a settled map used for even one more frame would show the
        // crate's old shadow.
        list.Update(world);
        EXPECT_GT(list.settledVersion(), version) << c.what;
        // The count drops to 0 for two different reasons: a moved or reshaped crate goes back to
        // the moving casters, while a hidden or see-through one casts nothing.
        EXPECT_EQ(count(DrawList::Casters::Settled, settled), 0u) << c.what;
        // Undoes the two changes that stop the crate from casting, or it could not settle in the
        // next round. The new position and mesh may stay, because a still crate settles with
        // either.
        crate->SetEnabled(true);
        crate->color.a = 1.0f;
    }
}

// A placement preview (a colour's alpha under 1) is blended over the rest:
// drawn apart from the opaque pass, farthest first so the nearer ghost
// blends over the farther, one batch per run of a mesh, and never a caster.
TEST(DrawList, SeeThroughItemsAreDrawnApartFarthestFirstAndCastNoShadow) {
    World world;
    Mesh(world, "Wall", "box", {0, 0, 20});
    Mesh(world, "NearGhost", "box", {0, 0, 4})->color.a = 0.35f;
    Mesh(world, "MidGhost", "cylinder", {0, 0, 8})->color.a = 0.35f;
    Mesh(world, "FarGhost", "box", {0, 0, 12})->color.a = 0.35f;
    Mesh(world, "FarthestGhost", "box", {0, 0, 14})->color.a = 0.35f;
    DrawList list;
    list.Update(world);

    DrawPass opaque, seeThrough;
    list.Select(ViewAlongZ(), Vec3(0.0f), true, opaque, nullptr, nullptr, &seeThrough);
    ASSERT_EQ(opaque.instances.size(), 1u) << "only the wall is opaque";
    EXPECT_FLOAT_EQ(InstanceZ(opaque.instances[0]), 20.0f);
    ASSERT_EQ(seeThrough.instances.size(), 4u);
    // The z values of the ghosts from back to front, the reverse of the order used for opaque
    // batches.
    const float order[] = {14, 12, 8, 4};
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(InstanceZ(seeThrough.instances[i]), order[i]) << i;
    // The runs are box (14, 12), cylinder (8) and box (4). The last box cannot join the first
    // batch although the mesh is the same, because it would then be blended before the cylinder
    // behind it.
    ASSERT_EQ(seeThrough.batches.size(), 3u) << "the two far boxes share a batch; the cylinder splits the rest";
    EXPECT_EQ(seeThrough.batches[0].count, 2u);
    EXPECT_EQ(seeThrough.batches[1].mesh, MeshId("cylinder"));
    for (const DrawBatch& b : seeThrough.batches) EXPECT_FLOAT_EQ(b.alpha, 0.35f);

    // Leaving out the last argument sends the four ghosts into the same pass as the wall, 4 + 1 =
    // 5.
    list.Select(ViewAlongZ(), Vec3(0.0f), true, opaque);
    EXPECT_EQ(opaque.instances.size(), 5u) << "without a see-through pass everything is in the one";
    list.SelectCasters(ViewAlongZ(), DrawList::Casters::All, opaque);
    ASSERT_EQ(opaque.instances.size(), 1u) << "a ghost casts no shadow";
    EXPECT_FLOAT_EQ(InstanceZ(opaque.instances[0]), 20.0f);
}

// Fields are written directly, as well as through a setter, and each new selection must show the
// current value without the scene being gathered again.
TEST(DrawList, MeshesMaterialsAndOutlinesChangedInPlaceAreDrawnAsTheyAreNow) {
    World world;
    GameObject* setObject = world.CreateObject("Materials");
    auto* set = setObject->AddComponent<MaterialSet>();
    set->materials.push_back({"Wall", "wall_brick", Vec4(1.0f), 2.0f});
    GameObject* group = world.CreateObject("Group");
    group->transform().SetLocalPosition(Vec3(0, 0, 5));
    // The mesh sits at its parent's origin, so it is the group's position that puts it at z = 5 in
    // view.
    MeshRenderer* mr = Mesh(world, "Thing", "box", {0, 0, 0}, group);
    mr->material = "Wall";
    auto* outline = group->AddComponent<Outline>();
    DrawList list;
    DrawPass pass;
    std::vector<OutlinedDraw> outlined;
    // Each call runs a whole frame's worth of work, Update and then Select, so a change made
    // before it has had its chance to arrive. The lambda returns nothing, as ASSERT_EQ requires.
    const auto select = [&] {
        list.Update(world);
        list.Select(ViewAlongZ(), Vec3(0.0f), true, pass, &outlined);
        ASSERT_EQ(pass.batches.size(), 1u);
    };
    select();
    EXPECT_EQ(pass.batches[0].texture, TextureId("wall_brick"));
    EXPECT_FLOAT_EQ(pass.instances[0].extra[0], 2.0f) << "the material's tiling";
    ASSERT_EQ(outlined.size(), 1u) << "an outline on a parent outlines its meshes";
    const uint64_t gathered = list.rebuilds();

    mr->mesh = "sphere";  // as the console's set writes a field
    select();
    EXPECT_EQ(pass.batches[0].mesh, MeshId("sphere"));
    set->SetTexture("Wall", "floor_wood");
    select();
    EXPECT_EQ(pass.batches[0].texture, TextureId("floor_wood"));
    // This write bypasses SetTexture, so the list cannot rely on being told of a change and has to
    // look at the material's present value.
    set->materials[0].texture = "metal";
    select();
    EXPECT_EQ(pass.batches[0].texture, TextureId("metal")) << "a texture written straight into the field";
    mr->material = "NoSuchMaterial";
    select();
    EXPECT_EQ(pass.batches[0].texture, -1) << "an unknown material draws plain";
    EXPECT_EQ(list.rebuilds(), gathered) << "none of these is a change of what the scene holds";

    // Done after the gathering count was compared, so the test leaves open whether switching an
    // outline off gathers the scene again.
    outline->SetEnabled(false);
    select();
    EXPECT_TRUE(outlined.empty()) << "a switched-off outline draws nothing";
}

// The lamps' map: bright under a lamp, dark past its reach, only batches in
// reach marked for lamp light, and remade only when a lamp changes (a steady
// frame does not redo it), a lamp switched off leaving it dark.
TEST(DrawList, LampsLightTheMapUnderThemAndOnlyTheBatchesInTheirReach) {
    World world;
    GameObject* lampObject = world.CreateObject("Lamp");
    lampObject->transform().SetLocalPosition({0, 3.5f, 10});
    auto* lamp = lampObject->AddComponent<PointLight>();
    // With the lamp 3.5 m up, a reach of 5 m covers a circle of about 3.6 m radius at y = 0 (the
    // root of 25 - 12.25). The sphere, 30 m further on, is far outside it.
    lamp->range = 5.0f;
    Mesh(world, "UnderTheLamp", "box", {0, 0, 10});
    Mesh(world, "FarAway", "sphere", {0, 0, 40});
    DrawList list;
    list.Update(world);
    list.UpdateLamps();
    ASSERT_EQ(list.lamps().size(), 1u);
    const uint64_t version = list.lampMapVersion();
    // Reads the first of the four values of the map cell over a world x and z. The offset from the
    // map's origin is divided by its size and scaled to cells, so a point a quarter of the way
    // along x lands in column n / 4. Clamping makes a point off the map read the nearest edge
    // cell.
    const auto cell = [&list](float x, float z) {
        const int n = DrawList::kLampMapCells;
        const Vec2 at = (Vec2(x, z) - list.lampMapOrigin()) / list.lampMapSize() * static_cast<float>(n);
        const int i = std::clamp(static_cast<int>(at.x), 0, n - 1), j = std::clamp(static_cast<int>(at.y), 0, n - 1);
        return list.lampMap()[(static_cast<size_t>(j) * n + i) * 4];
    };
    EXPECT_GT(cell(0, 10), 0.2f) << "under the lamp";
    // This point is 4.9 m from the lamp on the ground plan, inside the 5 m range. It is dark only
    // because height counts as well: about 1 m of drop below the lamp already takes the distance
    // past 5 m.
    EXPECT_FLOAT_EQ(cell(0, 14.9f), 0.0f) << "past its reach at the map's height";

    DrawPass pass;
    list.Select(ViewAlongZ(), Vec3(0.0f), true, pass);
    ASSERT_EQ(pass.batches.size(), 2u);
    // The sphere's batch may carry the mesh of its coarser version at 40 m, so the check asks
    // whether a batch is the box and not whether it is the sphere.
    for (const DrawBatch& b : pass.batches)
        EXPECT_EQ(b.lamps, b.mesh == MeshId("box")) << "only the box under the lamp is in its reach";

    list.Update(world);
    list.UpdateLamps();
    EXPECT_EQ(list.lampMapVersion(), version) << "a steady frame remakes no map";
    // Switching off the last lamp has to remake the map once more, to clear the light it still
    // holds, and the map must stay readable with no lamps at all.
    lamp->SetEnabled(false);
    list.Update(world);
    list.UpdateLamps();
    EXPECT_TRUE(list.lamps().empty());
    EXPECT_GT(list.lampMapVersion(), version);
    EXPECT_FLOAT_EQ(list.lampMap()[0], 0.0f);
}

}  // namespace
}  // namespace hm
