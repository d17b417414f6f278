/*
 * Hands the game's behaviour classes to the engine registry, one template call for each class and
 * nothing else. The includes bring in the declarations that those calls name, and the function
 * itself takes no input, keeps no state and reports no result.
 */
#include "core/game_classes.h"

#include "ads/ads_bridge.h"
#include "ads/reward_button_guard.h"
#include "ads/universal_ads.h"
#include "core/change_texture.h"
#include "core/game_manager.h"
#include "core/main_menu.h"
#include "core/store_name_handler.h"
#include "customers/customer.h"
#include "customers/customer_controller.h"
#include "customers/pay_bill_controller.h"
#include "engine/core/registry.h"
#include "furniture/object_place_controller.h"
#include "interaction/object_id.h"
#include "interaction/pick_up_handler.h"
#include "interaction/trigger.h"
#include "production/cammond_controller.h"
#include "production/stiching_machine.h"
#include "stock/product_box.h"
#include "stock/product_shelf.h"
#include "stock/store_inventory.h"
#include "tutorial/tutorial_controller.h"
#include "wholesale/load_truck.h"
#include "wholesale/whole_sale_system.h"

namespace hm {

// Scene files find a behaviour through its registration, so this has to run before a scene that
// uses these classes is loaded. A new behaviour needs its header above and a line here.
void RegisterGameClasses() {
    // core/
    Register<GameManager>();
    Register<ZelvoMenu>();
    // Declared in core/main_menu.h beside ZelvoMenu, so it has no include of its own.
    Register<GameSettings>();
    Register<StoreNameHandler>();
    Register<ChangeTexture123>();
    // stock/
    Register<StoreInventory>();
    Register<ProductBox>();
    Register<ProductShelf>();
    // interaction/
    Register<ObjectId>();
    Register<trigger>();
    Register<PickUpHandler>();
    Register<ClothAnim>();
    // customers/
    Register<CustomerController>();
    Register<customer>();
    Register<PayBillController>();
    Register<PlayerTrigger>();
    // furniture/
    Register<ObjectPlaceController>();
    // production/
    Register<CammondController>();
    Register<StichingMachine>();
    // wholesale/
    Register<WholeSaleSystem>();
    Register<LoadTruck>();
    // ads/
    Register<UniversalAds>();
    Register<AdsBridge>();
    Register<RewardButtonGuard>();
    // tutorial/
    Register<TutorialController>();
}

}  // namespace hm
