/*
 * Index text is appended unseparated: "BoxCount" with {3, 12} gives "BoxCount312".
 */
#include "core/saved_keys.h"

namespace hm::keys {

std::string Indexed(std::string_view base, std::initializer_list<int> indexes) {
    std::string key(base);
    for (int i : indexes) key += std::to_string(i);
    return key;
}

}  // namespace hm::keys
