#pragma once

#include "base/error.h"
#include "reports/report_scope.h"
#include "store/sqlcipher_db.h"

#include <QString>

namespace tallyport {

// What the reports, the exports and the web reporter read, on connections of their own that
// write nothing: on a console that works on a central database, that database (every console's
// log, the shared holders and groups); otherwise the data folder's log and system files.
struct ReadingDatabases {
    Database att;  // the log
    Database src;  // holders, groups, readers
};
Result<ReadingDatabases> openReadingDatabases(const QString& dataFolder);

// A report of the pick list read from the central database, which keeps nobody's pick list,
// takes this console's own from its system file; otherwise nothing changes.
Result<void> takeOwnPickList(const QString& dataFolder, ReportScope& scope);

// The rows of the central database's log, from its kept count.
Result<qint64> centralLogCount(const QString& uri);

}  // namespace tallyport
