#pragma once

#include "base/error.h"
#include "store/pg_connection.h"
#include "store/sqlcipher_db.h"

namespace tallyport {

// The central database's schema version: a later program upgrades an older database in one
// transaction, as it upgrades the SQLCipher files; a newer one is refused.
inline constexpr int kCentralSchemaVersion = 4;
// What a console listens to: a holder was added, changed or removed.
inline const QString kHoldersChannel = QStringLiteral("tallyport_holders");

struct CentralInit {
    int from = 0;  // the version found; 0 for an empty database
    int to = 0;
};

// Creates every table of the central database, or upgrades an older one; several consoles
// starting at once make it once. What was found and made.
Result<CentralInit> initCentralSchema(PgConnection& db);

// Ready for work: at this program's version. Says what to do when it is not.
Result<void> checkCentralSchema(PgConnection& db, const QString& uri);
Result<void> checkCentralSchema(Database& db, const QString& uri);

// The central database at `uri` for reading only, its schema checked; the error names it when
// it cannot be reached.
Result<Database> openCentralForReading(const QString& uri, int timeoutSeconds = 10);
// A connection to the central database at `uri`, its schema checked.
Result<PgConnection> openCentralChecked(const QString& uri, int timeoutSeconds = 10);

// "CONSOLE: description" where more than one console records; the description alone where one.
inline const QString kConsoleReaderSeparator = QStringLiteral(": ");

}  // namespace tallyport
