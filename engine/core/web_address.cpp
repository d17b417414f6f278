/*
 * Decides whether a text may be opened as a web page, and if so passes it to the supplied opener
 * or, without one, just logs it.
 */
#include "engine/core/web_address.h"

#include "engine/core/log.h"

namespace hm {

bool IsWebAddress(const std::string& url) {
    const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
    return web && url.find_first_of(" \t\r\n\"'`") == std::string::npos;
}

WebOpen OpenWebAddress(const std::string& url, const std::function<bool(const std::string&, std::string&)>& open) {
    if (!IsWebAddress(url)) {
        Log::Warning("not opening \"" + url + "\": only http:// and https:// addresses without spaces or quotes are opened");
        return WebOpen::Refused;
    }
    if (!open) {
        Log::Info("open address: " + url);
        return WebOpen::Logged;
    }
    std::string why;
    if (open(url, why)) return WebOpen::Opened;
    Log::Warning("could not open " + url + (why.empty() ? "" : ": " + why));
    return WebOpen::Failed;
}

}  // namespace hm
