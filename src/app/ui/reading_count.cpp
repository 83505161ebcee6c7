#include "app/ui/reading_count.h"

#include "app/console.h"
#include "app/database_command.h"
#include "app/reading_databases.h"
#include "base/long_work.h"

namespace tallyport {

std::optional<qint64> logCountForReading(Console& console, const QString& caption) {
    const QString uri = centralDatabaseAddress();
    if (uri.isEmpty()) return console.data().logCount();
    auto n = runLongWork<qint64>(console.op(), caption,
                                 [uri](WorkContext&) { return centralLogCount(uri); });
    if (!n) return std::nullopt;
    return *n;
}

}  // namespace tallyport
