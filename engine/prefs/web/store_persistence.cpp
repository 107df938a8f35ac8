#include "engine/prefs/store_persistence.h"

#include <emscripten.h>

namespace mud {

// The page's script copies the data folder to IndexedDB, one copy at a time, and once more
// after one in flight when a later save came in meanwhile.
void persistStoreFiles() {
    EM_ASM({
        if (Module.mudPersist) Module.mudPersist();
    });
}

const char* storeJournalMode() { return "DELETE"; }

}  // namespace mud
