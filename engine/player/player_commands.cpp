// Console commands for the player: look at, go to, move objects, and what the view ray hits.
#include <cmath>
#include <memory>

#include "engine/console/commands.h"
#include "engine/console/console.h"
#include "engine/core/parse.h"
#include "engine/player/first_person.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_sync.h"
#include "engine/view/render.h"
#include "engine/core/values.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace hm {
namespace {

// Measured flat from the object's position, not from its surface, so a deep object leaves the
// player less room than this.
constexpr float kStandingDistance = 1.5f;  // m in front of an object for goto
constexpr float kHitReach = 100.0f;        // m: hit reports whatever the eye sees

// Looked up afresh on each call, so a player that appears or goes later is noticed. It gives null
// in a scene without one, and callers test for that.
FirstPersonController* Player(World& world) { return world.FindComponent<FirstPersonController>(); }

// The eye: the player's view transform, else the drawing camera.
const Transform* Eye(World& world) {
    // A player whose view is not set falls through to the camera, so commands that need the eye
    // still work in such a scene.
    if (FirstPersonController* p = Player(world); p && p->view) return p->view.Get();
    if (Camera* c = ActiveCamera(world)) return &c->transform();
    return nullptr;
}

// The centre of an object's collider in world space, else its position.
Vec3 CentreOf(GameObject* o) {
    // Collider centres are local to the object, so they go through its transform: centre (0, 1, 0)
    // on an unrotated, unscaled object at (2, 0, 3) gives (2, 1, 3). The first kind found wins, in
    // the order box, sphere, capsule.
    if (auto* box = o->GetComponent<BoxCollider>()) return o->transform().TransformPoint(box->center);
    if (auto* s = o->GetComponent<SphereCollider>()) return o->transform().TransformPoint(s->center);
    if (auto* c = o->GetComponent<CapsuleCollider>()) return o->transform().TransformPoint(c->center);
    return o->transform().position();
}

// Shared by the hit command and the hit expression, so both give the same text. "none" stands both
// for no eye and for nothing within reach.
std::string HitNow(World& world) {
    const Transform* eye = Eye(world);
    RaycastHit h;
    // Without an eye the && stops before the ray, and h is read below only after a hit has filled
    // it.
    const bool any = eye && Raycast(world, eye->position(), eye->forward(), kHitReach, h);
    return any ? h.gameObject()->Path() : "none";
}

}  // namespace

// The handlers keep references to the console and its world, so both must outlive the commands.
// The two helper lambdas are locals of this function, so the handlers capture them by copy.
void RegisterPlayerCommands(Console& console) {
    using Args = Console::Args;
    World& world = console.world();
    auto stepPhysics = [&world, &console] {
        PhysicsSync* sync = world.System<PhysicsSync>();
        // The loop compares against this count and gives up after four frames. With 10 before, a
        // first frame that leaves 10 and a second that makes it 11 end it after two.
        const uint64_t before = sync ? sync->steps() : 0;
        // Frames until one physics step has run (none at time scale 0).
        for (int i = 0; i < 4 && sync && sync->steps() == before; ++i) console.RunFrames(1);
    };
    // "look PATH" and "goto PATH" both need the object and the player.
    auto playerAndObject = [&world, &console](const Args& a, GameObject*& o, FirstPersonController*& p,
                                              std::string& error) {
        // The object is looked up before the player, so a wrong path is the fault reported when
        // both are absent.
        o = console.FindObject(a[1], error);
        if (!o) return false;
        p = Player(world);
        if (!p) error = "the scene has no first-person player";
        return p != nullptr;
    };
    console.AddCommand("look PATH", "turns the player's view to the centre of the object's collider and runs a physics step",
                       [playerAndObject, stepPhysics](const Args& a, std::string& error) {
                           GameObject* o = nullptr;
                           FirstPersonController* p = nullptr;
                           if (!playerAndObject(a, o, p, error)) return false;
                           // The turn comes before the physics step, so that step already runs
                           // with the new view.
                           p->LookAt(CentreOf(o));
                           stepPhysics();
                           return true;
                       });
    console.AddCommand("goto PATH", "puts the player at standing distance in front of the object, facing it",
                       [playerAndObject](const Args& a, std::string& error) {
                           GameObject* o = nullptr;
                           FirstPersonController* p = nullptr;
                           if (!playerAndObject(a, o, p, error)) return false;
                           const Vec3 target = o->transform().position();
                           Vec3 front = o->transform().forward();
                           // Only the heading counts: a tilted object would otherwise shorten the
                           // distance over the floor. One facing straight up or down leaves almost
                           // no length, which normalize cannot handle, hence the fixed direction
                           // in its place.
                           front.y = 0.0f;
                           if (glm::length(front) < 1e-4f) front = kForward;
                           Vec3 feet = target + glm::normalize(front) * kStandingDistance;
                           // The player keeps its own height, so an object high on a shelf does
                           // not lift it off the floor.
                           feet.y = p->transform().position().y;
                           const Vec3 d = target - feet;
                           // Yaw is 0 along +z and grows towards +x. An object at the origin
                           // facing +z puts the feet at z = 1.5, so d.z is -1.5 and atan2(0, -1.5)
                           // gives 180 degrees, back towards the object.
                           p->Teleport(feet, glm::degrees(std::atan2(d.x, d.z)));
                           return true;
                       });
    console.AddCommand("teleport PATH X Y Z", "moves an object (the player keeps its view)",
                       [&console](const Args& a, std::string& error) {
                           GameObject* o = console.FindObject(a[1], error);
                           if (!o) return false;
                           Vec3 p;
                           // All three numbers are parsed before anything moves, so a bad one
                           // leaves the object where it was.
                           for (int i = 0; i < 3; ++i)
                               if (!ParseFloat(a[2 + i], p[i])) {
                                   error = "\"" + a[2 + i] + "\" is not a number";
                                   return false;
                               }
                           // The player is moved through its controller, with its present yaw
                           // passed back in so that the heading stays.
                           if (auto* fp = o->GetComponent<FirstPersonController>()) fp->Teleport(p, fp->yaw());
                           else o->transform().SetPosition(p);
                           return true;
                       });
    // Hitting nothing is a normal answer here, not a failure, so the command succeeds either way.
    console.AddCommand("hit", "prints what the player's view ray hits now, or none", [&world, &console](const Args&, std::string&) {
        console.print(HitNow(world));
        return true;
    });
    console.AddExpression("hit", "hit, what the player's view ray hits now (a path or none)",
                          [&world](const std::string&, std::string& v, std::string&) {
                              v = HitNow(world);
                              return true;
                          });
    console.AddExpression("view", "view:yaw | view:pitch, the walking player's view in degrees",
                          [&world](const std::string& arg, std::string& v, std::string& error) {
                              const FirstPersonController* p = Player(world);
                              if (!p) {
                                  error = "there is no first-person player";
                                  return false;
                              }
                              if (arg != "yaw" && arg != "pitch") {
                                  error = "view:" + arg + " is unknown; use yaw or pitch";
                                  return false;
                              }
                              // The check above leaves only the two names, so whatever is not yaw
                              // is pitch. to_string writes six decimals: 90 becomes "90.000000".
                              v = std::to_string(arg == "yaw" ? p->yaw() : p->pitch());
                              return true;
                          });
    // Headless keys: Esc (or a controller's back) and the walking keys. The
    // window replaces this with keys sent through its event queue.
    struct Held {
        bool w = false, a = false, s = false, d = false;
    };
    // Each command changes one key, but the movement depends on all four, so their state must last
    // between calls. The shared pointer keeps it alive after this function returns and lets copies
    // of the handler use the same state.
    auto held = std::make_shared<Held>();
    console.AddCommand(
        "key esc | key back | key KEY | key KEY down | key KEY up",
        "presses Esc (closes the top panel, else pauses) or a button's key (E, Q, R...), or holds/releases a walking key",
        [&world, held](const Console::Args& a, std::string& error) {
            // Tested before the general two-word form, which would otherwise take esc and back as
            // button keys.
            if (a.size() == 2 && (a[1] == "esc" || a[1] == "back")) {
                PressBack(world);
                return true;
            }
            // A key no button shown has does nothing, as on a keyboard.
            if (a.size() == 2) {
                PressKey(world, a[1]);
                return true;
            }
            // Stays null unless there are three words and the second is exactly w, a, s or d,
            // which is what the error below relies on.
            bool* k = nullptr;
            if (a.size() == 3 && a[1].size() == 1) {
                switch (a[1][0]) {
                    case 'w': k = &held->w; break;
                    case 'a': k = &held->a; break;
                    case 's': k = &held->s; break;
                    case 'd': k = &held->d; break;
                    default: break;
                }
            }
            if (!k) {
                error = "headless, key takes esc, back, or one of w a s d with down or up";
                return false;
            }
            *k = a[2] == "down";
            // Worked out anew from all four keys, so opposite keys cancel and releasing one brings
            // the other back. With w and d held, move is (1, 1), throttle 1 and steer 1, so the
            // same keys walk and drive.
            Input& in = world.input();
            in.move = Vec2((held->d ? 1.0f : 0.0f) - (held->a ? 1.0f : 0.0f), (held->w ? 1.0f : 0.0f) - (held->s ? 1.0f : 0.0f));
            in.throttle = in.move.y;
            in.steer = in.move.x;
            return true;
        });
}

}  // namespace hm
