#pragma once
// The website address rule of icon entries: trimmed, "https://" put in front when no scheme is
// given, parsed, and only HTTP(S) addresses with a host accepted. Gives the written (serialised)
// form. Pure; any thread.
#include <string>
#include <string_view>

#include "base/result.h"

namespace pinnacove::icons {

Result<std::string> NormalizeWebsiteUrl(std::string_view text);

}  // namespace pinnacove::icons
