// The outbox of the log and its shipper, on a real log file and a real PostgreSQL server.
#include "store/central_schema.h"
#include "store/central_shipper.h"
#include "store/log_import.h"
#include "store/schema.h"
#include "support/pg_server.h"
#include "support/temp_data.h"

#include <gtest/gtest.h>
#include <QTest>

namespace tallyport::test {
namespace {

class Shipping : public ::testing::Test {
protected:
    void SetUp() override {
        std::tie(uri, central) = PgServer::shared().freshCentral();
        ASSERT_FALSE(uri.isEmpty());
        makeLog();
    }
    // A new log file with its outbox, as a console makes it (and as a restore leaves it).
    void makeLog() {
        log.close();
        QFile::remove(path());
        auto db = Database::open(path(), kLogKey, Database::Mode::Create);
        ASSERT_TRUE(db.has_value());
        log = std::move(*db);
        ASSERT_TRUE(createLogSchema(log));
        ASSERT_TRUE(installCentralOutbox(log));
    }
    QString path() const { return dir.path() + QStringLiteral("/attend.db"); }
    void punch(const char* time, int card) {
        ASSERT_TRUE(log.run(QStringLiteral("INSERT INTO recorder(SYSTIME, CARDNO, MODE, READER) "
                                           "VALUES (?, ?, 1, 1)"),
                            QString::fromLatin1(time), card));
    }
    // Ships until the outbox is empty; the rows the central database has, in its order.
    std::vector<std::pair<qint64, int>> shipAll() {
        {
            CentralShipper shipper(path(), kLogKey, uri, QStringLiteral("north"));
            shipper.start();
            shipper.wake();
            const bool drained = QTest::qWaitFor(
                [&] {
                    const auto s = shipper.state();
                    return s.connected && centralOutboxWaiting(log).value_or(-1) == 0;
                },
                10000);
            EXPECT_TRUE(drained) << shipper.state().problem.toStdString();
        }
        return central
            .query(QStringLiteral("SELECT SPOOLSEQ, CARDNO FROM recorder ORDER BY SPOOLSEQ"),
                   [](const PgRow& r) { return std::pair{r.int64(0), r.integer(1)}; })
            .value_or(std::vector<std::pair<qint64, int>>{});
    }

    TempDataDir dir;
    QString uri;
    PgConnection central;
    Database log;
};

TEST_F(Shipping, EveryRowIsShippedOnceUnderItsNumber) {
    punch("2026-12-01 08:00:00", 1);
    punch("2026-12-01 08:00:05", 2);
    EXPECT_EQ(centralOutboxWaiting(log).value_or(-1), 2);
    EXPECT_EQ(shipAll(), (std::vector<std::pair<qint64, int>>{{1, 1}, {2, 2}}));
    // Shipping again (a retry after a crash) adds nothing.
    ASSERT_TRUE(log.run(QStringLiteral(
        "INSERT INTO central_outbox(seq, SYSTIME, CARDNO, MODE, READER) "
        "VALUES (2, '2026-12-01 08:00:05', 2, 1, 1)")));
    EXPECT_EQ(shipAll().size(), 2u);
    // Without a central database the outbox takes no more rows; those waiting stay.
    ASSERT_TRUE(stopCentralOutbox(log));
    punch("2026-12-01 09:00:00", 3);
    EXPECT_EQ(centralOutboxWaiting(log).value_or(-1), 0);
}

// A log restored from a backup (or a console moved to a new folder under its old name) numbers
// its rows from where the file stood: the rows already shipped under those numbers go, and
// the new ones are numbered after the central database's highest, never dropped.
TEST_F(Shipping, ARestoredLogNeitherLosesNorDoublesAPunch) {
    punch("2026-12-01 08:00:00", 1);
    punch("2026-12-01 08:00:05", 2);
    punch("2026-12-01 08:00:09", 3);
    ASSERT_EQ(shipAll().size(), 3u);

    makeLog();  // as after a restore of a backup made before any of those rows
    punch("2026-12-01 08:00:00", 1);   // the same punch, the same number: already there
    punch("2026-12-02 07:30:00", 44);  // new punches under numbers already taken
    punch("2026-12-02 07:31:00", 45);
    EXPECT_EQ(shipAll(), (std::vector<std::pair<qint64, int>>{
                             {1, 1}, {2, 2}, {3, 3}, {4, 44}, {5, 45}}));
    // And the next row goes on from there.
    punch("2026-12-02 08:00:00", 46);
    EXPECT_EQ(shipAll().back(), (std::pair<qint64, int>{6, 46}));
}

// An imported log goes the punches' way: its new rows wait in the outbox and arrive once; its
// duplicates, left out of the log, are not shipped.
TEST_F(Shipping, AnImportedLogIsShippedAsPunchesAre) {
    punch("2026-12-01 08:00:00", 1);
    const QString foreignPath = dir.path() + QStringLiteral("/other.db");
    {
        auto foreign = Database::open(foreignPath, kLogKey, Database::Mode::Create);
        ASSERT_TRUE(foreign.has_value());
        ASSERT_TRUE(createLogSchema(*foreign));
        ASSERT_TRUE(foreign->exec(QStringLiteral(
            "INSERT INTO recorder(SYSTIME, CARDNO, MODE, READER) VALUES "
            "('2026-12-01 08:00:00', 1, 1, 1), ('2026-11-30 17:00:00', 7, 2, 1), "
            "('2026-11-30 17:00:01', 8, 2, 1)")));
    }
    LogImport imported;
    importLogRows(foreignPath, path(), imported);
    ASSERT_TRUE(imported.failure.isEmpty()) << imported.failure.toStdString();
    EXPECT_EQ(imported.counts.added, 2);
    EXPECT_EQ(imported.counts.duplicated, 1);
    EXPECT_EQ(centralOutboxWaiting(log).value_or(-1), 3);
    const auto shipped = shipAll();
    ASSERT_EQ(shipped.size(), 3u);
    std::vector<int> cards;
    for (const auto& row : shipped) cards.push_back(row.second);
    std::sort(cards.begin(), cards.end());
    EXPECT_EQ(cards, (std::vector<int>{1, 7, 8}));
}

}  // namespace
}  // namespace tallyport::test
