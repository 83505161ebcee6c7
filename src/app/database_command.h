#pragma once

#include "admin/reader_setup.h"
#include "base/error.h"

#include <QString>
#include <vector>

namespace tallyport {

inline const QString kDatabaseCommand = QStringLiteral("database");

// `tallyport database init URI`: the central database's tables made, or upgraded.
// `tallyport database migrate URI [--console NAME] [--data-dir DIR]`: a data folder's holders,
// groups, time table, IN/OUT periods, passwords, reader rows and log rows added to the central
// database in one transaction, with the imports' rules for what is already there.
// Exit codes as every sub-command's: 0 done, 1 failed, 2 bad usage.
int runDatabaseCommand(int argc, char** argv);

// The console's name on a central database: the setting "ConsoleName", else the host name.
QString consoleName();

// The central database a console records into: the one given with --database, else the
// setting "Database"; empty for the data folder alone.
QString centralDatabaseAddress();
void useCentralDatabase(const QString& uri);  // --database URI

// The enabled readers of the consoles other than `console` on the central database at `uri`,
// by console and port; waits at most a few seconds for the database.
Result<std::vector<ConsoleReader>> otherConsolesReaders(const QString& uri, const QString& console);

}  // namespace tallyport
