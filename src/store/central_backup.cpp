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

}  // namespace

Result<qint64> backupCentralLog(PgConnection& central, const QString& target,
                                const QString& console) {
    CentralSnapshot snapshot(central);
    if (!snapshot.begun()) return std::unexpected(snapshot.begun().error());
    PartialFile partial(target);
    qint64 rows = 0;
    {
        auto copy = Database::open(partial.path(), kLogKey, Database::Mode::Create);
        if (!copy) return std::unexpected(copy.error());
        if (auto r = createLogSchema(*copy); !r) return std::unexpected(r.error());
        const QString insert = QStringLiteral(
            "INSERT INTO recorder(SYSTIME, CARDNO, MODE, READER, LOCK) VALUES (?, ?, ?, ?, ?)");
        const QString which = console.isEmpty() ? QStringLiteral("TRUE")
                                                : QStringLiteral("CONSOLE = ?");
        qint64 last = 0;
        for (;;) {
            Transaction tx(*copy);
            if (!tx.begun()) return std::unexpected(tx.beginResult().error());
            std::vector<PgValue> values{PgValue(last)};
            if (!console.isEmpty()) values.emplace_back(console);
            // The id goes last, read back for the next batch and bound to no mark.
            qint64 batch = 0;
            auto st = copy->prepare(insert);
            if (!st) return std::unexpected(st.error());
            Result<void> stored;
            auto read = central.eachRow(
                QStringLiteral("SELECT SYSTIME, CARDNO, MODE, READER, LOCK, rowid FROM recorder "
                               "WHERE rowid > ? AND %1 ORDER BY rowid LIMIT %2")
                    .arg(which)
                    .arg(kLogBatch),
                values, [&](const PgRow& r) {
                    if (!stored) return;
                    st->bindAll(r.text(0), r.int64(1), r.int64(2), r.int64(3), r.int64(4));
                    if (auto done = st->step(); !done) stored = std::unexpected(done.error());
                    else if (auto reset = st->reset(); !reset) stored = reset;
                    last = r.int64(5);
                    ++batch;
                });
            if (!read) return std::unexpected(read.error());
            if (!stored) return std::unexpected(stored.error());
            if (auto r = tx.commit(); !r) return std::unexpected(r.error());
            rows += batch;
            if (batch < kLogBatch) break;
        }
    }
    if (auto r = partial.place(kLogKey); !r) return std::unexpected(r.error());
    return rows;
}

Result<qint64> backupCentralSystem(PgConnection& central, const QString& target,
                                   const QString& console) {
    CentralSnapshot snapshot(central);
    if (!snapshot.begun()) return std::unexpected(snapshot.begun().error());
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
