#pragma once
// What app/ uses to build the real services; each factory lives beside its
// library's implementation in a platform/ subfolder.
#include "platform/ads/local_ads.h"
#include "platform/navigation/detour_navigation.h"
#include "platform/physics/bullet_physics.h"
#include "platform/store/sqlite_store.h"
