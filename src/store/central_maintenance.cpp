#include "store/central_maintenance.h"

#include "store/central_backup.h"
#include "store/central_rows.h"
#include "store/date_time.h"
#include "store/log_import.h"
#include "store/maintenance.h"
#include "store/replaced_copies.h"
#include "store/schema.h"
#include "store/sqlcipher_db.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <vector>

namespace tallyport {
namespace {

constexpr int kEraseBatch = 5000;
constexpr int kCopyLines = 20000;  // log rows sent to the server at a time by a restore

const QString kCopyExists = QStringLiteral("The copy %1 exists already: nothing was erased.");

// The rows of an erase's scope that were there when it began (`bound`, the highest number).
struct Condition {
    QString sql;
    std::vector<PgValue> values;
};
Condition scopeOf(const EraseScope& scope, const QString& console, qint64 bound) {
    Condition c{QStringLiteral("rowid <= ?"), {PgValue(bound)}};
    if (!scope.all) {
        // A day as stored text sorts before every time of that day.
        c.sql += QStringLiteral(" AND SYSTIME < ?");
        c.values.emplace_back(SqlDate(scope.before));
    }
    if (!console.isEmpty()) {
        c.sql += QStringLiteral(" AND CONSOLE = ?");
        c.values.emplace_back(console);
    }
    return c;
}

// The keyed log file an erase writes its rows to: made at its place, and removed again only
// when no row it holds was erased.
class ErasedRowsCopy {
public:
    explicit ErasedRowsCopy(QString path) : m_path(std::move(path)) {}
    ~ErasedRowsCopy() {
        m_db = Database();
        if (m_made && !m_kept) QFile::remove(m_path);
    }
    Result<void> make() {
        if (QFile::exists(m_path)) return fail(kCopyExists.arg(m_path));
        auto db = Database::open(m_path, kLogKey, Database::Mode::Create);
        if (!db) return std::unexpected(db.error());
        m_made = true;
        m_db = std::move(*db);
        if (auto r = createLogSchema(m_db); !r) return r;
        return createOriginTable(m_db);
    }
    Database& db() { return m_db; }
    void keep() { m_kept = true; }

private:
    QString m_path;
    Database m_db;
    bool m_made = false;
    bool m_kept = false;
};

// One batch: the rows deleted in a transaction of the central database, written to the copy
// before that transaction commits. The rows erased.
Result<qint64> eraseBatch(PgConnection& central, ErasedRowsCopy& copy, const Condition& where) {
    PgTransaction tx(central);
    if (!tx.begun()) return std::unexpected(tx.beginResult().error());
    std::vector<CentralLogRow> rows;
    auto deleted = central.eachRow(
        QStringLiteral("DELETE FROM recorder WHERE rowid IN (SELECT rowid FROM recorder WHERE %1 "
                       "ORDER BY rowid LIMIT %2) RETURNING %3")
            .arg(where.sql)
            .arg(kEraseBatch)
            .arg(kCentralLogColumns),
        where.values, [&rows](const PgRow& r) { rows.push_back(CentralLogRow::of(r)); });
    if (!deleted) return std::unexpected(deleted.error());
    if (rows.empty()) return 0;
    std::sort(rows.begin(), rows.end(),
              [](const CentralLogRow& a, const CentralLogRow& b) { return a.rowid < b.rowid; });
    if (auto r = appendLogRows(copy.db(), rows); !r) return std::unexpected(r.error());
    copy.keep();  // from here on it holds rows that may be gone from the central database
    if (auto r = tx.commit(); !r) return std::unexpected(r.error());
    return qint64(rows.size());
}

// The file judged as a restore judges one, and opened from its checked copy.
struct JudgedSource {
    Judged judged;
    Database db;
};
Result<JudgedSource> judgedSource(const QString& source, DbKind kind, const QString& beside) {
    auto judged = judgeBackupFile(source, kind, beside);
    if (!judged) return std::unexpected(judged.error());
    JudgedSource s{std::move(*judged), {}};
    if (!s.judged.invalid.isEmpty()) return s;
    auto db = Database::open(s.judged.copy.path(),
                             kind == DbKind::Log ? kLogKey : kSystemKey, Database::Mode::ReadOnly);
    if (!db) return std::unexpected(db.error());
    s.db = std::move(*db);
    return s;
}

Result<bool> namesConsoles(Database& file) {
    auto n = file.scalarInt(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
        kOriginTable);
    if (!n) return std::unexpected(n.error());
    return n->value_or(0) > 0;
}

// The file's log rows of the restore's scope through a table of the transaction's own, then
// merged by one statement: a row whose card the central log has at the same whole second, or
// that came earlier in the file, is a duplicate; so is a row a console shipped already.
// `only`: the console whose named rows are taken (every console's when empty); `unnamed`: the
// console a row the file names no console for is given.
Result<LogImportCounts> addFileRows(Database& file, PgConnection& central, bool named,
                                    const QString& only, const QString& unnamed) {
    if (auto r = central.exec(QStringLiteral(
            "CREATE TEMPORARY TABLE restored (n bigint, SYSTIME text COLLATE \"C\", "
            "CARDNO integer, MODE integer, READER integer, LOCK integer, CONSOLE text, "
            "SPOOLSEQ bigint) ON COMMIT DROP"));
        !r)
        return std::unexpected(r.error());
    const QString origin = named ? QStringLiteral("o.CONSOLE, o.SPOOLSEQ") : QStringLiteral("NULL, NULL");
    const QString join = named ? QStringLiteral(" LEFT JOIN %1 o ON o.rowid = x.rowid").arg(kOriginTable)
                               : QString();
    auto st = file.prepare(QStringLiteral("SELECT x.SYSTIME, x.CARDNO, x.MODE, x.READER, x.LOCK, %1, "
                                          "(%2) FROM recorder x%3 ORDER BY x.rowid")
                               .arg(origin, logRowValidTest(), join));
    if (!st) return std::unexpected(st.error());
    LogImportCounts counts;
    QByteArray lines;
    qint64 n = 0;
    const auto send = [&]() -> Result<void> {
        if (lines.isEmpty()) return {};
        auto r = central.copyIn(QStringLiteral("COPY restored FROM STDIN"), lines);
        lines.clear();
        return r;
    };
    for (;;) {
        auto more = st->step();
        if (!more) return std::unexpected(more.error());
        if (!*more) break;
        const bool hasOrigin = named && !st->isNull(5);
        if (hasOrigin && !only.isEmpty() && st->text(5) != only) continue;
        if (!st->yesNo(7)) {
            ++counts.errors;
            continue;
        }
        lines += QByteArray::number(++n);
        for (int i = 0; i < 5; ++i) lines += '\t' + copyField(st->text(i));
        lines += '\t' + copyField(hasOrigin ? st->text(5) : unnamed);
        lines += '\t' + copyField(hasOrigin && !st->isNull(6) ? std::optional(st->text(6)) : std::nullopt);
        lines += '\n';
        if (n % kCopyLines == 0)
            if (auto r = send(); !r) return std::unexpected(r.error());
    }
    if (auto r = send(); !r) return std::unexpected(r.error());
    auto added = central.run(QStringLiteral(
        "INSERT INTO recorder(SYSTIME, CARDNO, MODE, READER, LOCK, CONSOLE, SPOOLSEQ) "
        "SELECT SYSTIME, CARDNO, MODE, READER, LOCK, CONSOLE, SPOOLSEQ FROM ("
        "  SELECT DISTINCT ON (left(SYSTIME, 19), CARDNO) * FROM restored "
        "  ORDER BY left(SYSTIME, 19), CARDNO, n"
        ") i WHERE NOT EXISTS (SELECT 1 FROM recorder r WHERE r.CARDNO = i.CARDNO "
        "  AND r.SYSTIME >= left(i.SYSTIME, 19) AND r.SYSTIME < left(i.SYSTIME, 19) || '~') "
        "ORDER BY n ON CONFLICT (CONSOLE, SPOOLSEQ) DO NOTHING"));
    if (!added) return std::unexpected(added.error());
    counts.added = *added;
    counts.duplicated = n - *added;
    return counts;
}

Result<qint64> countOf(PgConnection& central, const QString& sql, const std::vector<PgValue>& values = {}) {
    auto n = central.scalarIntValues(sql, values);
    if (!n) return std::unexpected(n.error());
    return n->value_or(0);
}

// A table of the system file into its central namesake; a PHOTO column travels as bytes.
Result<void> copyTable(Database& file, PgConnection& central, const QString& table,
                       const QString& columns, const QString& order) {
    auto st = file.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columns, table, order));
    if (!st) return std::unexpected(st.error());
    const QString insert = QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
                               .arg(table, columns, valueMarks(central::columnCount(columns)));
    const int photo = st->columnIndex(QStringLiteral("PHOTO"));
    for (;;) {
        auto more = st->step();
        if (!more) return std::unexpected(more.error());
        if (!*more) return {};
        std::vector<PgValue> values;
        for (int i = 0; i < st->columnCount(); ++i) {
            if (st->isNull(i))
                values.emplace_back(nullptr);
            else if (i == photo)
                values.emplace_back(st->blob(i));
            else
                values.emplace_back(st->text(i));
        }
        if (auto r = central.runValues(insert, values); !r) return std::unexpected(r.error());
    }
}

}  // namespace

Result<qint64> eraseCentralLog(PgConnection& central, const EraseScope& scope,
                               const QString& console, const QString& copyPath,
                               const WorkSteps& step) {
    auto bound = countOf(central, QStringLiteral("SELECT coalesce(max(rowid), 0) FROM recorder"));
    if (!bound) return std::unexpected(bound.error());
    const Condition where = scopeOf(scope, console, *bound);
    auto total = countOf(central, QStringLiteral("SELECT count(*) FROM recorder WHERE ") + where.sql,
                         where.values);
    if (!total) return std::unexpected(total.error());
    if (*total == 0) return 0;
    ErasedRowsCopy copy(copyPath);
    if (auto r = copy.make(); !r) return std::unexpected(r.error());
    qint64 erased = 0;
    for (;;) {
        auto batch = eraseBatch(central, copy, where);
        if (!batch) return std::unexpected(batch.error());
        erased += *batch;
        if (*batch < kEraseBatch) return erased;
        if (step && !step(erased, *total)) return erased;
    }
}

Result<CentralLogRestored> restoreCentralLog(PgConnection& central, const QString& source,
                                             const QString& console, const QString& ownConsole,
                                             const QString& staging) {
    auto file = judgedSource(source, DbKind::Log, staging);
    if (!file) return std::unexpected(file.error());
    CentralLogRestored done;
    if (!file->judged.invalid.isEmpty()) return done.invalid = file->judged.invalid, done;
    auto named = namesConsoles(file->db);
    if (!named) return std::unexpected(named.error());
    done.console = !console.isEmpty() || *named ? console : ownConsole;
    PgTransaction tx(central);
    if (!tx.begun()) return std::unexpected(tx.beginResult().error());
    auto counts = addFileRows(file->db, central, *named, console,
                              console.isEmpty() ? ownConsole : console);
    if (!counts) return std::unexpected(counts.error());
    done.counts = *counts;
    if (auto r = tx.commit(); !r) return std::unexpected(r.error());
    return done;
}

Result<CentralRestored> restoreCentralSystem(PgConnection& central, const QString& source,
                                             const QString& console, const QString& copy) {
    auto file = judgedSource(source, DbKind::System, copy);
    if (!file) return std::unexpected(file.error());
    CentralRestored done;
    if (!file->judged.invalid.isEmpty()) return done.invalid = file->judged.invalid, done;

    PgTransaction tx(central);
    if (!tx.begun()) return std::unexpected(tx.beginResult().error());
    if (auto r = central.exec(QStringLiteral(
            "LOCK TABLE staffs, gid, timetbl, iotime, passwd, apb IN SHARE ROW EXCLUSIVE MODE"));
        !r)
        return std::unexpected(r.error());
    auto kept = writeCentralSystemCopy(central, copy, console);
    if (!kept) return std::unexpected(kept.error());
    done.replaced = *kept;
    for (const char* table : {"timetbl", "staffs", "gid", "iotime", "passwd", "apb"})
        if (auto r = central.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table)); !r)
            return std::unexpected(r.error());
    struct Table {
        QString name, columns, order;
    };
    const std::vector<Table> tables{
        {QStringLiteral("gid"), QStringLiteral("id, ") + central::kGroupColumns, QStringLiteral("id")},
        {QStringLiteral("timetbl"), QStringLiteral("gid, timein, timeout"), QStringLiteral("rowid")},
        {QStringLiteral("iotime"), QStringLiteral("tfrom, tto"), QStringLiteral("rowid")},
        {QStringLiteral("passwd"), QStringLiteral("\"KEY\", \"VALUE\""), QStringLiteral("\"KEY\"")},
        {QStringLiteral("apb"), QStringLiteral("CARDNO, STATE"), QStringLiteral("CARDNO")},
        {QStringLiteral("staffs"), central::kStaffColumns, QStringLiteral("SEQ")},
    };
    for (const Table& t : tables)
        if (auto r = copyTable(file->db, central, t.name, t.columns, t.order); !r)
            return std::unexpected(r.error());
    // The next group made takes the number after the file's.
    if (auto r = central.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence('gid', 'id'), "
                                             "(SELECT coalesce(max(id), 1) FROM gid))"));
        !r)
        return std::unexpected(r.error());
    auto holders = countOf(central, QStringLiteral("SELECT count(*) FROM staffs"));
    if (!holders) return std::unexpected(holders.error());
    done.restored = *holders;
    if (auto r = tx.commit(); !r) return std::unexpected(r.error());
    return done;
}

Result<CentralCopy> CentralCopy::in(const QString& dataFolder, const QString& kind) {
    QDir().mkpath(dataFolder);
    auto path = freeReplacedCopyPath(dataFolder, kind, QDateTime::currentDateTime());
    if (!path) return std::unexpected(path.error());
    CentralCopy copy;
    copy.m_folder = dataFolder;
    copy.m_kind = kind;
    copy.m_path = *path;
    return copy;
}

std::optional<QString> CentralCopy::settle() const {
    if (!QFile::exists(m_path)) return std::nullopt;
    pruneReplacedCopies(m_folder, m_kind, m_path);
    return m_path;
}

Result<qint64> formatCentralDatabase(PgConnection& central, const QString& dataFolder,
                                     const QString& console, QStringList& kept) {
    QTemporaryDir blankDir;
    const QString blank = blankDir.filePath(kSystemTemplate);
    {
        auto db = Database::open(blank, kSystemKey, Database::Mode::Create);
        if (!db) return std::unexpected(db.error());
        if (auto r = createSystemSchema(*db); !r) return std::unexpected(r.error());
    }
    auto sysCopy = CentralCopy::in(dataFolder, kCentralSystemCopyName);
    if (!sysCopy) return std::unexpected(sysCopy.error());
    const auto shared = restoreCentralSystem(central, blank, console, sysCopy->path());
    if (auto path = sysCopy->settle()) kept << *path;
    if (!shared) return std::unexpected(shared.error());
    if (!shared->invalid.isEmpty()) return fail(shared->invalid);
    auto logCopy = CentralCopy::in(dataFolder, kCentralLogCopyName);
    if (!logCopy) return std::unexpected(logCopy.error());
    const auto erased = eraseCentralLog(central, EraseScope{}, QString(), logCopy->path());
    if (auto path = logCopy->settle()) kept << *path;
    return erased;
}

}  // namespace tallyport
