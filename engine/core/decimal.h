#pragma once

#include <optional>
#include <string_view>

namespace mud {

// A decimal number read the way std::from_chars reads one: the whole text, an optional '-', no
// '+', no spaces, no hexadecimal; "inf" and "nan" are refused. Not every target's standard
// library reads floating point with from_chars yet, hence this one function for all.
std::optional<double> parseDecimal(std::string_view text);

}  // namespace mud
