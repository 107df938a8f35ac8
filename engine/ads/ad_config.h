#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/ads/ad_types.h"

namespace mud {

// Reads the text of content/ads.json. On a fault, returns nothing and sets `error` to one
// line that names the entry ("placements[3].fill: expected ...").
std::optional<AdConfig> parseAdConfig(std::string_view json, std::string& error);

// The longest delay or duration a placement may give: a day, so that no close button or
// video waits forever.
inline constexpr double kMaxAdSeconds = 86400;

// What the game runs on when content/ads.json cannot be read: the nine placements with only
// the rewarded video filled, so that a player can still skip a level or earn coins.
AdConfig builtInAdConfig();

// What is wrong with the ad settings at `path`: "" when they read, or when there is no file.
[[nodiscard]] std::string checkAdConfig(const std::string& path);

}  // namespace mud
