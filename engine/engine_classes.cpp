// Every engine component class, registered by name for scene files.
#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/controllers.h"
#include "engine/navigation_components.h"
#include "engine/physics_components.h"
#include "engine/registry.h"
#include "engine/render.h"
#include "engine/scene_helpers.h"
#include "engine/widgets.h"

namespace hm {

// A new engine component needs its own line here and its header included above, since each class
// is spelled out as a template argument and nothing in this function discovers classes by itself.
void RegisterEngineClasses() {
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
    // physics
    Register<BoxCollider>();
    Register<SphereCollider>();
    Register<CapsuleCollider>();
    Register<MeshCollider>();
    Register<Rigidbody>();
    // navigation
    Register<NavSurface>();
    // Registration does not depend on the services: in a World without a navigation system the
    // agent still keeps the destination it is given, but no crowd agent is made for it.
    Register<NavAgent>();
    // animation, sound, drawing
    Register<Animator>();
    Register<AudioSource>();
    Register<MeshRenderer>();
    Register<MaterialSet>();
    Register<Camera>();
    Register<Light>();
    Register<Outline>();
    // player
    Register<Joystick>();
    Register<LookArea>();
    Register<FirstPersonController>();
    Register<VehicleController>();
    Register<DriveControl>();
    Register<NavMarkers>();
}

}  // namespace hm
