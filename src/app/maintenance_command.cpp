#include "app/maintenance_command.h"

#include "app/database_command.h"
#include "store/central_backup.h"
#include "store/central_maintenance.h"
#include "store/central_schema.h"
#include "store/output_guard.h"
#include "store/pg_connection.h"

#include "store/attached_mark.h"

#include "app/command_line.h"
#include "app/subcommands.h"
#include "app/terminal_operator.h"
#include "store/data_module.h"
#include "store/log_import.h"
#include "store/maintenance.h"
#include "store/maintenance_texts.h"
#include "store/staff_import.h"
#include "version.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <optional>

namespace tallyport {
namespace {

struct Arguments {
    QStringList words;  // what is not an option
    QString dataDir;
    bool help = false;
    bool yes = false;
    std::optional<QDate> before;
    QString database;  // --database URI: the central database instead of the folder
    QString console;   // --console NAME
    QString error;
};

// Options every command takes, and the ones its usage names (--yes, --before).
Arguments parse(int argc, char** argv, const QString& usage) {
    Arguments a;
    for (int i = 2; i < argc && a.error.isEmpty(); ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            a.help = true;
        } else if (arg == QLatin1String("--yes") && usage.contains(arg)) {
            a.yes = true;
        } else if (arg == QLatin1String("--data-dir") && hasValue) {
            a.dataDir = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--before") && hasValue && usage.contains(arg)) {
            const QString v = QString::fromLocal8Bit(argv[++i]);
            a.before = QDate::fromString(v, QStringLiteral("yyyy-MM-dd"));
            if (!a.before->isValid())
                a.error = QStringLiteral("--before: give a date as YYYY-MM-DD, not \"%1\"").arg(v);
        } else if (arg == QLatin1String("--database") && hasValue && usage.contains(arg)) {
            a.database = QString::fromLocal8Bit(argv[++i]).trimmed();
        } else if (arg == QLatin1String("--console") && hasValue && usage.contains(arg)) {
            a.console = QString::fromLocal8Bit(argv[++i]).trimmed();
        } else if (arg.startsWith(u'-')) {
            a.error = QStringLiteral("Unknown option or missing value: ") + arg;
        } else {
            a.words << arg;
        }
    }
    a.dataDir = QDir(a.dataDir.isEmpty() ? defaultDataFolder() : a.dataDir).absolutePath();
    return a;
}

// The exit code when the arguments end the command (help or a mistake), or nothing.
std::optional<int> answered(const Arguments& a, const QString& usage, qsizetype words,
                            const QString& why = {}) {
    if (a.help) return printLine(stdout, usage), kExitDone;
    QString error = a.error;
    if (error.isEmpty() && a.words.size() != words)
        error = QStringLiteral("Wrong number of arguments.");
    if (error.isEmpty()) error = why;
    if (error.isEmpty()) return std::nullopt;
    printLine(stderr, error + QStringLiteral("\n\n") + usage);
    return kExitUsage;
}

std::optional<DbKind> kindNamed(const QString& word, const QString& system) {
    if (word == QLatin1String("log")) return DbKind::Log;
    if (word == system) return DbKind::System;
    return std::nullopt;
}

// The data module of the command: not opened, the jobs open what they need.
struct Job {
    Job(int count, char** argv, const QString& dataDir) : argc(count), app(argc, argv), data(op) {
        QCoreApplication::setApplicationName(QStringLiteral(TALLYPORT_PRODUCT));
        data.setDataFolder(dataDir);
    }
    int argc;  // the application keeps a reference to it
    QCoreApplication app;
    TerminalOperator op{false};  // nothing is asked: the command line has said it all
    DataModule data;
};

const QString kCommon = QStringLiteral(
    "  --data-dir DIR  folder of the databases (default: ~/.local/share/Tallyport)\n"
    "  --help          show this text\n"
    "\n"
    "Exit codes: 0 done, 1 failed (the message is on standard error), 2 bad usage");
const QString kHeld = QStringLiteral(
    ", 3 another process (a console, a command) holds the data folder: nothing was touched.\n");

const QString kBackupUsage =
    QStringLiteral(
        "Usage: tallyport backup log|sys FILE [--data-dir DIR]\n"
        "       tallyport backup log|sys FILE --database URI [--console NAME]\n"
        "\n"
        "Copies the log or the system database to FILE (replaced when it exists). The copy is\n"
        "taken with the online backup while a console goes on recording, checked with its key, "
        "and\n"
        "only then put in place: a copy that fails leaves an existing FILE as it was. A FILE\n"
        "that is one of the console's own files (a database, a template, the lock, the\n"
        "settings), under any name or link, is refused.\n"
        "\n"
        "With --database the copy is made of the central database, as the same keyed file a\n"
        "console's backup is: the log of every console (or of console NAME), or the holders,\n"
        "groups, time table, passwords and the readers of console NAME (by default this\n"
        "console's name); it restores on any console.\n"
        "\n") +
    kCommon + QStringLiteral(".\n");

const QString kKept = QStringLiteral(
    "A copy of each file it replaces or changes is kept first in DIR/replaced/ (named by kind\n"
    "and time; the newest three of each kind stay) and its path printed; when no copy can be\n"
    "kept, nothing is changed. A copy is taken back with `tallyport restore`.\n");

const QString kRestoreUsage =
    QStringLiteral(
        "Usage: tallyport restore log|sys FILE [--data-dir DIR]\n"
        "       tallyport restore log|sys FILE --database URI [--console NAME] [--data-dir DIR]\n"
        "\n"
        "Replaces the log or the system database by FILE, a backup of the same kind, read\n"
        "through the database engine (what its write-ahead file holds is restored too). A file\n"
        "that does not open with the key of its kind, fails its integrity check or lacks a table\n"
        "or column of its kind is refused (\"Invalid Database\") and the live file stays as it\n"
        "was. Not while another process holds the data folder.\n"
        "\n") +
    kKept +
    QStringLiteral(
        "\n"
        "With --database the central database is restored, in one transaction while the\n"
        "consoles go on recording. A log backup puts its rows back: a row whose card the central\n"
        "log holds at the same whole second is a duplicate and left, nothing is removed, and\n"
        "the counts are printed as the import prints them. A copy of the central database (a\n"
        "backup, or what an erase kept) gives each row back its console (with --console, only\n"
        "the rows of console NAME are taken); a console's own log gives every row to console\n"
        "NAME (by default this console's name). A system backup replaces the card holders, work\n"
        "groups, time table, IN/OUT periods, passwords and PINs every console shares; the\n"
        "readers stay each console's own. What it replaces is first kept as a keyed file in\n"
        "DIR/replaced/ (\"central-sysdat-…\"), itself a backup to restore.\n"
        "\n") +
    kCommon + kHeld;

const QString kImportUsage =
    QStringLiteral(
        "Usage: tallyport import log|staff FILE [--data-dir DIR]\n"
        "\n"
        "Adds the log rows (log) or the card holders with their work groups (staff) of another\n"
        "database: rows already there are counted as duplicates and left alone. Prints the "
        "counts.\n"
        "When a recorder (the service, a console) holds the data folder, it imports the file\n"
        "beside its recording and this command prints what it answers.\n"
        "\n") +
    kCommon +
    QStringLiteral(
        ", 3 another process that is no recorder holds the data folder, or its\n"
        "recorder may not be asked by this user: nothing was touched.\n");

const QString kEraseUsage =
    QStringLiteral(
        "Usage: tallyport erase log [--before YYYY-MM-DD] --yes [--data-dir DIR]\n"
        "       tallyport erase log [--before YYYY-MM-DD] --yes --database URI [--console NAME]\n"
        "\n"
        "Erases every log row, or with --before those dated before that day, each with its\n"
        "snapshot picture. Asks nothing: --yes is required. Not while another process holds\n"
        "the data folder.\n"
        "\n") +
    kKept +
    QStringLiteral(
        "\n"
        "With --database the rows go from the central database: every console's, or those of\n"
        "console NAME, while the consoles go on recording and shipping. Each row erased is\n"
        "first written, with its console, to a keyed log file in DIR/replaced/\n"
        "(\"central-attend-…\"), which `tallyport restore log FILE --database URI` puts back.\n"
        "The snapshot pictures stay in the consoles' photo folders.\n"
        "\n") +
    kCommon + kHeld;

const QString kFormatUsage =
    QStringLiteral(
        "Usage: tallyport format --yes [--data-dir DIR]\n"
        "       tallyport format --yes --database URI [--data-dir DIR]\n"
        "\n"
        "Replaces both databases by their blank templates and, once both are replaced, empties\n"
        "the photo folder of its pictures: every log row, card holder, group, reader setting,\n"
        "password and PIN is gone from the live files. Asks nothing: --yes is required. Not\n"
        "while another process holds the data folder.\n"
        "\n") +
    kKept +
    QStringLiteral(
        "\n"
        "With --database the central database is emptied instead: the shared tables (card\n"
        "holders, groups, time table, IN/OUT periods, passwords and PINs) are replaced by blank\n"
        "ones, then every console's log rows are erased, each kept first in DIR/replaced/ as a\n"
        "restore and an erase keep theirs. The readers stay each console's own.\n"
        "\n") +
    kCommon + kHeld;

void sayKept(Operator& op, const QString& path) {
    if (!path.isEmpty()) op.information(msg::KeptCopy + QDir::toNativeSeparators(path));
}

// Consoles attached to the folder (a desktop beside a recorder that was stopped since) still
// have the files open: what replaces them waits until they are closed.
bool attachedConsolesSaid(const QString& folder) {
    if (!consolesAttached(folder)) return false;
    std::fprintf(stderr, "%s\n", qPrintable(consolesAttachedText(folder)));
    return true;
}

}  // namespace

namespace {

const QString kConsoleNeedsDatabase = QStringLiteral("--console goes with --database");
const QString kCentralLogCopied = QStringLiteral("%1 log rows copied from the central database.");
const QString kCentralHoldersCopied =
    QStringLiteral("%1 card holders and the readers of console %2 copied from the central database.");

// The central database of --database with its schema checked, or the exit code when it is
// not to be had (said).
struct CentralOpened {
    std::optional<PgConnection> db;
    int code = kExitDone;
};
CentralOpened openCentralOrSay(const QString& uri) {
    if (const auto wrong = PgConnection::checkAddress(uri))
        return printLine(stderr, *wrong), CentralOpened{std::nullopt, kExitUsage};
    auto central = openCentralChecked(uri);
    if (!central) return printLine(stderr, central.error().text), CentralOpened{std::nullopt, kExitFailed};
    return {std::move(*central), kExitDone};
}

// `work` on the central database of --database, once it is open; its exit code.
template <typename Work>
int onCentral(int argc, char** argv, const QString& uri, Work&& work) {
    std::optional<QCoreApplication> app;
    if (!QCoreApplication::instance()) app.emplace(argc, argv);
    CentralOpened central = openCentralOrSay(uri);
    if (!central.db) return central.code;
    return work(*central.db);
}

// Where the copy of what a central erase or restore takes goes, or nothing (said).
std::optional<CentralCopy> centralCopyOrSay(const QString& dataDir, const QString& kind) {
    auto copy = CentralCopy::in(dataDir, kind);
    if (!copy) return printLine(stderr, msg::CopyNotKept + copy.error().text), std::nullopt;
    return *copy;
}

void sayCentralKept(const std::optional<QString>& path) {
    if (path) printLine(stdout, msg::KeptCopy + QDir::toNativeSeparators(*path));
}

int backupCentral(int argc, char** argv, const Arguments& a, DbKind kind) {
    std::optional<QCoreApplication> app;
    if (!QCoreApplication::instance()) app.emplace(argc, argv);
    if (const auto wrong = PgConnection::checkAddress(a.database))
        return printLine(stderr, *wrong), kExitUsage;
    const QString target = QFileInfo(a.words[1]).absoluteFilePath();
    protectDataFolder(a.dataDir);
    if (auto allowed = checkOutputTarget(target); !allowed)
        return printLine(stderr, allowed.error().text), kExitFailed;
    CentralOpened opened = openCentralOrSay(a.database);
    if (!opened.db) return opened.code;
    PgConnection* central = &*opened.db;
    if (kind == DbKind::Log) {
        const auto rows = backupCentralLog(*central, target, a.console);
        if (!rows) return printLine(stderr, rows.error().text), kExitFailed;
        printLine(stdout, kCentralLogCopied.arg(*rows));
    } else {
        const QString console = a.console.isEmpty() ? consoleName() : a.console;
        const auto holders = backupCentralSystem(*central, target, console);
        if (!holders) return printLine(stderr, holders.error().text), kExitFailed;
        printLine(stdout, kCentralHoldersCopied.arg(*holders).arg(console));
    }
    printLine(stdout, msg::Completed);
    return kExitDone;
}

int eraseCentral(PgConnection& central, const Arguments& a) {
    const auto copy = centralCopyOrSay(a.dataDir, kCentralLogCopyName);
    if (!copy) return kExitFailed;
    const EraseScope scope = a.before ? EraseScope{false, *a.before} : EraseScope{};
    const auto erased = eraseCentralLog(central, scope, a.console, copy->path());
    sayCentralKept(copy->settle());
    if (!erased) return printLine(stderr, erased.error().text), kExitFailed;
    printLine(stdout, QStringLiteral("Erased %1 records.").arg(*erased));
    return kExitDone;
}

const QString kCentralSystemRestored =
    QStringLiteral("%1 card holders replaced by the file's %2, with the groups, time table, "
                   "IN/OUT periods, passwords and PINs.");

int restoreCentral(PgConnection& central, const Arguments& a, DbKind kind) {
    const bool log = kind == DbKind::Log;
    const QString copyKind = log ? kCentralLogCopyName : kCentralSystemCopyName;
    // A log's restore adds and keeps no copy: the place is where the file is checked.
    const auto copy = centralCopyOrSay(a.dataDir, copyKind);
    if (!copy) return kExitFailed;
    const QString source = QFileInfo(a.words[1]).absoluteFilePath();
    QString invalid;
    QStringList said;
    if (log) {
        const auto done = restoreCentralLog(central, source, a.console, consoleName(), copy->path());
        if (!done) return printLine(stderr, done.error().text), kExitFailed;
        invalid = done->invalid;
        said = logImportSummary(done->counts).split(QStringLiteral("\n\r"), Qt::SkipEmptyParts);
        if (!done->console.isEmpty())
            said.prepend(QStringLiteral("Log rows of console %1:").arg(done->console));
    } else {
        const QString console = a.console.isEmpty() ? consoleName() : a.console;
        const auto done = restoreCentralSystem(central, source, console, copy->path());
        sayCentralKept(copy->settle());
        if (!done) return printLine(stderr, done.error().text), kExitFailed;
        invalid = done->invalid;
        said << kCentralSystemRestored.arg(done->replaced).arg(done->restored);
    }
    if (!invalid.isEmpty())
        return printLine(stderr, msg::InvalidDatabase + QStringLiteral(": ") + invalid), kExitFailed;
    for (const QString& line : said) printLine(stdout, line);
    printLine(stdout, msg::Completed);
    return kExitDone;
}

int formatCentral(PgConnection& central, const Arguments& a) {
    QStringList kept;
    const auto erased = formatCentralDatabase(central, a.dataDir, consoleName(), kept);
    for (const QString& path : kept) sayCentralKept(path);
    if (!erased) return printLine(stderr, erased.error().text), kExitFailed;
    printLine(stdout, QStringLiteral("Erased %1 records.").arg(*erased));
    printLine(stdout, msg::DatabaseFormatted);
    return kExitDone;
}

}  // namespace

int runBackupCommand(int argc, char** argv) {
    const Arguments a = parse(argc, argv, kBackupUsage);
    const auto kind = kindNamed(a.words.value(0), QStringLiteral("sys"));
    if (const auto code =
            answered(a, kBackupUsage, 2, kind ? QString() : QStringLiteral("log or sys?")))
        return *code;
    if (!a.database.isEmpty()) return backupCentral(argc, argv, a, *kind);
    if (!a.console.isEmpty()) return printLine(stderr, kConsoleNeedsDatabase), kExitUsage;
    Job job(argc, argv, a.dataDir);
    if (!backupDatabaseTo(job.data, job.op, *kind, a.words[1])) return kExitFailed;
    job.op.information(msg::Completed);
    return kExitDone;
}

int runRestoreCommand(int argc, char** argv) {
    const Arguments a = parse(argc, argv, kRestoreUsage);
    const auto kind = kindNamed(a.words.value(0), QStringLiteral("sys"));
    if (const auto code =
            answered(a, kRestoreUsage, 2, kind ? QString() : QStringLiteral("log or sys?")))
        return *code;
    if (!a.database.isEmpty())
        return onCentral(argc, argv, a.database,
                         [&](PgConnection& central) { return restoreCentral(central, a, *kind); });
    if (!a.console.isEmpty()) return printLine(stderr, kConsoleNeedsDatabase), kExitUsage;
    Job job(argc, argv, a.dataDir);
    const DataFolderLock held = holdDataFolderOrSay(a.dataDir);
    if (!held.held()) return refusedExitCode(held);
    if (attachedConsolesSaid(a.dataDir)) return kExitConsoleRunning;
    const auto kept = restoreDatabaseFrom(job.data, job.op, *kind, a.words[1]);
    if (!kept) return kExitFailed;
    sayKept(job.op, *kept);
    job.op.information(msg::Completed);
    return kExitDone;
}

int runImportCommand(int argc, char** argv) {
    const Arguments a = parse(argc, argv, kImportUsage);
    const auto kind = kindNamed(a.words.value(0), kImportStaff);
    if (const auto code =
            answered(a, kImportUsage, 2, kind ? QString() : QStringLiteral("log or staff?")))
        return *code;
    Job job(argc, argv, a.dataDir);
    // A recorder that holds the folder imports on its own connection, beside its recording.
    const DataFolderLock held = DataFolderLock::take(a.dataDir, DataFolderLock::Missing::Fail);
    if (!held.held())
        return askRecorderOrRefuse(held, kImportCommand,
                                   {a.words[0], QFileInfo(a.words[1]).absoluteFilePath()});
    const bool done = *kind == DbKind::Log ? importLogFrom(job.data, job.op, a.words[1], false)
                                           : importStaffFrom(job.data, job.op, a.words[1], false);
    return done ? kExitDone : kExitFailed;
}

int runEraseCommand(int argc, char** argv) {
    const Arguments a = parse(argc, argv, kEraseUsage);
    const QString why = a.words.value(0) != QLatin1String("log")
                            ? QStringLiteral("Only the log is erased here: erase log.")
                        : !a.yes ? QStringLiteral("Nothing is asked here: add --yes to erase.")
                                 : QString();
    if (const auto code = answered(a, kEraseUsage, 1, why)) return *code;
    if (!a.database.isEmpty())
        return onCentral(argc, argv, a.database,
                         [&](PgConnection& central) { return eraseCentral(central, a); });
    if (!a.console.isEmpty()) return printLine(stderr, kConsoleNeedsDatabase), kExitUsage;
    Job job(argc, argv, a.dataDir);
    const DataFolderLock held = holdDataFolderOrSay(a.dataDir);
    if (!held.held()) return refusedExitCode(held);
    const EraseScope scope = a.before ? EraseScope{false, *a.before} : EraseScope{};
    const auto erased = eraseLog(job.data, job.op, scope);
    if (!erased) return kExitFailed;
    sayKept(job.op, erased->kept);
    job.op.information(QStringLiteral("Erased %1 records.").arg(erased->rows));
    return kExitDone;
}

int runFormatCommand(int argc, char** argv) {
    const Arguments a = parse(argc, argv, kFormatUsage);
    const QString why =
        a.yes ? QString() : QStringLiteral("Nothing is asked here: add --yes to format.");
    if (const auto code = answered(a, kFormatUsage, 0, why)) return *code;
    if (!a.database.isEmpty())
        return onCentral(argc, argv, a.database,
                         [&](PgConnection& central) { return formatCentral(central, a); });
    Job job(argc, argv, a.dataDir);
    const DataFolderLock held = holdDataFolderOrSay(a.dataDir);
    if (!held.held()) return refusedExitCode(held);
    if (attachedConsolesSaid(a.dataDir)) return kExitConsoleRunning;
    const FormatOutcome formatted = formatDataFolder(job.data, job.op);
    for (const QString& kept : formatted.kept) sayKept(job.op, kept);
    if (!formatted.formatted) return kExitFailed;
    job.op.information(msg::DatabaseFormatted);
    return kExitDone;
}

}  // namespace tallyport
