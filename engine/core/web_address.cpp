#include "engine/core/web_address.h"

#include "engine/core/log.h"

namespace hm {

bool IsWebAddress(const std::string& url) {
    const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    return web && url.find_first_of(" \t\r\n\"'`") == std::string::npos;
}

void OpenWebAddress(const std::string& url, const std::function<void(const std::string&)>& open) {
    if (!IsWebAddress(url)) {
        Log::Warning("not opening \"" + url + "\": only http:// and https:// addresses without spaces or quotes are opened");
        return;
    }
    if (open) open(url);
    else Log::Info("open address: " + url);
}

}  // namespace hm
