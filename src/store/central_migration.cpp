#include "store/central_migration.h"

#include "store/central_rows.h"
#include "store/central_shipper.h"
#include "store/schema.h"

#include <QHash>
#include <optional>

namespace tallyport {
namespace {

using namespace central;

constexpr int kMaxNameLength = 16;
// Log rows go to the central database in COPY batches of this many.
constexpr int kLogBatch = 20000;

// A column of a local row as a value for the central database.
PgValue valueOf(const Statement& st, int i) {
    if (st.isNull(i)) return nullptr;
    return st.text(i);
}

// The folder's groups mapped to the central ones, found by name; one not there is made, its
// time table rows with it.
Result<QHash<qint64, qint64>> migrateGroups(Database& system, PgConnection& central,
                                            StaffImportCounts& counts) {
    const int columns = columnCount(kGroupColumns);
    auto groups = system.query(
        QStringLiteral("SELECT id, %1 FROM gid ORDER BY id").arg(kGroupColumns),
        [columns](const Statement& st) { return std::pair{st.int64(0), cellsOf(st, 1, columns)}; });
    if (!groups) return std::unexpected(groups.error());
    QHash<qint64, qint64> map;
    for (const auto& [localId, cells] : *groups) {
        auto group = findOrMakeGroup(central, cells.front().value_or(QString()), cells);
        if (!group) return std::unexpected(group.error());
        map.insert(localId, group->id);
        if (!group->made) continue;
        ++counts.groupsAdded;
        auto times = system.query(
            QStringLiteral("SELECT timein, timeout FROM timetbl WHERE gid = ? ORDER BY rowid"),
            [](const Statement& st) { return std::pair{st.text(0), st.text(1)}; }, localId);
        if (!times) return std::unexpected(times.error());
        for (const auto& [in, out] : *times)
            if (auto r = central.run(
                    QStringLiteral("INSERT INTO timetbl(gid, timein, timeout) VALUES (?, ?, ?)"),
                    group->id, in, out);
                !r)
                return std::unexpected(r.error());
    }
    return map;
}

Result<void> migrateHolders(Database& system, PgConnection& central,
                            const QHash<qint64, qint64>& groups, StaffImportCounts& counts) {
    auto st = system.prepare(
        QStringLiteral("SELECT %1 FROM staffs ORDER BY CARDNO").arg(kStaffColumns));
    if (!st) return std::unexpected(st.error());
    const QString insert =
        QStringLiteral("INSERT INTO staffs(%1) VALUES (%2) ON CONFLICT (CARDNO) DO NOTHING")
            .arg(kStaffColumns, valueMarks(columnCount(kStaffColumns)));
    for (;;) {
        auto more = st->step();
        if (!more) return std::unexpected(more.error());
        if (!*more) return {};
        if (st->text(1).size() > kMaxNameLength) {
            ++counts.errors;
            continue;
        }
        std::vector<PgValue> v;
        for (int i = 0; i < columnCount(kStaffColumns); ++i) v.push_back(valueOf(*st, i));
        v[2] = groups.value(st->int64(2), kDefaultGroupId);
        v[5] = st->isNull(5) ? PgValue(nullptr) : PgValue(st->blob(5));
        auto added = central.runValues(insert, v);
        if (!added) return std::unexpected(added.error());
        ++(*added > 0 ? counts.staffAdded : counts.duplicated);
    }
}

Result<void> migrateSettings(Database& system, PgConnection& central) {
    auto keys = system.query(QStringLiteral("SELECT \"KEY\", \"VALUE\" FROM passwd"),
                             [](const Statement& st) { return std::pair{st.text(0), st.text(1)}; });
    if (!keys) return std::unexpected(keys.error());
    for (const auto& [key, value] : *keys)
        if (auto r = central.run(QStringLiteral("INSERT INTO passwd(\"KEY\", \"VALUE\") VALUES "
                                                "(?, ?) ON CONFLICT (\"KEY\") DO NOTHING"),
                                 key, value);
            !r)
            return std::unexpected(r.error());
    auto periods = central.scalarInt(QStringLiteral("SELECT count(*) FROM iotime"));
    if (!periods) return std::unexpected(periods.error());
    if (periods->value_or(0) == 0) {
        auto rows = system.query(QStringLiteral("SELECT tfrom, tto FROM iotime ORDER BY rowid"),
                                 [](const Statement& st) { return std::pair{st.text(0), st.text(1)}; });
        if (!rows) return std::unexpected(rows.error());
        for (const auto& [from, to] : *rows)
            if (auto r = central.run(QStringLiteral("INSERT INTO iotime(tfrom, tto) VALUES (?, ?)"),
                                     from, to);
                !r)
                return std::unexpected(r.error());
    }
    auto apb = system.query(QStringLiteral("SELECT CARDNO, STATE FROM apb"),
                            [](const Statement& st) { return std::pair{st.int64(0), st.int64(1)}; });
    if (!apb) return std::unexpected(apb.error());
    for (const auto& [card, state] : *apb)
        if (auto r = central.run(QStringLiteral("INSERT INTO apb(CARDNO, STATE) VALUES (?, ?) "
                                                "ON CONFLICT (CARDNO) DO NOTHING"),
                                 card, state);
            !r)
            return std::unexpected(r.error());
    return {};
}

Result<int> migrateReaders(Database& system, PgConnection& central, const QString& console) {
    auto rows = system.query(
        QStringLiteral("SELECT %1 FROM reader ORDER BY PortNo").arg(kReaderColumns),
        [](const Statement& st) {
            std::vector<PgValue> v;
            for (int i = 0; i < columnCount(kReaderColumns); ++i) v.push_back(valueOf(st, i));
            return v;
        });
    if (!rows) return std::unexpected(rows.error());
    if (auto r = central.run(QStringLiteral("DELETE FROM reader WHERE CONSOLE = ?"), console); !r)
        return std::unexpected(r.error());
    for (std::vector<PgValue>& v : *rows) {
        v.insert(v.begin(), PgValue(console));
        if (auto r = central.runValues(
                QStringLiteral("INSERT INTO reader(CONSOLE, %1) VALUES (%2)")
                    .arg(kReaderColumns, valueMarks(columnCount(kReaderColumns) + 1)),
                v);
            !r)
            return std::unexpected(r.error());
    }
    return int(rows->size());
}

// The log rows through a table of this transaction's own, then merged by one statement: those
// whose (time, card) the central log has, or that came earlier in the run, are duplicates.
Result<void> migrateLog(Database& log, PgConnection& central, const QString& console,
                        LogImportCounts& counts, qint64& leftToConsole) {
    if (auto r = central.exec(QStringLiteral(
            "CREATE TEMPORARY TABLE incoming (n bigint, SYSTIME text, CARDNO integer, "
            "MODE integer, READER integer, LOCK integer) ON COMMIT DROP"));
        !r)
        return r;
    auto outbox = centralOutboxWaiting(log);
    if (!outbox) return std::unexpected(outbox.error());
    const QString waiting =
        *outbox > 0 ? QStringLiteral("EXISTS (SELECT 1 FROM central_outbox o WHERE o.SYSTIME = "
                                     "x.SYSTIME AND o.CARDNO = x.CARDNO AND o.READER = x.READER)")
                    : QStringLiteral("0");
    auto st = log.prepare(
        QStringLiteral("SELECT substr(x.SYSTIME, 1, 19), x.CARDNO, x.MODE, x.READER, x.LOCK, "
                       "(%1), %2 FROM recorder x ORDER BY x.SYSTIME")
            .arg(logRowValidTest(), waiting));
    if (!st) return std::unexpected(st.error());
    QByteArray batch;
    qint64 n = 0;
    qint64 valid = 0;
    const auto send = [&]() -> Result<void> {
        if (batch.isEmpty()) return {};
        auto r = central.copyIn(QStringLiteral("COPY incoming FROM STDIN"), batch);
        batch.clear();
        return r;
    };
    for (;;) {
        auto more = st->step();
        if (!more) return std::unexpected(more.error());
        if (!*more) break;
        if (st->yesNo(6)) {
            ++leftToConsole;
            continue;
        }
        if (!st->yesNo(5)) {
            ++counts.errors;
            continue;
        }
        ++valid;
        batch += QByteArray::number(++n) + '\t' + copyField(st->text(0)) + '\t' +
                 QByteArray::number(st->int64(1)) + '\t' + QByteArray::number(st->int64(2)) +
                 '\t' + QByteArray::number(st->int64(3)) + '\t' +
                 QByteArray::number(st->int64(4)) + '\n';
        if (n % kLogBatch == 0)
            if (auto r = send(); !r) return r;
    }
    if (auto r = send(); !r) return r;
    auto added = central.run(
        QStringLiteral(
            "INSERT INTO recorder(SYSTIME, CARDNO, MODE, READER, LOCK, CONSOLE) "
            "SELECT SYSTIME, CARDNO, MODE, READER, LOCK, ? FROM ("
            "  SELECT DISTINCT ON (SYSTIME, CARDNO) * FROM incoming ORDER BY SYSTIME, CARDNO, n"
            ") i WHERE NOT EXISTS (SELECT 1 FROM recorder r "
            "  WHERE r.SYSTIME = i.SYSTIME AND r.CARDNO = i.CARDNO) ORDER BY n"),
        console);
    if (!added) return std::unexpected(added.error());
    counts.added = *added;
    counts.duplicated = valid - *added;
    return {};
}

// A read transaction: the file as it stood at its first read, while a console goes on writing.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Database& db) : m_db(db), m_begun(db.exec(QStringLiteral("BEGIN"))) {}
    ~ReadSnapshot() {
        if (m_begun) (void)m_db.exec(QStringLiteral("ROLLBACK"));
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    Database& m_db;
    Result<void> m_begun;
};

}  // namespace

Result<CentralMigration> migrateToCentral(Database& system, Database& log, PgConnection& central,
                                          const QString& console) {
    CentralMigration m;
    // Each file read as it stood when its reading began, while a console may go on recording.
    ReadSnapshot readSystem(system);
    ReadSnapshot readLog(log);
    PgTransaction tx(central);
    if (!tx.begun()) return std::unexpected(tx.beginResult().error());
    auto groups = migrateGroups(system, central, m.staff);
    if (!groups) return std::unexpected(groups.error());
    if (auto r = migrateHolders(system, central, *groups, m.staff); !r)
        return std::unexpected(r.error());
    if (auto r = migrateSettings(system, central); !r) return std::unexpected(r.error());
    auto readers = migrateReaders(system, central, console);
    if (!readers) return std::unexpected(readers.error());
    m.readers = *readers;
    if (auto r = migrateLog(log, central, console, m.log, m.leftToConsole); !r)
        return std::unexpected(r.error());
    if (auto r = tx.commit(); !r) return std::unexpected(r.error());
    return m;
}

QStringList migrationSummary(const CentralMigration& m, const QString& console) {
    QStringList lines;
    lines << QStringLiteral("Card holders:");
    lines << staffImportSummary(m.staff).split(QStringLiteral("\n\r"), Qt::SkipEmptyParts);
    lines << QStringLiteral("Readers of console %1: %2 rows").arg(console).arg(m.readers);
    lines << QStringLiteral("Log:");
    lines << logImportSummary(m.log).split(QStringLiteral("\n\r"), Qt::SkipEmptyParts);
    if (m.leftToConsole > 0)
        lines << QStringLiteral("Waiting in the console's outbox, shipped by it: %1 records")
                     .arg(m.leftToConsole);
    return lines;
}

}  // namespace tallyport
