#pragma once

#include "base/error.h"
#include "store/log_import.h"
#include "store/pg_connection.h"
#include "store/sqlcipher_db.h"
#include "store/staff_import.h"

#include <QStringList>

namespace tallyport {

// What a data folder added to the central database.
struct CentralMigration {
    StaffImportCounts staff;
    LogImportCounts log;
    int readers = 0;  // the console's reader rows, as the folder had them
    // Log rows waiting in the folder's outbox for its own console to ship: left to it, so
    // they are not stored twice.
    qint64 leftToConsole = 0;
};

// Adds the data folder's system database (`system`) and log (`log`) to the central database,
// in one transaction of `central`, with the imports' rules: a known card is left as it is; a
// work group is found by name (the same spelling first, then letter case aside) and one not
// there is made with the folder's hours and time table; the IN/OUT periods come along when the
// central database has none; passwords and PINs not there are added; the folder's eight reader
// rows become those of `console`; a log row whose whole-second time and card are there already,
// or came earlier in this run, is a duplicate, and one that is no log row is an error; a row
// waiting in the folder's outbox is left to its console's shipping. Nothing is added when
// anything fails.
Result<CentralMigration> migrateToCentral(Database& system, Database& log, PgConnection& central,
                                          const QString& console);

// The counts as the imports word them, one line each.
QStringList migrationSummary(const CentralMigration& m, const QString& console);

}  // namespace tallyport
