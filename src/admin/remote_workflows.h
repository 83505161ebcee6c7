#pragma once

#include "admin/manager_settings.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tallyport {

// The Access Manager's workflows carried out by the process that runs the readers, for a
// console that runs none: the dialog asks its questions first, hands the workflow over with
// the answers given, and the other process's progress and messages are shown here.
class RemoteWorkflows {
public:
    virtual ~RemoteWorkflows() = default;
    // `reader PORT ACTION…` as the command line words it; true when it ended done.
    virtual bool carryOut(int port, const QString& caption, const QStringList& action) = 0;
    // The reader's settings, as Get reads them; nothing when that failed (already said).
    virtual std::optional<ManagerForm> get(int port, const QString& caption) = 0;
    // Reader Setup's Scan All (asked first here): every reader probed and its row's use set to
    // the outcome, by the process that runs them. True when it ran.
    virtual bool scanAll() = 0;
};

}  // namespace tallyport
