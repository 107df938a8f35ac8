#include "engine/core/decimal.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace mud {

std::optional<double> parseDecimal(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789.-eE") != std::string_view::npos) {
        return std::nullopt;
    }
    // strtod reads the C locale's decimal point, which is the game's: it never sets a locale.
    const std::string copy(text);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace mud
