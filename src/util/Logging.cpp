/*
 * Defines the logging categories, one per subsystem, under dotted "qb." names.
 */
#include "util/Logging.h"

namespace qb {

Q_LOGGING_CATEGORY(logUtil, "qb.util")
Q_LOGGING_CATEGORY(logAPI, "qb.api")
Q_LOGGING_CATEGORY(logUI, "qb.ui")
Q_LOGGING_CATEGORY(logUpdate, "qb.update")

} // namespace qb
