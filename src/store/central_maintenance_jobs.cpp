#include "store/central_maintenance_jobs.h"

#include "store/central_backup.h"
#include "store/central_maintenance.h"
#include "store/central_schema.h"
#include "store/date_time.h"
#include "store/log_import.h"
#include "store/maintenance_texts.h"
#include "store/output_guard.h"
#include "store/pg_connection.h"
#include "store/replaced_copies.h"
#include "store/work_steps.h"

#include <QDir>

namespace tallyport {
namespace {

const QString kBackupLogTitle = QStringLiteral("Backup Central Log");
const QString kBackupSystemTitle = QStringLiteral("Backup Central System");
const QString kRestoreLogTitle = QStringLiteral("Restore Central Log");
const QString kRestoreSystemTitle = QStringLiteral("Restore Central System");
const QString kEraseTitle = QStringLiteral("Erasing Central Log");
const QString kFormatTitle = QStringLiteral("Formatting Central Database");

QString eraseQuestion(qint64 rows, const QString& keptIn) {
    return QStringLiteral(
               "This action will erase %1 attendance records of every console from the central "
               "database. Each is kept first in %2. Are you sure?")
        .arg(rows)
        .arg(keptIn);
}
QString restoreSystemQuestion(const QString& file, qint64 holders, const QString& keptIn) {
    return QStringLiteral(
               "Restore the central database's card holders (%1), work groups, time table, "
               "IN/OUT periods, passwords and PINs from %2? Every console takes the change; a "
               "copy is kept in %3.")
        .arg(holders)
        .arg(file, keptIn);
}
QString formatQuestion(const QString& keptIn) {
    return QStringLiteral(
               "This action will erase every console's attendance records in the central "
               "database, and its card holders, work groups, passwords and PINs. Copies are "
               "kept in %1. Are you sure?")
        .arg(keptIn);
}

QString keptIn(const QString& dataFolder) {
    return QDir::toNativeSeparators(QDir(dataFolder).filePath(kReplacedFolder));
}

// A count read on a worker (the log's rows of a scope can take a moment on a large log).
std::optional<qint64> countOnWorker(Operator& op, const QString& caption, const QString& uri,
                                    const QString& sql, const std::vector<PgValue>& values) {
    return runStoreJob<qint64>(op, caption, msg::OperationFailed,
                               [uri, sql, values](WorkContext&) -> Result<qint64> {
                                   auto central = openCentralChecked(uri);
                                   if (!central) return std::unexpected(central.error());
                                   auto n = central->scalarIntValues(sql, values);
                                   if (!n) return std::unexpected(n.error());
                                   return n->value_or(0);
                               });
}

void sayKept(Operator& op, const QStringList& kept) {
    for (const QString& path : kept) op.information(msg::KeptCopy + QDir::toNativeSeparators(path));
}

}  // namespace

bool BackupCentralDatabase(Operator& op, const QString& uri, DbKind kind, const QString& console) {
    const bool log = kind == DbKind::Log;
    const QString title = log ? kBackupLogTitle : kBackupSystemTitle;
    const auto path = op.chooseSaveFile(
        title, QDir::home().filePath(log ? QStringLiteral("central-log.db") : QStringLiteral("central-sys.db")),
        msg::DatabaseChooserFilter);
    if (!path) return false;
    if (auto allowed = checkOutputTarget(*path); !allowed) {
        op.errorDetail(msg::OperationFailed, allowed.error().text);
        return false;
    }
    const QString target = *path;
    const bool done =
        runStoreJob<qint64>(op, title, msg::OperationFailed,
                            [uri, log, target, console](WorkContext&) -> Result<qint64> {
                                auto central = openCentralChecked(uri);
                                if (!central) return std::unexpected(central.error());
                                return log ? backupCentralLog(*central, target, QString())
                                           : backupCentralSystem(*central, target, console);
                            })
            .has_value();
    if (done) op.information(msg::Completed);
    return done;
}

bool RestoreCentralDatabase(Operator& op, const QString& uri, DbKind kind,
                            const QString& dataFolder, const QString& console) {
    const bool log = kind == DbKind::Log;
    const QString title = log ? kRestoreLogTitle : kRestoreSystemTitle;
    const auto source = op.chooseOpenFile(title, QDir::homePath(), msg::DatabaseChooserFilter);
    if (!source) return false;
    if (!log) {
        const auto holders = countOnWorker(op, title, uri, QStringLiteral("SELECT count(*) FROM staffs"), {});
        if (!holders) return false;
        if (!op.askYesNo(restoreSystemQuestion(QDir::toNativeSeparators(*source), *holders,
                                               keptIn(dataFolder))))
            return false;
    }
    struct Outcome {
        QString invalid;
        QStringList said;
        QStringList kept;
    };
    const QString file = *source;
    auto done = runStoreJob<Outcome>(
        op, title, msg::OperationFailed,
        [uri, log, file, dataFolder, console](WorkContext& work) -> Result<Outcome> {
            work.runToEnd();
            auto central = openCentralChecked(uri);
            if (!central) return std::unexpected(central.error());
            auto copy = CentralCopy::in(dataFolder, log ? kCentralLogCopyName : kCentralSystemCopyName);
            if (!copy) return fail(msg::CopyNotKept + copy.error().text);
            Outcome out;
            if (log) {
                auto restored = restoreCentralLog(*central, file, QString(), console, copy->path());
                if (!restored) return std::unexpected(restored.error());
                out.invalid = restored->invalid;
                out.said << logImportSummary(restored->counts).split(QStringLiteral("\n\r"), Qt::SkipEmptyParts);
                return out;
            }
            auto restored = restoreCentralSystem(*central, file, console, copy->path());
            if (auto kept = copy->settle()) out.kept << *kept;
            if (!restored) return std::unexpected(restored.error());
            out.invalid = restored->invalid;
            return out;
        });
    if (!done) return false;
    if (!done->invalid.isEmpty()) {
        op.errorDetail(msg::InvalidDatabase, done->invalid);
        return false;
    }
    sayKept(op, done->kept);
    op.information(done->said.isEmpty() ? msg::Completed : done->said.join(u'\n'));
    return true;
}

bool EraseCentralLogDatabase(Operator& op, const QString& uri, const EraseScope& scope,
                             const QString& dataFolder) {
    const auto rows =
        scope.all ? countOnWorker(op, kEraseTitle, uri, QStringLiteral("SELECT n FROM recorder_count"), {})
                  : countOnWorker(op, kEraseTitle, uri,
                                  QStringLiteral("SELECT count(*) FROM recorder WHERE SYSTIME < ?"),
                                  {PgValue(SqlDate(scope.before))});
    if (!rows) return false;
    if (!op.askYesNo(eraseQuestion(*rows, keptIn(dataFolder)))) return false;
    struct Outcome {
        qint64 rows = 0;
        QStringList kept;
    };
    auto done = runStoreJob<Outcome>(
        op, kEraseTitle, msg::UpdateFailed,
        [uri, scope, dataFolder](WorkContext& work) -> Result<Outcome> {
            auto central = openCentralChecked(uri);
            if (!central) return std::unexpected(central.error());
            auto copy = CentralCopy::in(dataFolder, kCentralLogCopyName);
            if (!copy) return fail(msg::CopyNotKept + copy.error().text);
            auto erased = eraseCentralLog(*central, scope, QString(), copy->path(), stepsOf(work));
            Outcome out;
            if (auto kept = copy->settle()) out.kept << *kept;
            if (!erased) return std::unexpected(erased.error());
            out.rows = *erased;
            return out;
        });
    if (!done) return false;
    sayKept(op, done->kept);
    op.information(QStringLiteral("Erased %1 records.").arg(done->rows));
    return true;
}

bool FormatCentralDatabase(Operator& op, const QString& uri, const QString& dataFolder,
                           const QString& console) {
    if (!op.askYesNo(formatQuestion(keptIn(dataFolder)))) return false;
    QStringList kept;
    const bool done = runStoreJob<qint64>(op, kFormatTitle, msg::OperationFailed,
                                          [uri, dataFolder, console, &kept](WorkContext& work) -> Result<qint64> {
                                              work.runToEnd();
                                              auto central = openCentralChecked(uri);
                                              if (!central) return std::unexpected(central.error());
                                              return formatCentralDatabase(*central, dataFolder, console, kept);
                                          })
                          .has_value();
    sayKept(op, kept);
    if (done) op.information(msg::DatabaseFormatted);
    return done;
}

}  // namespace tallyport
