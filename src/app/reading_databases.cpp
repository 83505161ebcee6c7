#include "app/reading_databases.h"

#include "app/database_command.h"
#include "app/export_jobs.h"
#include "staff/pick_list.h"
#include "store/central_schema.h"
#include "store/schema.h"

namespace tallyport {

Result<ReadingDatabases> openReadingDatabases(const QString& dataFolder) {
    const QString uri = centralDatabaseAddress();
    if (!uri.isEmpty()) {
        auto att = openCentralForReading(uri);
        if (!att) return std::unexpected(att.error());
        auto src = openCentralForReading(uri);
        if (!src) return std::unexpected(src.error());
        return ReadingDatabases{std::move(*att), std::move(*src)};
    }
    auto att = openDataFileReadOnly(dataFolder, kLogFile, kLogKey);
    if (!att) return std::unexpected(att.error());
    auto src = openDataFileReadOnly(dataFolder, kSystemFile, kSystemKey);
    if (!src) return std::unexpected(src.error());
    return ReadingDatabases{std::move(*att), std::move(*src)};
}

Result<void> takeOwnPickList(const QString& dataFolder, ReportScope& scope) {
    if (scope.persons != PersonsChoice::List || centralDatabaseAddress().isEmpty()) return {};
    auto src = openDataFileReadOnly(dataFolder, kSystemFile, kSystemKey);
    if (!src) return std::unexpected(src.error());
    auto cards = src->query(staffScopeLines(StaffScope::PickList, 0, QStringLiteral("CARDNO")).sql(),
                            [](const Statement& st) { return int(st.integer(0)); });
    if (!cards) return std::unexpected(cards.error());
    scope.pickedCards = std::move(*cards);
    return {};
}

Result<qint64> centralLogCount(const QString& uri) {
    auto db = openCentralForReading(uri);
    if (!db) return std::unexpected(db.error());
    auto n = db->scalarInt(QStringLiteral("SELECT n FROM recorder_count"));
    if (!n) return std::unexpected(n.error());
    return n->value_or(0);
}

}  // namespace tallyport
