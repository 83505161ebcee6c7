#pragma once

#include "base/operator.h"
#include "store/log_erase.h"
#include "store/maintenance.h"

#include <QString>

namespace tallyport {

// The Database menu's maintenance of the central database, on a console that works on one: the
// choosers and questions of the files' commands, the work on a worker behind a progress window
// on a connection of its own (the recording goes on), and what was done said, with where the
// copy of what was taken is kept (the replaced folder of `dataFolder`). Each is false when it
// was not done: refused, failed (said) or not asked to go on.

// Backup Central Log / System: the save chooser, then the copy as `backup … --database` makes
// it (the system file with the readers of `console`), and "Completed.".
bool BackupCentralDatabase(Operator& op, const QString& uri, DbKind kind, const QString& console);

// Restore Central Log: the open chooser, then the file's rows put back beside what the central
// database holds (a console's own file as `console`'s), and the counts said as the import says
// them. Restore Central System: the open chooser, the question, then the shared tables
// replaced by the file's.
bool RestoreCentralDatabase(Operator& op, const QString& uri, DbKind kind,
                            const QString& dataFolder, const QString& console);

// Erase Central Log once the scope is given: asked, saying how many of every console's rows go,
// then erased, each row kept first.
bool EraseCentralLogDatabase(Operator& op, const QString& uri, const EraseScope& scope,
                             const QString& dataFolder);

// Format Central Database: asked, then the shared tables blank and every console's rows erased,
// both kept first.
bool FormatCentralDatabase(Operator& op, const QString& uri, const QString& dataFolder,
                           const QString& console);

}  // namespace tallyport
