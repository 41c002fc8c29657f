/*
 * Writes UUID item ids through the JSON helper's UUID writer.
 */
#include "models/Outline.h"

#include "util/Json.h"

namespace qb {

QString outlineIdText(const QUuid& id) { return json::writeUuid(id); }

} // namespace qb
