#pragma once

#include "base/error.h"
#include "store/pg_connection.h"
#include "store/sqlcipher_db.h"

#include <QString>
#include <optional>
#include <vector>

namespace tallyport {

// The central database written as the same keyed SQLCipher files a console's backup makes, so
// that a backup restores on any console: made beside `target` under a name of its own, opened
// again with its key, and only then put in place (an existing `target` stays as it was when
// anything fails). Each reads the central database in one transaction: the copy is the database
// as it stood when the copy began.

// The log: every console's rows, or those of `console` when it is given. The rows copied.
Result<qint64> backupCentralLog(PgConnection& central, const QString& target,
                                const QString& console);
// Holders (with their photos), work groups, time table, IN/OUT periods, passwords and PINs,
// anti-passback states, and the eight reader rows of `console` (a console without rows there
// keeps the blank ones). The holders copied.
Result<qint64> backupCentralSystem(PgConnection& central, const QString& target,
                                   const QString& console);

// The same copies, written inside a transaction the caller holds: a restore copies what it is
// about to replace in the transaction that replaces it.
Result<qint64> writeCentralLogCopy(PgConnection& central, const QString& target,
                                   const QString& console);
Result<qint64> writeCentralSystemCopy(PgConnection& central, const QString& target,
                                      const QString& console);

// A copy of the central log keeps, beside each row, the console it came from and its spool
// sequence, in a table of its own (a console's restore takes it along and reads nothing from
// it): a restore into the central database gives every row back its console.
inline const QString kOriginTable = QStringLiteral("central_origin");
Result<void> createOriginTable(Database& copy);

// A central log row as a copy takes it: kCentralLogColumns in their order.
inline const QString kCentralLogColumns =
    QStringLiteral("SYSTIME, CARDNO, MODE, READER, LOCK, CONSOLE, SPOOLSEQ, rowid");
struct CentralLogRow {
    QString time;
    qint64 card = 0, mode = 0, reader = 0, lock = 0;
    QString console;
    std::optional<qint64> spoolSeq;
    qint64 rowid = 0;
    static CentralLogRow of(const PgRow& r);
};
// Appends `rows` to a copy holding the log's tables and the origin table, in one transaction.
Result<void> appendLogRows(Database& copy, const std::vector<CentralLogRow>& rows);

}  // namespace tallyport
