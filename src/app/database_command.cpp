#include "app/database_command.h"

#include "app/command_line.h"
#include "app/export_jobs.h"
#include "app/subcommands.h"
#include "app/terminal_operator.h"
#include "store/central_migration.h"
#include "store/central_schema.h"
#include "store/schema.h"
#include "store/setting_names.h"
#include "store/settings.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <cstdio>
#include <optional>

namespace tallyport {
namespace {

const QString kUsageText = QStringLiteral(
    "Usage: tallyport database init URI\n"
    "       tallyport database migrate URI [--console NAME] [--data-dir DIR]\n"
    "\n"
    "URI is the central PostgreSQL database, for example\n"
    "postgresql://tallyport@db.example.com:5432/tallyport?sslmode=verify-full; the password\n"
    "comes from the password file (~/.pgpass or PGPASSFILE) or the service file, never from\n"
    "the address.\n"
    "\n"
    "  init      make the tables of an empty database, or upgrade those of an older version\n"
    "            in one transaction\n"
    "  migrate   add a data folder's card holders, work groups, time table, IN/OUT periods,\n"
    "            passwords and PINs, its reader rows (as those of console NAME, by default\n"
    "            the setting \"ConsoleName\" or this computer's name) and its log rows, in one\n"
    "            transaction: a known card is left as it is, a group is found by name, a log\n"
    "            row whose time and card are there already is a duplicate; the counts are\n"
    "            printed as the imports print them\n"
    "  --data-dir DIR  folder of the databases (default ~/.local/share/Tallyport)\n"
    "\n"
    "Exit codes: 0 done, 1 failed (the system's message on standard error), 2 bad usage.\n");

const QString kCreatedText = QStringLiteral("Central database made (version %1).");
const QString kUpgradedText = QStringLiteral("Central database upgraded from version %1 to %2.");
const QString kCurrentText = QStringLiteral("Central database already at version %1.");

struct DatabaseRequest {
    QString action;
    QString uri;
    QString console;
    QString dataDir;
    bool help = false;
    QString error;
};

DatabaseRequest parse(const QStringList& args) {
    DatabaseRequest r;
    QStringList words;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == u"--help" || a == u"-h")
            r.help = true;
        else if (a == u"--data-dir" && hasValue)
            r.dataDir = args[++i];
        else if (a == u"--console" && hasValue)
            r.console = args[++i].trimmed();
        else if (a.startsWith(u"--"))
            r.error = QStringLiteral("Unknown option or missing value: ") + a;
        else
            words << a;
    }
    if (r.help || !r.error.isEmpty()) return r;
    r.action = words.value(0);
    r.uri = words.value(1);
    if (words.size() != 2 || (r.action != u"init" && r.action != u"migrate"))
        r.error = QStringLiteral("Give init or migrate and the database's address");
    else if (r.action == u"init" && (!r.console.isEmpty() || !r.dataDir.isEmpty()))
        r.error = QStringLiteral("init takes only the address");
    else if (r.action == u"migrate" && args.contains(QStringLiteral("--console")) &&
             r.console.isEmpty())
        r.error = QStringLiteral("--console needs a name");
    if (r.dataDir.isEmpty()) r.dataDir = defaultDataFolder();
    if (r.console.isEmpty()) r.console = consoleName();
    return r;
}

int init(PgConnection& db) {
    const auto done = initCentralSchema(db);
    if (!done) return printLine(stderr, done.error().text), kExitFailed;
    if (done->from == 0)
        printLine(stdout, kCreatedText.arg(done->to));
    else if (done->from < done->to)
        printLine(stdout, kUpgradedText.arg(done->from).arg(done->to));
    else
        printLine(stdout, kCurrentText.arg(done->to));
    return kExitDone;
}

int migrate(PgConnection& db, const DatabaseRequest& q) {
    auto log = openDataFileReadOnly(q.dataDir, kLogFile, kLogKey);
    if (!log) return printLine(stderr, log.error().text), kExitFailed;
    auto system = openDataFileReadOnly(q.dataDir, kSystemFile, kSystemKey);
    if (!system) return printLine(stderr, system.error().text), kExitFailed;
    if (auto ready = checkCentralSchema(db, q.uri); !ready)
        return printLine(stderr, ready.error().text), kExitFailed;
    const auto done = migrateToCentral(*system, *log, db, q.console);
    if (!done) return printLine(stderr, done.error().text), kExitFailed;
    for (const QString& line : migrationSummary(*done, q.console)) printLine(stdout, line);
    // The rows are in; the server's statistics and visibility map follow now rather than at
    // its next automatic round, so the first reports read the new rows from the indexes.
    if (auto tidy = db.exec(QStringLiteral("VACUUM (ANALYZE) recorder, staffs")); !tidy)
        printLine(stderr, tidy.error().text);
    return kExitDone;
}

}  // namespace

namespace {
QString& commandLineDatabase() {
    static QString uri;
    return uri;
}
}  // namespace

QString centralDatabaseAddress() {
    if (!commandLineDatabase().isEmpty()) return commandLineDatabase();
    return ReadSettingText(setting::Database, QString()).trimmed();
}

void useCentralDatabase(const QString& uri) {
    commandLineDatabase() = uri.trimmed();
}

Result<std::vector<ConsoleReader>> otherConsolesReaders(const QString& uri, const QString& console) {
    auto central = PgConnection::open(uri, 3);
    if (!central) return std::unexpected(central.error());
    return central->query(
        QStringLiteral("SELECT CONSOLE, PortNo, ipaddr, ipport, \"desc\", mode FROM reader "
                       "WHERE CONSOLE <> ? AND enable <> 0 ORDER BY CONSOLE, PortNo"),
        [](const PgRow& r) {
            ConsoleReader c{r.text(0), {}};
            c.row.portNo = r.integer(1);
            c.row.enable = true;
            c.row.ipaddr = r.text(2);
            c.row.ipport = r.integer(3);
            c.row.desc = r.text(4);
            c.row.mode = r.integer(5);
            return c;
        },
        console);
}

QString consoleName() {
    const QString set = ReadSettingText(setting::ConsoleName, QString()).trimmed();
    return set.isEmpty() ? QSysInfo::machineHostName() : set;
}

int runDatabaseCommand(int argc, char** argv) {
    std::optional<QCoreApplication> app;
    if (!QCoreApplication::instance()) app.emplace(argc, argv);
    QStringList args;
    for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const DatabaseRequest q = parse(args);
    if (q.help) return std::printf("%s", qPrintable(kUsageText)), kExitDone;
    if (!q.error.isEmpty()) {
        printLine(stderr, q.error + QStringLiteral("\nSee: tallyport database --help"));
        return kExitUsage;
    }
    if (const auto wrong = PgConnection::checkAddress(q.uri)) {
        printLine(stderr, *wrong);
        return kExitUsage;
    }
    auto db = PgConnection::open(q.uri);
    if (!db) return printLine(stderr, db.error().text), kExitFailed;
    return q.action == u"init" ? init(*db) : migrate(*db, q);
}

}  // namespace tallyport
