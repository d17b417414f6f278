#include "app/windowed.h"

#include <cstdio>

namespace hm {

int RunWindowed(Runtime&, const Options&) {
    std::fprintf(stderr, "hemline: the windowed runtime is not built yet; run with --headless\n");
    return 2;
}

}  // namespace hm
