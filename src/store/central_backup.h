#pragma once

#include "base/error.h"
#include "store/pg_connection.h"

#include <QString>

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

}  // namespace tallyport
