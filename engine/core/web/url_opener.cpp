#include "engine/core/url_opener.h"

#include <emscripten.h>

#include "engine/core/log.h"

namespace mud {

namespace {

// Only web and mail links leave the game: a javascript: or data: link would run in the game's
// own page.
bool openableInPage(const std::string& url) {
    for (const char* scheme : {"https://", "http://", "mailto:"}) {
        if (url.rfind(scheme, 0) == 0) return true;
    }
    return false;
}

}  // namespace

bool startUrlOpener(const std::string& url) {
    if (!openableInPage(url)) {
        Log::warning("a link that is not http, https or mailto is not opened: " + url);
        return false;
    }
    // A new tab, with no way back into this page.
    EM_ASM(
        {
            if (typeof window == 'object') window.open(UTF8ToString($0), '_blank', 'noopener');
        },
        url.c_str());
    return true;
}

}  // namespace mud
