#pragma once

namespace mud {

// Called once a save has committed. Where the platform keeps files in memory until told (the
// browser: the page's file system, copied to IndexedDB), this starts that copy; on the desktop
// the commit is already on disk and it does nothing.
void persistStoreFiles();

// The journal mode of the open store: "WAL" on the desktop. The browser copies whole files after
// each save, so there every commit must be complete in the database file itself: "DELETE".
const char* storeJournalMode();

}  // namespace mud
