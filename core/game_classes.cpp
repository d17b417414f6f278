#include "core/game_classes.h"

#include "core/game_manager.h"
#include "core/main_menu.h"
#include "engine/core/registry.h"
#include "stock/product_box.h"
#include "stock/product_shelf.h"
#include "stock/store_inventory.h"

namespace hm {

void RegisterGameClasses() {
    // core/
    Register<GameManager>();
    Register<ZelvoMenu>();
    Register<GameSettings>();
    // stock/
    Register<StoreInventory>();
    Register<ProductBox>();
    Register<ProductShelf>();
}

}  // namespace hm
