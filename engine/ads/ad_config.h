#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/ads/ad_types.h"

namespace mud {

// Reads the text of content/ads.json. On a fault, returns nothing and sets `error` to one
// line that names the entry ("placements[3].fill: expected ...").
std::optional<AdConfig> parseAdConfig(std::string_view json, std::string& error);

}  // namespace mud
