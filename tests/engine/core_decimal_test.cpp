#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/decimal.h"

namespace mud {
namespace {

// Decimal reading is shared by the command line and the preferences store on every target;
// it must accept and refuse exactly what std::from_chars does for a whole text.
TEST(Decimal, ReadsWholeDecimalsAndRefusesEverythingElse) {
    struct Case {
        const char* text;
        bool accepted;
        double value;
    } cases[] = {
        {"0", true, 0},      {"2500", true, 2500},   {"-1.25", true, -1.25}, {".5", true, 0.5},
        {"1e3", true, 1000}, {"2.5E-1", true, 0.25}, {"", false, 0},         {"+1", false, 0},
        {" 1", false, 0},    {"1 ", false, 0},       {"0x10", false, 0},     {"inf", false, 0},
        {"nan", false, 0},   {"1e400", false, 0},    {"1.5e", false, 0},     {"-", false, 0},
        {"1,5", false, 0},   {"12abc", false, 0},
    };
    for (const Case& c : cases) {
        const auto v = parseDecimal(c.text);
        EXPECT_EQ(v.has_value(), c.accepted) << "'" << c.text << "'";
        if (v && c.accepted) {
            EXPECT_DOUBLE_EQ(*v, c.value) << "'" << c.text << "'";
        }
    }
}

}  // namespace
}  // namespace mud
