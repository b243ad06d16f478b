#include "core/records/entity_store.h"

namespace quarrow {

void freeEntityStore(EntityStore& store) {
    store = EntityStore{};
}

} // namespace quarrow
