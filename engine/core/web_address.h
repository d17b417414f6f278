#pragma once
// Which addresses the game opens (a button's "rate us" link, say): web pages
// only. An address from a scene file must not start other programs through
// file: or custom schemes, nor smuggle arguments in through spaces or quotes.
#include <functional>
#include <string>

namespace hm {

// http:// or https://, with no spaces or quotes.
bool IsWebAddress(const std::string& url);
enum class WebOpen { Refused, Logged, Opened, Failed };
// Hands a web address to `open` (the platform's browser: false with a reason
// when it could not); without one (headless) logs it. Anything else is
// refused with a warning.
WebOpen OpenWebAddress(const std::string& url, const std::function<bool(const std::string&, std::string&)>& open);

}  // namespace hm
