/*
 * Fills the two registries the engine works from: the systems that run with a world, and the
 * component classes that can be looked up by type name. The scene builder finds each component's
 * class by that name and refuses a scene that names one it cannot find, so a new component class
 * needs its line here before a scene can use it. The order of the systems matters.
 */
#include "engine/scene/engine_classes.h"

#include "engine/view/animation.h"
#include "engine/view/glide.h"
#include "engine/audio/audio.h"
#include "engine/player/first_person.h"
#include "engine/player/vehicle.h"
#include "engine/ui/nav_markers.h"
#include "engine/navigation/agents.h"
#include "engine/navigation/navigation_sync.h"
#include "engine/physics/colliders.h"
#include "engine/player/fall_guard.h"
#include "engine/physics/physics_sync.h"
#include "engine/core/registry.h"
#include "engine/view/render.h"
#include "engine/ui/widget_behaviours.h"
#include "engine/ui/widgets.h"
#include "engine/ui/world_canvas.h"

namespace hm {

void RegisterEngineClasses() {
    // Physics steps before navigation reads where things are.
    RegisterWorldSystem(&PhysicsSync::Make);
    RegisterWorldSystem(&NavigationSync::Make);
    // Every object already has a Transform, yet it is registered too: a scene may list it among an
    // object's components to set its fields, and that lookup must succeed.
    Register<Transform>();
    // widgets
    Register<Canvas>();
    Register<Rect>();
    Register<Panel>();
    Register<Text>();
    Register<Image>();
    Register<Button>();
    Register<InputField>();
    Register<Activator>();
    Register<AutoHide>();
    Register<WorldCanvas>();
    // physics
    Register<BoxCollider>();
    Register<SphereCollider>();
    Register<CapsuleCollider>();
    Register<MeshCollider>();
    Register<Rigidbody>();
    Register<FallGuard>();
    Register<OpenedByAnimator>();
    // navigation
    Register<NavSurface>();
    Register<NavAgent>();
    // animation, sound, drawing
    Register<Animator>();
    Register<AudioSource>();
    Register<MeshRenderer>();
    Register<MaterialSet>();
    Register<Camera>();
    Register<Light>();
    Register<PointLight>();
    Register<Outline>();
    Register<Glide>();
    // player
    Register<Joystick>();
    Register<LookArea>();
    Register<FirstPersonController>();
    Register<VehicleController>();
    Register<DriveControl>();
    Register<NavMarkers>();
}

}  // namespace hm
