/*
 * Native store hooks: a synced SQLite commit needs no further step.
 */
#include "engine/prefs/store_persistence.h"

namespace mud {

void persistStoreFiles() {}

const char* storeJournalMode() { return "WAL"; }

}  // namespace mud
