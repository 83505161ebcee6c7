#pragma once

#include "base/error.h"
#include "store/log_erase.h"
#include "store/log_import.h"
#include "store/pg_connection.h"
#include "store/work_steps.h"

#include <QString>
#include <optional>
#include <QStringList>

namespace tallyport {

// What the maintenance of the central database erases or replaces is kept first as a keyed file
// in the replaced folder of the data folder it runs from, named after these ("central-attend-
// 20261213-101500.db"), a backup of its kind that a restore takes back.
inline const QString kCentralLogCopyName = QStringLiteral("central-attend.db");
inline const QString kCentralSystemCopyName = QStringLiteral("central-sysdat.db");

// Erases the central log's rows of `scope` (of console `console` only, when one is given) that
// it held when the erase began, oldest numbers first, in short batches while the consoles go on
// shipping theirs. Each batch's rows are written to the keyed log file `copy` (made with the
// first batch, each row with its console and spool sequence) before their deletion is
// committed: every row erased is in the copy. The snapshot pictures stay in the consoles' photo
// folders. The rows erased; a stop keeps the batches done, and a failure before the first
// leaves no copy.
Result<qint64> eraseCentralLog(PgConnection& central, const EraseScope& scope,
                               const QString& console, const QString& copy,
                               const WorkSteps& step = {});

// Puts the rows of the log backup `source` (judged first, as a console's restore judges it, in
// a copy made beside `staging`) back into the central database, in one transaction: a row whose
// card the central log holds at the same whole second, or that came earlier in the file, is a
// duplicate and left, as the import leaves it; nothing is removed, so nothing newer is lost. A
// copy of the central database (an erase's or a backup's) names each row's console and spool
// sequence, which the row gets back (with `console`: only that console's rows are taken); in a
// console's own file, every row becomes console `console`'s (by default `ownConsole`'s).
struct CentralLogRestored {
    QString invalid;  // why the file is no whole log backup: nothing was touched
    QString console;  // the console every row was given; empty when the file named them
    LogImportCounts counts;
};
Result<CentralLogRestored> restoreCentralLog(PgConnection& central, const QString& source,
                                             const QString& console, const QString& ownConsole,
                                             const QString& staging);

struct CentralRestored {
    QString invalid;      // why the file is no whole system backup: nothing was touched
    qint64 replaced = 0;  // card holders the central database held
    qint64 restored = 0;  // those it holds now
};

// Replaces the shared tables of the central database (card holders with their photos, work
// groups with their time table, IN/OUT periods, passwords and PINs, anti-passback states) by
// those of the system backup `source`, judged first. The readers stay each console's own. What
// is replaced is first written to `copy` (with the readers of `console`) in the one
// transaction that replaces it; the consoles take the change in as they take any other.
Result<CentralRestored> restoreCentralSystem(PgConnection& central, const QString& source,
                                             const QString& console, const QString& copy);

// Where a central erase, restore or format keeps what it takes: a free name of its kind in the
// replaced folder of the data folder it runs from (made when missing).
class CentralCopy {
public:
    static Result<CentralCopy> in(const QString& dataFolder, const QString& kind);
    const QString& path() const { return m_path; }
    // Once the work is over: the copy's path when one was made (the older ones of its kind but
    // the newest few removed), or nothing.
    std::optional<QString> settle() const;

private:
    QString m_folder, m_kind, m_path;
};

// Format for the central database: the shared tables replaced by blank ones, then every
// console's log rows erased, each kept first in the data folder's replaced folder (their paths
// in `kept`, also when it failed half-way). The log rows erased.
Result<qint64> formatCentralDatabase(PgConnection& central, const QString& dataFolder,
                                     const QString& console, QStringList& kept);

}  // namespace tallyport
