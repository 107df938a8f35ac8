#pragma once

#include <string>

namespace mud {

// DIR/settings.cfg: the machine's own defaults, written by hand or by an installer, one
// "name = value" a line, "#" starting a comment. Only render-scale is read today ("auto" or 0.5
// to 1). A player's choice in the store overrides it, the command line overrides both. A
// missing file is no fault; a bad line is logged once, names its line and is skipped.
class SettingsFile {
public:
    static constexpr const char* kFileName = "settings.cfg";
    // Applies what the file sets; false when it could be read but held a bad line.
    static bool apply(const std::string& dataDir);
};

}  // namespace mud
