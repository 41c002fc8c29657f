#pragma once

#include <QLoggingCategory>

namespace qb {

// What goes to standard error for the user ("Quillbarrow: no session bus, …") is a plain
// `qWarning` line, so that it starts with the product's name as promised. What only a
// developer needs goes to the category of the subsystem it comes from ("qb.api: …"), which
// QT_LOGGING_RULES can silence or widen.
Q_DECLARE_LOGGING_CATEGORY(logUtil)
Q_DECLARE_LOGGING_CATEGORY(logAPI)
Q_DECLARE_LOGGING_CATEGORY(logUI)
Q_DECLARE_LOGGING_CATEGORY(logUpdate)

} // namespace qb
