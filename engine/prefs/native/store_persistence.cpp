#include "engine/prefs/store_persistence.h"

namespace mud {

void persistStoreFiles() {}

}  // namespace mud
