#include "store/central_backup.h"

#include "store/central_rows.h"
#include "store/schema.h"
#include "store/sqlcipher_db.h"

#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

namespace tallyport {
namespace {

constexpr int kLogBatch = 50000;
const QString kCannotReplaceText = QStringLiteral("Cannot put the copy in place as %1: %2");

// The copy under a name of its own beside the target, removed unless it was put in place.
class PartialFile {
public:
    explicit PartialFile(const QString& target)
        : m_target(target), m_path(target + QStringLiteral(".partial-%1").arg(::getpid())) {
        QFile::remove(m_path);
    }
    ~PartialFile() {
        if (!m_placed) QFile::remove(m_path);
    }
    const QString& path() const { return m_path; }
    Result<void> place(const QByteArray& key) {
        // The copy opens with its key before it replaces anything.
        if (auto check = Database::open(m_path, key, Database::Mode::ReadOnly); !check)
            return std::unexpected(check.error());
        if (std::rename(QFile::encodeName(m_path).constData(),
                        QFile::encodeName(m_target).constData()) != 0)
            return fail(kCannotReplaceText.arg(m_target, QString::fromLocal8Bit(std::strerror(errno))));
        m_placed = true;
        return {};
    }

private:
    QString m_target;
    QString m_path;
    bool m_placed = false;
};

// A read transaction of the central database that sees one moment throughout.
class CentralSnapshot {
public:
    explicit CentralSnapshot(PgConnection& db)
        : m_db(db),
          m_begun(db.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))) {}
    ~CentralSnapshot() {
        if (m_begun) (void)m_db.exec(QStringLiteral("ROLLBACK"));
    }
    const Result<void>& begun() const { return m_begun; }

private:
    PgConnection& m_db;
    Result<void> m_begun;
};

// Every row of `select` (its values in the order of `insert`'s marks) into the copy.
Result<qint64> copyRows(PgConnection& central, Database& copy, const QString& select,
                        const std::vector<PgValue>& values, const QString& insert) {
    auto st = copy.prepare(insert);
    if (!st) return std::unexpected(st.error());
    qint64 n = 0;
    Result<void> stored;
    std::optional<int> photo;  // the PHOTO column's index, found at the first row
    auto read = central.eachRow(select, values, [&](const PgRow& row) {
        if (!stored) return;
        if (!photo) photo = row.columnIndex(QStringLiteral("PHOTO"));
        for (int i = 0; i < row.columnCount(); ++i) {
            if (row.isNull(i))
                st->bind(i + 1, nullptr);
            else if (i == *photo)
                st->bind(i + 1, row.blob(i));
            else
                st->bind(i + 1, row.text(i));
        }
        if (auto done = st->step(); !done)
            stored = std::unexpected(done.error());
        else if (auto r = st->reset(); !r)
            stored = r;
        ++n;
    });
    if (!read) return std::unexpected(read.error());
    if (!stored) return std::unexpected(stored.error());
    return n;
}

// Every log row of `console` (or of every console) in batches, each written in one transaction
// of the copy.
Result<qint64> copyLogRows(PgConnection& central, Database& copy, const QString& console) {
    const QString which = console.isEmpty() ? QStringLiteral("TRUE") : QStringLiteral("CONSOLE = ?");
    const QString select = QStringLiteral("SELECT %1 FROM recorder WHERE rowid > ? AND %2 "
                                          "ORDER BY rowid LIMIT %3")
                               .arg(kCentralLogColumns, which)
                               .arg(kLogBatch);
    qint64 rows = 0;
    qint64 last = 0;
    for (;;) {
        std::vector<PgValue> values{PgValue(last)};
        if (!console.isEmpty()) values.emplace_back(console);
        std::vector<CentralLogRow> batch;
        auto read = central.eachRow(select, values,
                                    [&](const PgRow& r) { batch.push_back(CentralLogRow::of(r)); });
        if (!read) return std::unexpected(read.error());
        if (auto r = appendLogRows(copy, batch); !r) return std::unexpected(r.error());
        rows += qint64(batch.size());
        if (batch.size() < size_t(kLogBatch)) return rows;
        last = batch.back().rowid;
    }
}

}  // namespace

CentralLogRow CentralLogRow::of(const PgRow& r) {
    return {r.text(0), r.int64(1), r.int64(2), r.int64(3), r.int64(4), r.text(5),
            r.isNull(6) ? std::nullopt : std::optional<qint64>(r.int64(6)), r.int64(7)};
}

Result<void> appendLogRows(Database& copy, const std::vector<CentralLogRow>& rows) {
    Transaction tx(copy);
    if (!tx.begun()) return std::unexpected(tx.beginResult().error());
    auto row = copy.prepare(QStringLiteral(
        "INSERT INTO recorder(SYSTIME, CARDNO, MODE, READER, LOCK) VALUES (?, ?, ?, ?, ?)"));
    auto origin = copy.prepare(
        QStringLiteral("INSERT INTO %1(rowid, CONSOLE, SPOOLSEQ) VALUES (?, ?, ?)").arg(kOriginTable));
    if (!row) return std::unexpected(row.error());
    if (!origin) return std::unexpected(origin.error());
    for (const CentralLogRow& r : rows) {
        row->bindAll(r.time, r.card, r.mode, r.reader, r.lock);
        if (auto done = row->step(); !done) return std::unexpected(done.error());
        if (auto reset = row->reset(); !reset) return reset;
        origin->bind(1, copy.lastInsertRowId()).bind(2, r.console);
        if (r.spoolSeq)
            origin->bind(3, *r.spoolSeq);
        else
            origin->bind(3, nullptr);
        if (auto done = origin->step(); !done) return std::unexpected(done.error());
        if (auto reset = origin->reset(); !reset) return reset;
    }
    return tx.commit();
}

Result<void> createOriginTable(Database& copy) {
    return copy.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (rowid INTEGER PRIMARY KEY, "
                                    "CONSOLE TEXT NOT NULL DEFAULT '', SPOOLSEQ INTEGER)")
                         .arg(kOriginTable));
}

Result<qint64> writeCentralLogCopy(PgConnection& central, const QString& target,
                                   const QString& console) {
    PartialFile partial(target);
    qint64 rows = 0;
    {
        auto copy = Database::open(partial.path(), kLogKey, Database::Mode::Create);
        if (!copy) return std::unexpected(copy.error());
        if (auto r = createLogSchema(*copy); !r) return std::unexpected(r.error());
        if (auto r = createOriginTable(*copy); !r) return std::unexpected(r.error());
        auto written = copyLogRows(central, *copy, console);
        if (!written) return std::unexpected(written.error());
        rows = *written;
    }
    if (auto r = partial.place(kLogKey); !r) return std::unexpected(r.error());
    return rows;
}

Result<qint64> backupCentralLog(PgConnection& central, const QString& target,
                                const QString& console) {
    CentralSnapshot snapshot(central);
    if (!snapshot.begun()) return std::unexpected(snapshot.begun().error());
    return writeCentralLogCopy(central, target, console);
}

Result<qint64> backupCentralSystem(PgConnection& central, const QString& target,
                                   const QString& console) {
    CentralSnapshot snapshot(central);
    if (!snapshot.begun()) return std::unexpected(snapshot.begun().error());
    return writeCentralSystemCopy(central, target, console);
}

Result<qint64> writeCentralSystemCopy(PgConnection& central, const QString& target,
                                      const QString& console) {
    PartialFile partial(target);
    qint64 holders = 0;
    {
        auto copy = Database::open(partial.path(), kSystemKey, Database::Mode::Create);
        if (!copy) return std::unexpected(copy.error());
        if (auto r = createSystemSchema(*copy); !r) return std::unexpected(r.error());
        Transaction tx(*copy);
        if (!tx.begun()) return std::unexpected(tx.beginResult().error());
        if (auto r = copy->exec(QStringLiteral("DELETE FROM gid")); !r) return std::unexpected(r.error());
        using namespace central;
        const QString groups = QStringLiteral("id, ") + kGroupColumns;
        const QString& staff = kStaffColumns;
        struct Table {
            QString select;
            QString insert;
        };
        const std::vector<Table> tables{
            {QStringLiteral("SELECT %1 FROM gid ORDER BY id").arg(groups),
             QStringLiteral("INSERT INTO gid(%1) VALUES (%2)").arg(groups, valueMarks(columnCount(groups)))},
            {QStringLiteral("SELECT gid, timein, timeout FROM timetbl ORDER BY gid, timein"),
             QStringLiteral("INSERT INTO timetbl(gid, timein, timeout) VALUES (?, ?, ?)")},
            {QStringLiteral("SELECT tfrom, tto FROM iotime ORDER BY tfrom"),
             QStringLiteral("INSERT INTO iotime(tfrom, tto) VALUES (?, ?)")},
            {QStringLiteral("SELECT \"KEY\", \"VALUE\" FROM passwd ORDER BY \"KEY\""),
             QStringLiteral("INSERT INTO passwd(\"KEY\", \"VALUE\") VALUES (?, ?)")},
            {QStringLiteral("SELECT CARDNO, STATE FROM apb ORDER BY CARDNO"),
             QStringLiteral("INSERT INTO apb(CARDNO, STATE) VALUES (?, ?)")},
        };
        for (const Table& t : tables)
            if (auto r = copyRows(central, *copy, t.select, {}, t.insert); !r)
                return std::unexpected(r.error());
        auto staffRows = copyRows(central, *copy,
                                  QStringLiteral("SELECT %1 FROM staffs ORDER BY SEQ").arg(staff), {},
                                  QStringLiteral("INSERT INTO staffs(%1) VALUES (%2)").arg(staff, valueMarks(columnCount(staff))));
        if (!staffRows) return std::unexpected(staffRows.error());
        holders = *staffRows;
        // The console's readers over the blank rows, port by port.
        auto readers = copyRows(
            central, *copy,
            QStringLiteral("SELECT enable, ipaddr, ipport, \"desc\", mode, locktime, capture, "
                           "outport, bpport, apb, motion, PortNo FROM reader WHERE CONSOLE = ? "
                           "ORDER BY PortNo"),
            {PgValue(console)},
            QStringLiteral("UPDATE reader SET enable = ?, ipaddr = ?, ipport = ?, \"desc\" = ?, "
                           "mode = ?, locktime = ?, capture = ?, outport = ?, bpport = ?, apb = ?, "
                           "motion = ? WHERE PortNo = ?"));
        if (!readers) return std::unexpected(readers.error());
        if (auto r = tx.commit(); !r) return std::unexpected(r.error());
    }
    if (auto r = partial.place(kSystemKey); !r) return std::unexpected(r.error());
    return holders;
}

}  // namespace tallyport
