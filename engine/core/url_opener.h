#pragma once

#include <string>

namespace mud {

// Hands a link to the platform: the desktop's opener, or a new tab in the browser. False, with
// a log line, when it could not be handed over.
bool startUrlOpener(const std::string& url);

}  // namespace mud
