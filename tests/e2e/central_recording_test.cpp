// A recorder with a central PostgreSQL database: every punch is stored in its log first and
// shipped in order; while the database is away the punches wait, and none is lost or doubled
// when it comes back.
#include "store/central_schema.h"
#include "store/pg_connection.h"
#include "support/console_process.h"
#include "support/pg_server.h"
#include "support/reader_folder.h"
#include "support/sim_process.h"
#include "support/temp_data.h"
#include "support/workbook_reader.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tallyport;
using namespace tallyport::test;

namespace {

// A settings file naming the console, for the processes started with it.
void nameConsole(const QTemporaryDir& config, const QString& name) {
    QDir(config.path()).mkpath(QStringLiteral("ZOLT"));
    QFile f(config.filePath(QStringLiteral("ZOLT/TallyportTime.conf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[TallyportTime]\nConsoleName=" + name.toUtf8() + "\n");
}

class CentralRecording : public ::testing::Test {
protected:
    void SetUp() override {
        std::tie(uri, central) = PgServer::shared().freshCentral();
        ASSERT_FALSE(uri.isEmpty());
        ASSERT_TRUE(sim.ready());
        pointReaderAt(folder.path(), sim.port());
        nameConsole(config, QStringLiteral("north"));
        recorder.setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    }
    void TearDown() override { PgServer::shared().start(); }

    void punch(int card) {
        ASSERT_TRUE(sim.ok(QStringLiteral("card 6 %1").arg(card)));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return recorder.standardOutput().contains(QStringLiteral("\t%1\t").arg(card)); },
            5000));
    }
    qint64 centralCount(const QString& where = QStringLiteral("TRUE")) {
        auto c = PgConnection::open(uri);
        if (!c) return -1;
        return c->scalarInt(QStringLiteral("SELECT count(*) FROM recorder WHERE ") + where)
            .value_or(std::nullopt)
            .value_or(-1);
    }
    QJsonObject status(const QString& of = {}) {
        QProcess p;
        p.start(BuiltProgram(QStringLiteral("tallyport")),
                {QStringLiteral("status"), QStringLiteral("--json"), QStringLiteral("--data-dir"),
                 of.isEmpty() ? folder.path() : of});
        p.waitForFinished(30000);
        return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    }

    QString uri;
    PgConnection central;
    tallyport::testing::SimProcess sim;
    TempDataDir folder;
    QTemporaryDir config;
    ConsoleProcess recorder{folder.path()};
};

TEST_F(CentralRecording, PunchesWaitWhileTheDatabaseIsAwayAndArriveOnceWhenItIsBack) {
    ASSERT_TRUE(recorder.start({QStringLiteral("--database"), uri}))
        << recorder.standardError().toStdString();
    ASSERT_TRUE(sim.waitForEvent(QStringLiteral("readersim connected %1").arg(sim.port()), 10000));
    for (int card = 1; card <= 5; ++card) punch(card);
    ASSERT_TRUE(QTest::qWaitFor([&] { return centralCount() == 5; }, 10000)) << centralCount();
    EXPECT_EQ(centralCount(QStringLiteral("CONSOLE = 'north' AND SPOOLSEQ BETWEEN 1 AND 5")), 5);

    // The database goes away: the recording goes on, and the punches wait.
    ASSERT_TRUE(PgServer::shared().stop());
    for (int card = 6; card <= 15; ++card) punch(card);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QJsonObject c = status().value(QStringLiteral("central")).toObject();
            return !c.value(QStringLiteral("connected")).toBool(true) &&
                   c.value(QStringLiteral("punchesWaiting")).toInt() == 10 &&
                   c.contains(QStringLiteral("unreachableSince"));
        },
        15000))
        << QJsonDocument(status()).toJson().toStdString();

    // Back: every punch there once, in the order it was stored.
    ASSERT_TRUE(PgServer::shared().start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return centralCount() == 15; }, 20000)) << centralCount();
    EXPECT_EQ(centralCount(QStringLiteral("CARDNO BETWEEN 1 AND 15")), 15);
    auto c = PgConnection::open(uri);
    ASSERT_TRUE(c.has_value());
    const auto order = c->query(QStringLiteral("SELECT CARDNO FROM recorder ORDER BY SPOOLSEQ"),
                                [](const PgRow& r) { return r.integer(0); });
    ASSERT_TRUE(order.has_value());
    std::vector<int> expected(15);
    for (int i = 0; i < 15; ++i) expected[size_t(i)] = i + 1;
    EXPECT_EQ(*order, expected);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QJsonObject s = status().value(QStringLiteral("central")).toObject();
            return s.value(QStringLiteral("connected")).toBool() &&
                   s.value(QStringLiteral("punchesWaiting")).toInt(-1) == 0;
        },
        10000));
}

// The name is the console's on the database: a second recorder with the same name ships
// nothing, and says why; its punches wait in its own outbox.
TEST_F(CentralRecording, ASecondConsoleWithTheSameNameIsRefused) {
    ASSERT_TRUE(recorder.start({QStringLiteral("--database"), uri}))
        << recorder.standardError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return status().value(QStringLiteral("central")).toObject().value(QStringLiteral("connected")).toBool(); },
        10000));

    tallyport::testing::SimProcess otherSim;
    ASSERT_TRUE(otherSim.ready());
    TempDataDir otherFolder;
    pointReaderAt(otherFolder.path(), otherSim.port());
    ConsoleProcess other{otherFolder.path()};
    other.setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    ASSERT_TRUE(other.start({QStringLiteral("--database"), uri})) << other.standardError().toStdString();
    ASSERT_TRUE(otherSim.waitForEvent(QStringLiteral("readersim connected %1").arg(otherSim.port()), 10000));
    ASSERT_TRUE(otherSim.ok(QStringLiteral("card 6 99")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return other.standardError().contains(QStringLiteral("Another console named \"north\"")); },
        15000))
        << other.standardError().toStdString();
    EXPECT_EQ(centralCount(QStringLiteral("CARDNO = 99")), 0);
}

// Two consoles on one database: a holder registered at one is greeted by name at the other.
TEST_F(CentralRecording, AHolderRegisteredAtOneConsoleIsGreetedByNameAtTheOther) {
    ASSERT_TRUE(recorder.start({QStringLiteral("--database"), uri}))
        << recorder.standardError().toStdString();
    tallyport::testing::SimProcess southSim;
    ASSERT_TRUE(southSim.ready());
    TempDataDir southFolder;
    pointReaderAt(southFolder.path(), southSim.port());
    QTemporaryDir southConfig;
    nameConsole(southConfig, QStringLiteral("south"));
    ConsoleProcess south{southFolder.path()};
    south.setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), southConfig.path());
    ASSERT_TRUE(south.start({QStringLiteral("--database"), uri})) << south.standardError().toStdString();
    ASSERT_TRUE(southSim.waitForEvent(QStringLiteral("readersim connected %1").arg(southSim.port()), 10000));

    // Registered at north from the command line, beside its recorder.
    QProcess add;
    add.start(BuiltProgram(QStringLiteral("tallyport")),
              {QStringLiteral("holder"), QStringLiteral("add"), QStringLiteral("515"),
               QStringLiteral("Vera"), QStringLiteral("--data-dir"), folder.path()});
    ASSERT_TRUE(add.waitForFinished(30000));
    ASSERT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();

    // South's next punch of that card names her.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto c = PgConnection::open(uri);
            return c && c->scalarInt(QStringLiteral("SELECT count(*) FROM staffs WHERE CARDNO = 515"))
                            .value_or(std::nullopt)
                            .value_or(0) == 1;
        },
        10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            (void)southSim.ok(QStringLiteral("card 6 515"));
            return QTest::qWaitFor(
                [&] { return south.standardOutput().contains(QStringLiteral("\t515\tVera")); }, 1000);
        },
        10000))
        << south.standardOutput().toStdString();
    // South's status counts what it took in.
    EXPECT_GE(status(southFolder.path()).value(QStringLiteral("central")).toObject()
                  .value(QStringLiteral("holdersReceived")).toInt(), 1);
    // Both consoles' punches are in the one database, each under its console's name.
    ASSERT_NO_FATAL_FAILURE(punch(515));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return centralCount(QStringLiteral("CONSOLE = 'south' AND CARDNO = 515")) >= 1 &&
                   centralCount(QStringLiteral("CONSOLE = 'north' AND CARDNO = 515")) >= 1;
        },
        10000));

    // An office PC without readers reports and exports the company's log from the database.
    TempDataDir office;
    QTemporaryDir officeOut;
    const auto tallyportAt = [&](const QStringList& args) {
        QProcess p;
        p.start(BuiltProgram(QStringLiteral("tallyport")),
                args + QStringList{QStringLiteral("--data-dir"), office.path(),
                                   QStringLiteral("--database"), uri});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString report = tallyportAt({QStringLiteral("report"), QStringLiteral("time-logs"),
                                        QStringLiteral("--dates"), QStringLiteral("all")});
    // Every punch of both consoles (south's may have been sent more than once above).
    const qint64 punches = centralCount(QStringLiteral("CARDNO = 515"));
    EXPECT_GE(punches, 2);
    EXPECT_TRUE(report.contains(QStringLiteral("[515] Vera (%1 record(s))").arg(punches)))
        << report.toStdString();
    const QString book = officeOut.filePath(QStringLiteral("company.xlsx"));
    tallyportAt({QStringLiteral("export"), QStringLiteral("xlsx"), book});
    const ReadWorkbook wb = readWorkbook(book);
    ASSERT_NE(wb.sheet(QStringLiteral("RECORDS")), nullptr) << wb.error.toStdString();
    QStringList readers;
    for (size_t r = 1; r < wb.sheet(QStringLiteral("RECORDS"))->rowCount(); ++r)
        readers << wb.sheet(QStringLiteral("RECORDS"))->row(r).value(6);
    EXPECT_TRUE(readers.contains(QStringLiteral("north: Front door"))) << readers.join(u'|').toStdString();
    EXPECT_TRUE(readers.contains(QStringLiteral("south: Front door"))) << readers.join(u'|').toStdString();
}

TEST(CentralAddressOnTheCommandLine, APasswordInItIsRefused) {
    TempDataDir folder;
    ConsoleProcess console{folder.path()};
    EXPECT_EQ(console.runToEnd({QStringLiteral("--database"),
                                QStringLiteral("postgresql://u:secret@127.0.0.1/db")}),
              2);
    EXPECT_TRUE(console.standardError().contains(QStringLiteral("password file")))
        << console.standardError().toStdString();
}

}  // namespace
