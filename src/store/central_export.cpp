// The log export read from the central database: the same rows and names as from a console's
// files, the rows streamed as they arrive.
#include "base/long_work.h"
#include "store/log_export.h"
#include "store/log_texts.h"
#include "store/messages.h"
#include "store/pg_connection.h"
#include "store/schema.h"

namespace tallyport {
namespace {

constexpr int kRowsPerCheck = 4096;

Error databaseError(const Error& e) {
    return Error{msg::DatabaseError + QLatin1Char('\n') + e.text};
}

}  // namespace

Result<LogNames> LogNames::read(PgConnection& central, const QString& console) {
    LogNames names;
    auto holders = central.eachRow(
        QStringLiteral("SELECT staffs.CARDNO, staffs.NAME, gid.descx FROM staffs "
                       "LEFT JOIN gid ON gid.id = staffs.WORKGRP"),
        {}, [&names](const PgRow& r) { names.addHolder(r.integer(0), r.text(1), r.text(2)); });
    if (!holders) return std::unexpected(databaseError(holders.error()));
    names.m_lockTexts = QStringList(kReaderCount + 1, QString());
    names.m_lockTexts[0] = tallyport::lockText(0, {});
    auto readers = central.eachRow(
        QStringLiteral("SELECT PortNo, \"desc\" FROM reader WHERE CONSOLE = ?"), {PgValue(console)},
        [&names](const PgRow& r) {
            if (r.integer(0) >= 1 && r.integer(0) <= kReaderCount)
                names.m_lockTexts[r.integer(0)] = r.text(1);
        });
    if (!readers) return std::unexpected(databaseError(readers.error()));
    return names;
}

Result<qint64> walkCentralLog(PgConnection& central, const QString& console,
                              const std::optional<LogDays>& days, WorkContext* work,
                              const std::function<Result<void>(const LogExportRow&)>& each) {
    QStringList where;
    std::vector<PgValue> values;
    if (!console.isEmpty()) {
        where << QStringLiteral("CONSOLE = ?");
        values.emplace_back(console);
    }
    const LogDayConditions bounds = logDayConditions(days);
    where << bounds.where;
    for (const QString& v : bounds.values) values.emplace_back(v);
    QString sql = QStringLiteral("SELECT SYSTIME, CARDNO, MODE, READER, LOCK FROM recorder");
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // The order of the (SYSTIME, CARDNO) index, then the order the rows were stored.
    sql += QStringLiteral(" ORDER BY SYSTIME, CARDNO, id");
    qint64 n = 0;
    Result<void> outcome;
    LogExportRow row;
    auto read = central.stream(sql, values, [&](const PgRow& r) {
        if (work && n % kRowsPerCheck == 0 && work->cancelled()) {
            outcome = fail(kWorkCancelled);
            return false;
        }
        row.sysTime = r.text(0);
        row.cardNo = r.integer(1);
        row.mode = r.integer(2);
        row.reader = r.integer(3);
        row.lock = r.integer(4);
        ++n;
        outcome = each(row);
        return outcome.has_value();
    });
    if (!read) return std::unexpected(databaseError(read.error()));
    if (!outcome) return std::unexpected(outcome.error());
    return n;
}

}  // namespace tallyport
