// Card holders shared through the central database: two consoles' system files, each with its
// own sharing thread, on one real PostgreSQL server.
#include "store/central_backup.h"
#include "store/central_holders.h"
#include "store/central_maintenance.h"
#include "store/central_schema.h"
#include "store/schema.h"
#include "support/pg_server.h"
#include "support/temp_data.h"

#include <gtest/gtest.h>
#include <QTest>

namespace tallyport::test {
namespace {

struct Console {
    TempDataDir dir;
    Database db;
    std::unique_ptr<HolderSync> sync;
    QString path() const { return dir.path() + QStringLiteral("/sysdat.db"); }
    std::optional<QString> name(int card) {
        return db.queryOne(QStringLiteral("SELECT NAME FROM staffs WHERE CARDNO = ?"),
                           [](const Statement& st) { return st.text(0); }, card)
            .value_or(std::nullopt);
    }
};

class SharedHolders : public ::testing::Test {
protected:
    void SetUp() override {
        std::tie(uri, central) = PgServer::shared().freshCentral();
        ASSERT_FALSE(uri.isEmpty());
        for (Console* console : {&north, &south}) {
            auto db = Database::open(console->path(), kSystemKey, Database::Mode::Create);
            ASSERT_TRUE(db.has_value());
            console->db = std::move(*db);
            ASSERT_TRUE(createSystemSchema(console->db));
            ASSERT_TRUE(installHolderOutbox(console->db));
            console->sync = std::make_unique<HolderSync>(console->path(), kSystemKey, uri,
                                                         console == &north ? "north" : "south");
            console->sync->start();
        }
    }
    qint64 changeOf(int card) {
        return central.scalarInt(QStringLiteral("SELECT CHANGED FROM staffs WHERE CARDNO = ?"), card)
            .value_or(std::nullopt)
            .value_or(-1);
    }

    QString uri;
    PgConnection central;
    Console north, south;
};

TEST_F(SharedHolders, AHolderAddedChangedOrRemovedAtOneConsoleIsSoAtTheOther) {
    // Added at north with a group south does not have, and a photo.
    ASSERT_TRUE(north.db.run(QStringLiteral("INSERT INTO gid(descx, ot_min) VALUES ('Night', 30)")));
    const QByteArray photo("\xff\xd8\xff\x00photo", 9);
    ASSERT_TRUE(north.db.run(QStringLiteral("INSERT INTO staffs(CARDNO, NAME, WORKGRP, PHOTO, COM2) "
                                            "VALUES (515, 'Vera', (SELECT id FROM gid WHERE descx = "
                                            "'Night'), ?, 1)"),
                             photo));
    ASSERT_TRUE(QTest::qWaitFor([&] { return south.name(515) == QStringLiteral("Vera"); }, 10000))
        << north.sync->state().problem.toStdString() << " / " << south.sync->state().problem.toStdString();
    const auto southRow = south.db.queryOne(
        QStringLiteral("SELECT g.descx, g.ot_min, s.PHOTO, s.COM2 FROM staffs s JOIN gid g ON "
                       "g.id = s.WORKGRP WHERE s.CARDNO = 515"),
        [](const Statement& st) {
            return std::tuple{st.text(0), st.integer(1), st.blob(2), st.integer(3)};
        });
    ASSERT_TRUE(southRow && *southRow);
    EXPECT_EQ(**southRow, std::tuple(QStringLiteral("Night"), 30, photo, 1));

    // Changed at south.
    ASSERT_TRUE(south.db.run(QStringLiteral("UPDATE staffs SET NAME = 'Vera K' WHERE CARDNO = 515")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return north.name(515) == QStringLiteral("Vera K"); }, 10000));

    // The pick list is each console's own: it changes nothing on the database.
    const qint64 before = changeOf(515);
    ASSERT_TRUE(north.db.run(QStringLiteral("UPDATE staffs SET PICKED = 1 WHERE CARDNO = 515")));
    QTest::qWait(3 * HolderSync::kLookMs);
    EXPECT_EQ(changeOf(515), before);

    // Removed at north.
    ASSERT_TRUE(north.db.run(QStringLiteral("DELETE FROM staffs WHERE CARDNO = 515")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !south.name(515).has_value(); }, 10000));
    EXPECT_EQ(changeOf(515), -1);
    // Nothing echoes back and forth: the database stays as it is.
    const qint64 top = central.scalarInt(QStringLiteral("SELECT last_value FROM holder_changes"))
                           .value_or(std::nullopt)
                           .value_or(-1);
    QTest::qWait(4 * HolderSync::kLookMs);
    EXPECT_EQ(central.scalarInt(QStringLiteral("SELECT last_value FROM holder_changes"))
                  .value_or(std::nullopt)
                  .value_or(-2),
              top);
}

// Passwords and PINs, the IN/OUT periods and the groups' hours and time table are shared as
// whole tables; a group removed at one console goes everywhere unless a holder belongs to it.
TEST_F(SharedHolders, PasswordsPeriodsAndGroupHoursAreSharedToo) {
    ASSERT_TRUE(north.db.run(QStringLiteral("INSERT INTO passwd(\"KEY\", \"VALUE\") VALUES ('MASTERPIN', '4321')")));
    ASSERT_TRUE(north.db.run(QStringLiteral("INSERT INTO iotime(tfrom, tto) VALUES ('12:00', '13:30')")));
    ASSERT_TRUE(north.db.run(QStringLiteral("INSERT INTO gid(descx, ot_min) VALUES ('Night', 30)")));
    ASSERT_TRUE(north.db.run(QStringLiteral(
        "INSERT INTO timetbl(gid, timein, timeout) SELECT id, '22:00', '06:00' FROM gid WHERE descx = 'Night'")));
    ASSERT_TRUE(north.db.run(QStringLiteral("UPDATE gid SET ot_min = 45 WHERE descx = 'DEFAULT'")));
    const auto southHas = [&](const QString& sql) {
        return south.db.scalarInt(sql).value_or(std::nullopt).value_or(0) == 1;
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return southHas(QStringLiteral("SELECT count(*) FROM passwd WHERE \"KEY\" = 'MASTERPIN' AND \"VALUE\" = '4321'")) &&
                   southHas(QStringLiteral("SELECT count(*) FROM iotime WHERE tfrom = '12:00' AND tto = '13:30'")) &&
                   southHas(QStringLiteral("SELECT count(*) FROM timetbl t JOIN gid g ON g.id = t.gid "
                                           "WHERE g.descx = 'Night' AND g.ot_min = 30 AND t.timein = '22:00'")) &&
                   southHas(QStringLiteral("SELECT count(*) FROM gid WHERE descx = 'DEFAULT' AND ot_min = 45"));
        },
        10000))
        << north.sync->state().problem.toStdString() << " / " << south.sync->state().problem.toStdString()
        << " south: pin " << southHas(QStringLiteral("SELECT count(*) FROM passwd WHERE \"KEY\" = 'MASTERPIN'"))
        << " periods " << southHas(QStringLiteral("SELECT count(*) FROM iotime"))
        << " night " << southHas(QStringLiteral("SELECT count(*) FROM gid WHERE descx = 'Night'"))
        << " default " << southHas(QStringLiteral("SELECT count(*) FROM gid WHERE descx = 'DEFAULT' AND ot_min = 45"))
        << " central: pin " << central.scalarInt(QStringLiteral("SELECT count(*) FROM passwd"))->value_or(-1)
        << " groups " << central.scalarInt(QStringLiteral("SELECT count(*) FROM gid"))->value_or(-1)
        << " north outbox " << north.db.scalarInt(QStringLiteral("SELECT count(*) FROM central_table_outbox"))->value_or(-1);

    // Removed at south while nobody belongs to it: gone at north too; the default group, which
    // holders belong to, stays.
    ASSERT_TRUE(south.db.run(QStringLiteral("INSERT INTO staffs(CARDNO, NAME, WORKGRP) VALUES (7, 'Al', 1)")));
    ASSERT_TRUE(south.db.run(QStringLiteral("DELETE FROM gid WHERE descx = 'Night'")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return north.db.scalarInt(QStringLiteral("SELECT count(*) FROM gid WHERE descx = 'Night'"))
                       .value_or(std::nullopt)
                       .value_or(-1) == 0;
        },
        10000))
        << north.sync->state().problem.toStdString() << " / " << south.sync->state().problem.toStdString();
    EXPECT_EQ(north.db.scalarInt(QStringLiteral("SELECT count(*) FROM gid WHERE descx = 'DEFAULT'"))
                  .value_or(std::nullopt)
                  .value_or(-1),
              1);

    // A console's reader setup is kept there under its name, for backups of the database.
    ASSERT_TRUE(north.db.run(QStringLiteral(
        "UPDATE reader SET enable = 1, ipaddr = '10.0.0.5', ipport = 4001, \"desc\" = 'Gate' WHERE PortNo = 2")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return central.scalarInt(QStringLiteral("SELECT count(*) FROM reader WHERE CONSOLE = 'north' "
                                                    "AND PortNo = 2 AND \"desc\" = 'Gate'"))
                       .value_or(std::nullopt)
                       .value_or(0) == 1;
        },
        10000));
    EXPECT_EQ(central.scalarInt(QStringLiteral("SELECT count(*) FROM reader WHERE CONSOLE = 'north'"))
                  .value_or(std::nullopt)
                  .value_or(0),
              8);
}

// A system backup restored into the central database reaches every console as its own changes
// would: holders it lacks are removed there, the others are as the backup has them, and so
// are the groups.
TEST_F(SharedHolders, ARestoreOfTheSharedTablesReachesEveryConsole) {
    ASSERT_TRUE(north.db.run(QStringLiteral("INSERT INTO gid(descx) VALUES ('Night')")));
    ASSERT_TRUE(north.db.run(QStringLiteral(
        "INSERT INTO staffs(CARDNO, NAME, WORKGRP) VALUES (1, 'Ann', (SELECT id FROM gid WHERE "
        "descx = 'Night')), (2, 'Bob', 1)")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return south.name(2).has_value(); }, 10000));
    const QString backup = north.dir.path() + QStringLiteral("/backup.db");
    ASSERT_TRUE(backupCentralSystem(central, backup, QStringLiteral("north")));

    ASSERT_TRUE(south.db.run(QStringLiteral("UPDATE staffs SET NAME = 'Anna' WHERE CARDNO = 1")));
    ASSERT_TRUE(south.db.run(QStringLiteral("INSERT INTO staffs(CARDNO, NAME) VALUES (3, 'Cy')")));
    ASSERT_TRUE(south.db.run(QStringLiteral("INSERT INTO gid(descx) VALUES ('Weekend')")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return north.name(3).has_value(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return north.name(1) == QStringLiteral("Anna"); }, 10000));

    const auto restored = restoreCentralSystem(central, backup, QStringLiteral("north"),
                                               north.dir.path() + QStringLiteral("/kept.db"));
    ASSERT_TRUE(restored.has_value()) << restored.error().text.toStdString();
    ASSERT_TRUE(restored->invalid.isEmpty()) << restored->invalid.toStdString();
    for (Console* console : {&north, &south}) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !console->name(3).has_value(); }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return console->name(1) == QStringLiteral("Ann"); }, 10000));
        EXPECT_EQ(console->name(2), QStringLiteral("Bob"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return console->db.scalarInt(QStringLiteral("SELECT count(*) FROM gid WHERE descx = 'Weekend'"))
                           .value_or(std::nullopt) == 0;
            },
            10000));
        EXPECT_EQ(console->db.queryOne(QStringLiteral("SELECT g.descx FROM staffs s JOIN gid g ON "
                                                      "g.id = s.WORKGRP WHERE s.CARDNO = 1"),
                                       [](const Statement& st) { return st.text(0); })
                      .value_or(std::nullopt),
                  QStringLiteral("Night"));
    }
}

}  // namespace
}  // namespace tallyport::test
