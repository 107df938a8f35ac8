/*
 * Reads the settings file line by line: cuts off the comment, trims, splits at the first '=' and
 * hands a valid render scale to RenderScale. A bad line is logged and turns the result false, but
 * the lines after it still apply.
 */
#include "engine/app/settings_file.h"

#include <fstream>
#include <string_view>

#include "engine/core/log.h"
#include "engine/render/render_scale.h"

namespace mud {
namespace {

std::string_view trim(std::string_view s) {
    // '\r' counts as blank, so a file with Windows line ends reads the same.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

}  // namespace

bool SettingsFile::apply(const std::string& dataDir) {
    const std::string path = dataDir + "/" + kFileName;
    std::ifstream in(path);
    if (!in) return true;
    bool ok = true;
    std::string line;
    // Blank and comment lines are counted too, so the number in a warning matches the line in an
    // editor.
    for (int n = 1; std::getline(in, line); ++n) {
        std::string_view text = line;
        if (const auto hash = text.find('#'); hash != std::string_view::npos) {
            text = text.substr(0, hash);
        }
        text = trim(text);
        if (text.empty()) continue;
        const auto eq = text.find('=');
        // Without an '=', eq is npos and substr takes the whole text as the name, leaving the
        // value empty.
        const std::string_view name = trim(text.substr(0, eq));
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view{} : trim(text.substr(eq + 1));
        const std::string where = path + ":" + std::to_string(n) + ": ";
        if (name != "render-scale") {
            Log::warning(where + "unknown setting '" + std::string(name) + "', skipped");
            ok = false;
        } else if (auto choice = RenderScale::parse(value)) {
            RenderScale::setChoice(*choice);
        } else {
            Log::warning(where + "render-scale '" + std::string(value) +
                         "' is not auto or a scale from 0.5 to 1, skipped");
            ok = false;
        }
    }
    return ok;
}

}  // namespace mud
