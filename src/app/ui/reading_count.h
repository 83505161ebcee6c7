#pragma once

#include <QString>
#include <optional>

namespace tallyport {

class Console;

// The rows of the log the reports and exports read: the console's kept count, or on a central
// database that database's, read on a worker under `caption` (a failure is said there).
// Nothing when it could not be read or was cancelled.
std::optional<qint64> logCountForReading(Console& console, const QString& caption);

}  // namespace tallyport
