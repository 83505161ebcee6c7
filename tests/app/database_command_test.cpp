// `tallyport database init|migrate`: the built program against a real PostgreSQL server.
#include "app/subcommands.h"
#include "store/central_shipper.h"
#include "store/pg_connection.h"
#include "support/console_process.h"
#include "support/pg_server.h"
#include "support/store_fixture.h"
#include "support/workbook_reader.h"

#include <QProcess>
#include <QTcpServer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include "store/schema.h"

namespace tallyport::test {
namespace {

struct Ran {
    int code = -1;
    QString out, err;
};

class DatabaseCommand : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        PgServer& server = PgServer::shared();
        ASSERT_TRUE(server.ready()) << server.failure().toStdString();
        uri = server.freshDatabase();
        ASSERT_FALSE(uri.isEmpty());
    }
    // `tallyport ARGS`, and `tallyport database ARGS`.
    static Ran program(const QStringList& args) {
        QProcess p;
        p.start(BuiltProgram(QStringLiteral("tallyport")), args);
        if (!p.waitForFinished(120000)) return {};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    Ran tallyport(const QStringList& args) {
        return program(QStringList{QStringLiteral("database")} + args);
    }
    PgConnection central() {
        auto c = PgConnection::open(uri);
        EXPECT_TRUE(c.has_value());
        return c ? std::move(*c) : PgConnection();
    }
    // The central database made, holding the fixture's folder as console north's.
    void centralOfTheFolder() {
        ASSERT_EQ(tallyport({QStringLiteral("init"), uri}).code, kExitDone);
        const Ran r = tallyport({QStringLiteral("migrate"), uri, QStringLiteral("--console"),
                                 QStringLiteral("north"), QStringLiteral("--data-dir"), dir.path()});
        ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    }
    qint64 count(PgConnection& c, const QString& sql) {
        return c.scalarInt(sql).value_or(std::nullopt).value_or(-1);
    }

    QString uri;
};

TEST_F(DatabaseCommand, MigrateAddsTheFolderOnceWithTheImportsRules) {
    // The folder: a group the central database spells otherwise, three holders (one with a
    // photo), five log rows (one a duplicate within the second, one no real date).
    addGroup(2, QStringLiteral("NIGHT"));
    addStaff(11, QStringLiteral("Ann"), 2);
    addStaff(12, QStringLiteral("Bob"), 1);
    addStaff(13, QStringLiteral("Cy"), 1);
    const QByteArray photo("\xff\xd8\xff\x00jpeg", 8);
    ASSERT_TRUE(data.src().run(QStringLiteral("UPDATE staffs SET PHOTO = ? WHERE CARDNO = 13"), photo));
    ASSERT_TRUE(data.src().run(QStringLiteral(
        "UPDATE reader SET enable = 1, ipaddr = '10.0.0.21', ipport = 4001, \"desc\" = 'Front door' "
        "WHERE PortNo = 1")));
    addLog(QStringLiteral("2026-03-02 08:00:00"), 11);
    addLog(QStringLiteral("2026-03-02 08:00:00.250"), 11);
    addLog(QStringLiteral("2026-03-02 08:01:00"), 12);
    addLog(QStringLiteral("2026-03-02 17:00:00"), 11, 2);
    addLog(QStringLiteral("2026-02-30 08:00:00"), 13);

    Ran r = tallyport({QStringLiteral("init"), uri});
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Central database made (version 4).\n"));
    EXPECT_EQ(tallyport({QStringLiteral("init"), uri}).out,
              QStringLiteral("Central database already at version 4.\n"));
    PgConnection c = central();
    ASSERT_TRUE(c.run(QStringLiteral("INSERT INTO gid(descx) VALUES ('night')")));
    ASSERT_TRUE(c.run(QStringLiteral("INSERT INTO staffs(CARDNO, NAME) VALUES (12, 'Robert')")));

    const QStringList migrate{QStringLiteral("migrate"), uri, QStringLiteral("--console"),
                              QStringLiteral("north"), QStringLiteral("--data-dir"), dir.path()};
    r = tallyport(migrate);
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_EQ(r.out.split(u'\n', Qt::SkipEmptyParts),
              (QStringList{"Card holders:", "Staff Added = 2 records", "Duplicated = 1 records",
                           "Readers of console north: 8 rows", "Log:", "Added = 3 records",
                           "Duplicated = 1 records", "Error = 1 records"}));
    // A known card keeps its name; a group is found letter case aside; the photo comes whole.
    EXPECT_EQ(c.queryOne(QStringLiteral("SELECT NAME FROM staffs WHERE CARDNO = 12"),
                         [](const PgRow& row) { return row.text(0); })->value_or(QString()),
              QStringLiteral("Robert"));
    EXPECT_EQ(count(c, "SELECT s.WORKGRP FROM staffs s WHERE CARDNO = 11"),
              count(c, "SELECT id FROM gid WHERE descx = 'night'"));
    EXPECT_EQ(count(c, "SELECT count(*) FROM gid"), 2);
    EXPECT_EQ(c.queryOne(QStringLiteral("SELECT PHOTO FROM staffs WHERE CARDNO = 13"),
                         [](const PgRow& row) { return row.blob(0); })->value_or(QByteArray()),
              photo);
    EXPECT_EQ(count(c, "SELECT count(*) FROM recorder WHERE CONSOLE = 'north'"), 3);
    EXPECT_EQ(count(c, "SELECT count(*) FROM recorder WHERE SYSTIME = '2026-03-02 08:00:00'"), 1);
    EXPECT_EQ(c.queryOne(QStringLiteral("SELECT \"desc\" FROM reader WHERE CONSOLE = 'north' AND PortNo = 1"),
                         [](const PgRow& row) { return row.text(0); })->value_or(QString()),
              QStringLiteral("Front door"));

    // Again: everything is there already, and the console still has eight readers.
    r = tallyport(migrate);
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Staff Added = 0 records\nDuplicated = 3 records")))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Log:\nAdded = 0 records\nDuplicated = 4 records")))
        << r.out.toStdString();
    EXPECT_EQ(count(c, "SELECT count(*) FROM recorder"), 3);
    EXPECT_EQ(count(c, "SELECT count(*) FROM reader"), 8);
}

// Rows waiting in the folder's outbox are its console's to ship: a migration meanwhile leaves
// them, or they would be stored twice.
TEST_F(DatabaseCommand, MigrateLeavesTheOutboxToItsConsole) {
    addLog(QStringLiteral("2026-03-02 07:00:00"), 11);
    ASSERT_TRUE(installCentralOutbox(data.att()));
    addLog(QStringLiteral("2026-03-02 08:00:00"), 11);
    addLog(QStringLiteral("2026-03-02 08:00:00"), 12);
    ASSERT_EQ(tallyport({QStringLiteral("init"), uri}).code, kExitDone);
    const Ran r = tallyport({QStringLiteral("migrate"), uri, QStringLiteral("--data-dir"), dir.path()});
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral(
        "Log:\nAdded = 1 records\nWaiting in the console's outbox, shipped by it: 2 records\n")))
        << r.out.toStdString();
    PgConnection c = central();
    EXPECT_EQ(count(c, "SELECT count(*) FROM recorder"), 1);
}

// The central database backed up as a console's own keyed files, which restore on any console.
TEST_F(DatabaseCommand, BackupsOfTheCentralDatabaseRestoreOnAConsole) {
    addStaff(11, QStringLiteral("Ann"), 1);
    const QByteArray photo("\xff\xd8\xff\x00jpeg", 8);
    ASSERT_TRUE(data.src().run(QStringLiteral("UPDATE staffs SET PHOTO = ? WHERE CARDNO = 11"), photo));
    ASSERT_TRUE(data.src().run(QStringLiteral(
        "UPDATE reader SET enable = 1, ipaddr = '10.0.0.21', ipport = 4001, \"desc\" = 'Front door' "
        "WHERE PortNo = 1")));
    addLog(QStringLiteral("2026-03-02 08:00:00"), 11);
    addLog(QStringLiteral("2026-03-02 17:00:00"), 11, 2);
    ASSERT_NO_FATAL_FAILURE(centralOfTheFolder());
    PgConnection c = central();
    ASSERT_TRUE(c.run(QStringLiteral("INSERT INTO recorder(SYSTIME, CARDNO, CONSOLE) VALUES "
                                     "('2026-03-02 09:00:00', 77, 'south')")));

    QTemporaryDir out;
    const auto backup = [&](const QStringList& args) {
        return program(QStringList{QStringLiteral("backup")} + args +
                       QStringList{QStringLiteral("--database"), uri});
    };
    const QString logFile = out.filePath(QStringLiteral("central-log.db"));
    Ran r = backup({QStringLiteral("log"), logFile});
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("3 log rows copied from the central database.")))
        << r.out.toStdString();
    r = backup({QStringLiteral("log"), out.filePath(QStringLiteral("south.db")), QStringLiteral("--console"),
                QStringLiteral("south")});
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("1 log rows copied"))) << r.out.toStdString();
    const QString sysFile = out.filePath(QStringLiteral("central-sys.db"));
    r = backup({QStringLiteral("sys"), sysFile, QStringLiteral("--console"), QStringLiteral("north")});
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    auto sys = Database::open(sysFile, kSystemKey, Database::Mode::ReadOnly);
    ASSERT_TRUE(sys.has_value());
    EXPECT_EQ(sys->queryOne(QStringLiteral("SELECT PHOTO FROM staffs WHERE CARDNO = 11"),
                            [](const Statement& st) { return st.blob(0); })->value_or(QByteArray()),
              photo);
    EXPECT_EQ(sys->queryOne(QStringLiteral("SELECT \"desc\" FROM reader WHERE PortNo = 1"),
                            [](const Statement& st) { return st.text(0); })->value_or(QString()),
              QStringLiteral("Front door"));
    EXPECT_EQ(sys->scalarInt(QStringLiteral("SELECT count(*) FROM reader"))->value_or(0), 8);

    // A console restores both.
    TempDataDir other;
    for (const auto& [kind, file] : {std::pair{QStringLiteral("log"), logFile},
                                     std::pair{QStringLiteral("sys"), sysFile}}) {
        const Ran restored =
            program({QStringLiteral("restore"), kind, file, QStringLiteral("--data-dir"), other.path()});
        EXPECT_EQ(restored.code, kExitDone) << restored.err.toStdString();
    }
    auto restored = Database::open(other.path() + QStringLiteral("/attend.db"), kLogKey,
                                   Database::Mode::ReadOnly);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->scalarInt(QStringLiteral("SELECT count(*) FROM recorder"))->value_or(0), 3);
    // The names of the rows' consoles stay behind: the console's later punches would take over
    // their row numbers.
    EXPECT_EQ(restored->scalarInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                                 "'central_origin'"))
                  ->value_or(-1),
              0);
}

// The text export of the central log: a console's rows come out as its own export writes them,
// and the whole log holds every console's.
TEST_F(DatabaseCommand, TheCentralLogExportsAsAConsolesOwn) {
    addGroup(2, QStringLiteral("Night"));
    ASSERT_TRUE(data.src().run(QStringLiteral("UPDATE reader SET \"desc\" = 'Front door' WHERE PortNo = 1")));
    addStaff(11, QStringLiteral("Ann"), 2);
    addLog(QStringLiteral("2026-03-02 08:00:00"), 11);
    addLog(QStringLiteral("2026-03-02 08:00:00"), 99);  // no holder
    addLog(QStringLiteral("2026-03-03 17:00:00"), 11, 2);
    ASSERT_NO_FATAL_FAILURE(centralOfTheFolder());
    PgConnection c = central();
    ASSERT_TRUE(c.run(QStringLiteral("INSERT INTO recorder(SYSTIME, CARDNO, MODE, CONSOLE) VALUES "
                                     "('2026-03-02 09:00:00', 11, 1, 'south')")));
    QTemporaryDir out;
    const auto exportText = [&](const QStringList& args) {
        return program(QStringList{QStringLiteral("export"), QStringLiteral("text")} + args);
    };
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString own = out.filePath(QStringLiteral("own.txt"));
    const QString north = out.filePath(QStringLiteral("north.txt"));
    const QString all = out.filePath(QStringLiteral("all.txt"));
    ASSERT_EQ(exportText({own, QStringLiteral("--data-dir"), dir.path()}).code, kExitDone);
    Ran r = exportText({north, QStringLiteral("--database"), uri, QStringLiteral("--console"), QStringLiteral("north")});
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_EQ(read(north), read(own));
    r = exportText({all, QStringLiteral("--database"), uri, QStringLiteral("--from"), QStringLiteral("2026-03-02"),
                    QStringLiteral("--to"), QStringLiteral("2026-03-02")});
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("3 records written to %1\n").arg(all));
    EXPECT_EQ(read(all), QByteArray("2026/Mar/02 08:00:00 000000011 \"Ann\" \"Night\" {IN}\r\n"
                                    "2026/Mar/02 08:00:00 000000099 \"[NO NAME]\" \"[NO GROUP]\" {IN}\r\n"
                                    "2026/Mar/02 09:00:00 000000011 \"Ann\" \"Night\" {IN}\r\n"));
    EXPECT_EQ(exportText({all, QStringLiteral("--database"), uri, QStringLiteral("--console")}).code, kExitUsage);
    EXPECT_EQ(exportText({all, QStringLiteral("--console"), QStringLiteral("north")}).code, kExitUsage);

    // The workbook of the company's log names each reader by its console.
    ASSERT_TRUE(c.run(QStringLiteral("INSERT INTO reader(CONSOLE, PortNo, \"desc\") VALUES ('south', 1, 'Gate')")));
    ASSERT_TRUE(c.run(QStringLiteral("UPDATE recorder SET READER = 1 WHERE CONSOLE = 'south'")));
    const QString book = out.filePath(QStringLiteral("all.xlsx"));
    r = program({QStringLiteral("export"), QStringLiteral("xlsx"), book, QStringLiteral("--database"), uri});
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    const ReadWorkbook wb = readWorkbook(book);
    const ReadSheet* sheet = wb.sheet(QStringLiteral("RECORDS"));
    ASSERT_NE(sheet, nullptr) << wb.error.toStdString();
    ASSERT_EQ(sheet->rowCount(), 5u);
    EXPECT_EQ(sheet->row(1).mid(2), QStringList({QStringLiteral("11"), QStringLiteral("Ann"), QStringLiteral("Night"),
                                                 QStringLiteral("IN"), QStringLiteral("north: Front door"),
                                                 QStringLiteral("DENIED")}));
    EXPECT_EQ(sheet->row(3).mid(2).value(4), QStringLiteral("south: Gate"));
}

// The pick list is this console's own: a report of it read from the central database lists the
// holders picked here (in the order they were registered), not whatever the database holds.
TEST_F(DatabaseCommand, AReportOfThePickListTakesThisConsolesPicks) {
    addStaff(11, QStringLiteral("Ann"), 1);
    addStaff(12, QStringLiteral("Bob"), 1);
    addStaff(13, QStringLiteral("Cy"), 1);
    for (int card : {11, 12, 13}) addLog(QStringLiteral("2026-03-02 08:00:00"), card);
    ASSERT_NO_FATAL_FAILURE(centralOfTheFolder());
    PgConnection c = central();
    ASSERT_TRUE(c.run(QStringLiteral("INSERT INTO recorder(SYSTIME, CARDNO, MODE, CONSOLE) VALUES "
                                     "('2026-03-03 09:00:00', 13, 1, 'south')")));
    ASSERT_TRUE(data.src().run(QStringLiteral("UPDATE staffs SET PICKED = 1 WHERE CARDNO IN (13, 11)")));
    const auto report = [&](const QStringList& more) {
        return program(QStringList{QStringLiteral("report"), QStringLiteral("time-logs"),
                                   QStringLiteral("--dates"), QStringLiteral("all"),
                                   QStringLiteral("--persons"), QStringLiteral("list"),
                                   QStringLiteral("--data-dir"), dir.path(),
                                   QStringLiteral("--database"), uri} +
                       more);
    };
    const Ran text = report({});
    ASSERT_EQ(text.code, kExitDone) << text.err.toStdString();
    const qsizetype ann = text.out.indexOf(QStringLiteral("[11] Ann (1 record(s))"));
    const qsizetype cy = text.out.indexOf(QStringLiteral("[13] Cy (2 record(s))"));
    EXPECT_GE(ann, 0) << text.out.toStdString();
    EXPECT_GT(cy, ann) << text.out.toStdString();
    EXPECT_FALSE(text.out.contains(QStringLiteral("Bob"))) << text.out.toStdString();

    QTemporaryDir out;
    const QString book = out.filePath(QStringLiteral("logs.xlsx"));
    const Ran sheet = program({QStringLiteral("report"), QStringLiteral("logs-sheet"), QStringLiteral("--dates"),
                               QStringLiteral("all"), QStringLiteral("--persons"), QStringLiteral("list"),
                               QStringLiteral("--xlsx"), book, QStringLiteral("--data-dir"), dir.path(),
                               QStringLiteral("--database"), uri});
    ASSERT_EQ(sheet.code, kExitDone) << sheet.err.toStdString();
    const ReadWorkbook wb = readWorkbook(book);
    ASSERT_FALSE(wb.sheets.empty()) << wb.error.toStdString();
    QStringList names;
    for (const ReadSheet& s : wb.sheets)
        for (size_t r = 0; r < s.rowCount(); ++r) names << s.row(r);
    EXPECT_TRUE(names.contains(QStringLiteral("Cy"))) << names.join(u'|').toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("Bob"))) << names.join(u'|').toStdString();
}

// What the central log's copies say of their rows: time, card, console, spool sequence.
using CopiedRow = std::tuple<QString, int, QString, std::optional<qint64>>;
std::vector<CopiedRow> rowsOfCopy(const QString& path) {
    auto db = Database::open(path, kLogKey, Database::Mode::ReadOnly);
    EXPECT_TRUE(db.has_value()) << path.toStdString();
    if (!db) return {};
    auto rows = db->query(
        QStringLiteral("SELECT r.SYSTIME, r.CARDNO, o.CONSOLE, o.SPOOLSEQ FROM recorder r "
                       "JOIN central_origin o ON o.rowid = r.rowid ORDER BY r.rowid"),
        [](const Statement& st) {
            return CopiedRow{st.text(0), st.integer(1), st.text(2),
                             st.isNull(3) ? std::nullopt : std::optional<qint64>(st.int64(3))};
        });
    EXPECT_TRUE(rows.has_value());
    return rows.value_or(std::vector<CopiedRow>{});
}

QString keptCopyIn(const QString& out) {
    const QString says = QStringLiteral("A copy of what was replaced is kept as ");
    const qsizetype at = out.indexOf(says);
    return at < 0 ? QString() : out.mid(at + says.size()).section(u'\n', 0, 0);
}

// An erase of the central log keeps every row it takes, with its console, and a restore puts
// them back beside what came since, without storing any twice.
TEST_F(DatabaseCommand, CentralEraseKeepsWhatItTakesAndRestorePutsItBack) {
    addLog(QStringLiteral("2026-03-01 08:00:00"), 11);
    addLog(QStringLiteral("2026-03-01 17:00:00.250"), 11, 2);
    addLog(QStringLiteral("2026-03-03 08:00:00"), 11);
    ASSERT_NO_FATAL_FAILURE(centralOfTheFolder());
    PgConnection c = central();
    ASSERT_TRUE(c.run(QStringLiteral("INSERT INTO recorder(SYSTIME, CARDNO, CONSOLE, SPOOLSEQ) VALUES "
                                     "('2026-03-01 09:00:00.500', 77, 'south', 5), "
                                     "('2026-03-04 09:00:00', 77, 'south', 6)")));
    const auto run = [&](const QStringList& args) {
        return program(args + QStringList{QStringLiteral("--database"), uri, QStringLiteral("--data-dir"),
                                          dir.path()});
    };
    const auto rows = [&](const char* where) {
        return count(c, QStringLiteral("SELECT count(*) FROM recorder WHERE ") + QLatin1String(where));
    };

    // North's rows before the 2nd, then every console's.
    Ran r = run({"erase", "log", "--before", "2026-03-02", "--console", "north", "--yes"});
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Erased 2 records.\n"))) << r.out.toStdString();
    const QString northCopy = keptCopyIn(r.out);
    EXPECT_EQ(rows("CONSOLE = 'north'"), 1);
    EXPECT_EQ(rows("CONSOLE = 'south'"), 2);
    r = run({"erase", "log", "--before", "2026-03-02", "--yes"});
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Erased 1 records.\n"))) << r.out.toStdString();
    const QString southCopy = keptCopyIn(r.out);
    EXPECT_EQ(rows("TRUE"), 2);
    EXPECT_NE(northCopy, southCopy);
    EXPECT_EQ(rowsOfCopy(northCopy),
              (std::vector<CopiedRow>{{"2026-03-01 08:00:00", 11, "north", std::nullopt},
                                      {"2026-03-01 17:00:00", 11, "north", std::nullopt}}));
    EXPECT_EQ(rowsOfCopy(southCopy),
              (std::vector<CopiedRow>{{"2026-03-01 09:00:00.500", 77, "south", 5}}));
    // Nothing in the scope: no copy, nothing said kept.
    r = run({"erase", "log", "--before", "2026-03-02", "--yes"});
    EXPECT_EQ(r.out, QStringLiteral("Erased 0 records.\n"));

    // Back, each under its console, the spool sequence with it; again: all duplicates.
    ASSERT_TRUE(c.run(QStringLiteral("INSERT INTO recorder(SYSTIME, CARDNO, CONSOLE) VALUES "
                                     "('2026-03-05 08:00:00', 11, 'north')")));
    for (const QString& copy : {northCopy, southCopy}) {
        r = run({"restore", "log", copy});
        ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    }
    EXPECT_EQ(r.out, QStringLiteral("Added = 1 records\nCompleted.\n"));
    EXPECT_EQ(rows("CONSOLE = 'north'"), 4);
    EXPECT_EQ(rows("CONSOLE = 'south' AND SPOOLSEQ = 5 AND SYSTIME = '2026-03-01 09:00:00.500'"), 1);
    r = run({"restore", "log", northCopy});
    EXPECT_EQ(r.out, QStringLiteral("Added = 0 records\nDuplicated = 2 records\nCompleted.\n"));
    // A row the copy names no console for is this console's, never a console without a name.
    {
        auto copy = Database::open(southCopy, kLogKey, Database::Mode::ReadWrite);
        ASSERT_TRUE(copy.has_value());
        ASSERT_TRUE(copy->run(QStringLiteral("INSERT INTO recorder(SYSTIME, CARDNO, MODE, READER) "
                                             "VALUES ('2026-03-01 10:00:00', 88, 1, 1)")));
    }
    r = run({"restore", "log", southCopy});
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_EQ(rows("CARDNO = 88 AND CONSOLE <> ''"), 1);
    // A console's own log: its rows are console NAME's; those there already are duplicates.
    addLog(QStringLiteral("2026-03-06 08:00:00"), 12);
    r = run({"restore", "log", dir.path() + QStringLiteral("/attend.db"), "--console", "east"});
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Log rows of console east:\nAdded = 1 records\n"
                                    "Duplicated = 3 records\nCompleted.\n"));
    EXPECT_EQ(rows("CONSOLE = 'east' AND CARDNO = 12"), 1);

    // No log, no console without a central database: refused, nothing touched.
    const qint64 before = rows("TRUE");
    r = run({"restore", "log", dir.path() + QStringLiteral("/sysdat.db")});
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Invalid Database"))) << r.err.toStdString();
    EXPECT_EQ(rows("TRUE"), before);
    r = program({"erase", "log", "--yes", "--console", "north", "--data-dir", dir.path()});
    EXPECT_EQ(r.code, kExitUsage);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--console goes with --database")));
}

// A system backup restored into the central database replaces what every console shares, and
// what it replaced is kept; a removed holder is removed at the consoles too.
TEST_F(DatabaseCommand, CentralSystemRestoreReplacesTheSharedTablesAndKeepsACopy) {
    addGroup(2, QStringLiteral("Night"));
    addStaff(11, QStringLiteral("Ann"), 2);
    const QByteArray photo("\xff\xd8\xff\x00jpeg", 8);
    ASSERT_TRUE(data.src().run(QStringLiteral("UPDATE staffs SET PHOTO = ? WHERE CARDNO = 11"), photo));
    ASSERT_NO_FATAL_FAILURE(centralOfTheFolder());
    QTemporaryDir out;
    const QString backup = out.filePath(QStringLiteral("sys.db"));
    const auto run = [&](const QStringList& args) {
        return program(args + QStringList{QStringLiteral("--database"), uri, QStringLiteral("--data-dir"),
                                          dir.path(), QStringLiteral("--console"), QStringLiteral("north")});
    };
    ASSERT_EQ(run({"backup", "sys", backup}).code, kExitDone);

    // Since the backup: a holder added, one renamed, a group and a password changed.
    PgConnection c = central();
    ASSERT_TRUE(c.run(QStringLiteral("INSERT INTO staffs(CARDNO, NAME) VALUES (12, 'Bob')")));
    ASSERT_TRUE(c.run(QStringLiteral("UPDATE staffs SET NAME = 'Anna' WHERE CARDNO = 11")));
    ASSERT_TRUE(c.run(QStringLiteral("INSERT INTO gid(descx) VALUES ('Weekend')")));
    ASSERT_TRUE(c.run(QStringLiteral("INSERT INTO passwd(\"KEY\", \"VALUE\") VALUES ('x', 'y')")));
    const qint64 readers = count(c, "SELECT count(*) FROM reader WHERE CONSOLE = 'north'");

    Ran r = run({"restore", "sys", backup});
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("2 card holders replaced by the file's 1"))) << r.out.toStdString();
    EXPECT_EQ(c.queryOne(QStringLiteral("SELECT s.NAME || '/' || g.descx FROM staffs s JOIN gid g "
                                        "ON g.id = s.WORKGRP WHERE s.CARDNO = 11"),
                         [](const PgRow& row) { return row.text(0); })->value_or(QString()),
              QStringLiteral("Ann/Night"));
    EXPECT_EQ(c.queryOne(QStringLiteral("SELECT PHOTO FROM staffs WHERE CARDNO = 11"),
                         [](const PgRow& row) { return row.blob(0); })->value_or(QByteArray()),
              photo);
    EXPECT_EQ(count(c, "SELECT count(*) FROM staffs WHERE CARDNO = 12"), 0);
    EXPECT_EQ(count(c, "SELECT count(*) FROM staffs_removed WHERE CARDNO = 12"), 1);
    EXPECT_EQ(count(c, "SELECT count(*) FROM gid WHERE descx = 'Weekend'"), 0);
    EXPECT_EQ(count(c, "SELECT count(*) FROM passwd WHERE \"KEY\" = 'x'"), 0);
    EXPECT_EQ(count(c, "SELECT count(*) FROM reader WHERE CONSOLE = 'north'"), readers);
    // A group made after it takes a number of its own.
    EXPECT_TRUE(c.run(QStringLiteral("INSERT INTO gid(descx) VALUES ('Late')")));

    // The copy kept holds what was replaced.
    auto kept = Database::open(keptCopyIn(r.out), kSystemKey, Database::Mode::ReadOnly);
    ASSERT_TRUE(kept.has_value()) << r.out.toStdString();
    EXPECT_EQ(kept->scalarInt(QStringLiteral("SELECT count(*) FROM staffs WHERE NAME IN ('Bob', 'Anna')"))
                  ->value_or(0),
              2);

    // A log is no system backup: refused, nothing touched.
    r = run({"restore", "sys", dir.path() + QStringLiteral("/attend.db")});
    EXPECT_EQ(r.code, kExitFailed);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Invalid Database"))) << r.err.toStdString();
    EXPECT_EQ(count(c, "SELECT count(*) FROM staffs"), 1);

    // Formatted: blank shared tables and no log row, both kept first; the readers stay.
    ASSERT_TRUE(c.run(QStringLiteral("INSERT INTO recorder(SYSTIME, CARDNO, CONSOLE) VALUES "
                                     "('2026-03-01 08:00:00', 11, 'north')")));
    const QStringList format{"format", "--database", uri, "--data-dir", dir.path()};
    EXPECT_EQ(program(format).code, kExitUsage);
    r = program(format + QStringList{"--yes"});
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_EQ(r.out.count(QStringLiteral("A copy of what was replaced is kept as ")), 2);
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Erased 1 records.\nDatabase formatted.\n")));
    EXPECT_EQ(count(c, "SELECT count(*) FROM staffs"), 0);
    EXPECT_EQ(count(c, "SELECT count(*) FROM recorder"), 0);
    EXPECT_EQ(count(c, "SELECT count(*) FROM gid"), 1);
    EXPECT_EQ(count(c, "SELECT count(*) FROM reader WHERE CONSOLE = 'north'"), readers);
}

// A holder command run while no console runs on the folder shares the change itself; it lists
// the holders every console shares; a database away leaves the change waiting, said.
TEST_F(DatabaseCommand, HolderCommandsShareTheChangeWhenNoConsoleRuns) {
    addStaff(11, QStringLiteral("Ann"), 1);
    ASSERT_NO_FATAL_FAILURE(centralOfTheFolder());
    PgConnection c = central();
    ASSERT_TRUE(c.run(QStringLiteral("INSERT INTO staffs(CARDNO, NAME, WORKGRP) VALUES (12, 'Bob', 1)")));
    QTemporaryDir config;
    const auto settle = [&](const QString& database) {
        QDir(config.path()).mkpath(QStringLiteral("ZOLT"));
        QFile f(config.filePath(QStringLiteral("ZOLT/TallyportTime.conf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("[TallyportTime]\nDatabase=" + database + "\nConsoleName=north\n").toUtf8());
    };
    const auto holder = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        p.setProcessEnvironment(env);
        p.start(BuiltProgram(QStringLiteral("tallyport")),
                QStringList{QStringLiteral("holder")} + args + QStringList{QStringLiteral("--data-dir"), dir.path()});
        EXPECT_TRUE(p.waitForFinished(60000));
        return Ran{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                   QString::fromUtf8(p.readAllStandardError())};
    };
    const auto localName = [&](int card) {
        return data.src().queryOne(QStringLiteral("SELECT NAME FROM staffs WHERE CARDNO = ?"),
                                   [](const Statement& st) { return st.text(0); }, card)
            .value_or(std::nullopt);
    };
    ASSERT_NO_FATAL_FAILURE(settle(uri));

    Ran r = holder({"add", "13", "Cy"});
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_EQ(count(c, "SELECT count(*) FROM staffs WHERE CARDNO = 13 AND NAME = 'Cy'"), 1);
    EXPECT_EQ(localName(12), QStringLiteral("Bob"));  // what another console registered
    r = holder({"list"});
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_EQ(r.out.count(u'\n'), 3) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("12\tBob\t"))) << r.out.toStdString();

    // Away: stored here, said, and sent by the next command that reaches it.
    quint16 closed = 0;
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        closed = server.serverPort();
    }
    ASSERT_NO_FATAL_FAILURE(settle(QStringLiteral("postgresql://tallyport@127.0.0.1:%1/x").arg(closed)));
    r = holder({"add", "14", "Di"});
    EXPECT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Not shared with the central database now"))) << r.err.toStdString();
    EXPECT_EQ(localName(14), QStringLiteral("Di"));
    r = holder({"list"});
    EXPECT_TRUE(r.err.contains(QStringLiteral("Listing this console's own copy"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("14\tDi\t")));
    ASSERT_NO_FATAL_FAILURE(settle(uri));
    r = holder({"remove", "11", "--yes"});
    ASSERT_EQ(r.code, kExitDone) << r.err.toStdString();
    EXPECT_EQ(count(c, "SELECT count(*) FROM staffs WHERE CARDNO = 14"), 1);
    EXPECT_EQ(count(c, "SELECT count(*) FROM staffs WHERE CARDNO = 11"), 0);
}

// Without a recorder, status reads from the files how many punches wait for the central
// database.
TEST_F(DatabaseCommand, StatusWithoutARecorderCountsThePunchesWaiting) {
    ASSERT_TRUE(installCentralOutbox(data.att()));
    addLog(QStringLiteral("2026-03-02 08:00:00"), 11);
    addLog(QStringLiteral("2026-03-02 08:01:00"), 12);
    const Ran r = program({QStringLiteral("status"), QStringLiteral("--data-dir"), dir.path()});
    EXPECT_EQ(r.code, kExitConsoleRunning);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Central database: 2 punches waiting in the log's outbox")));
}

TEST_F(DatabaseCommand, BadUsageAndRefusalsSayWhy) {
    quint16 closed = 0;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        closed = s.serverPort();
    }
    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    const std::vector<Case> cases{
        {{}, kExitUsage, "Give init or migrate"},
        {{"init"}, kExitUsage, "Give init or migrate"},
        {{"fly", uri}, kExitUsage, "Give init or migrate"},
        {{"init", uri, "--console", "x"}, kExitUsage, "init takes only the address"},
        {{"init", "postgresql://tallyport:secret@127.0.0.1/x"}, kExitUsage, "password file"},
        {{"init", QStringLiteral("postgresql://tallyport@127.0.0.1:%1/x").arg(closed)}, kExitFailed,
         "Cannot connect to the central database"},
        {{"migrate", uri, "--data-dir", dir.path()}, kExitFailed, "tallyport database init"},
    };
    for (const Case& c : cases) {
        const Ran r = tallyport(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    }
    EXPECT_EQ(tallyport({QStringLiteral("--help")}).code, kExitDone);
}

}  // namespace
}  // namespace tallyport::test
