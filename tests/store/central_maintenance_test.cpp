// The central log's erase on a real PostgreSQL server: what it takes while consoles go on
// shipping, and the copy it keeps; the desktop's maintenance of the central database.
#include "store/central_backup.h"
#include "store/central_maintenance.h"
#include "store/central_maintenance_jobs.h"
#include "store/schema.h"
#include "support/pg_server.h"
#include "support/scripted_operator.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace tallyport::test {
namespace {

class CentralErase : public ::testing::Test {
protected:
    void SetUp() override {
        std::tie(uri, central) = PgServer::shared().freshCentral();
        ASSERT_FALSE(uri.isEmpty());
        // 12,000 rows of north on the 1st of March: three batches.
        ASSERT_TRUE(central.exec(QStringLiteral(
            "INSERT INTO recorder(SYSTIME, CARDNO, CONSOLE, SPOOLSEQ) SELECT "
            "'2026-03-01 08:00:00', n, 'north', n FROM generate_series(1, 12000) n")));
    }
    qint64 count(const QString& where) {
        return central.scalarInt(QStringLiteral("SELECT count(*) FROM recorder WHERE ") + where)
            .value_or(std::nullopt)
            .value_or(-1);
    }
    qint64 copied(const QString& path) {
        auto db = Database::open(path, kLogKey, Database::Mode::ReadOnly);
        EXPECT_TRUE(db.has_value());
        return db ? db->scalarInt(QStringLiteral("SELECT count(*) FROM recorder r JOIN "
                                                 "central_origin o ON o.rowid = r.rowid "
                                                 "WHERE o.CONSOLE = 'north'"))
                        ->value_or(-1)
                  : -1;
    }

    QString uri;
    PgConnection central;
    QTemporaryDir dir;
};

// A punch shipped while the erase runs, however old its time, is not taken: only the rows
// there when it began go, and every one that went is in the copy.
TEST_F(CentralErase, TakesOnlyTheRowsItFoundAndKeepsEachOne) {
    auto other = PgConnection::open(uri);
    ASSERT_TRUE(other.has_value());
    const QString copy = dir.filePath(QStringLiteral("erased.db"));
    int steps = 0;
    const auto erased = eraseCentralLog(
        central, EraseScope{false, QDate(2026, 3, 2)}, QString(), copy, [&](qint64 done, qint64 total) {
            EXPECT_EQ(total, 12000);
            if (steps++ == 0) {
                EXPECT_EQ(done, 5000);
                EXPECT_TRUE(other->run(QStringLiteral(
                    "INSERT INTO recorder(SYSTIME, CARDNO, CONSOLE, SPOOLSEQ) VALUES "
                    "('2026-02-27 08:00:00', 99, 'south', 1)")));
            }
            return true;
        });
    ASSERT_TRUE(erased.has_value()) << erased.error().text.toStdString();
    EXPECT_EQ(*erased, 12000);
    EXPECT_EQ(count(QStringLiteral("TRUE")), 1);
    EXPECT_EQ(count(QStringLiteral("CONSOLE = 'south'")), 1);
    EXPECT_EQ(copied(copy), 12000);
    EXPECT_EQ(central.scalarInt(QStringLiteral("SELECT n FROM recorder_count"))->value_or(-1), 1);
}

// Stopped after the first batch: what went is in the copy and the rest stays; a copy that
// cannot be made erases nothing.
TEST_F(CentralErase, AStopKeepsTheBatchesDoneAndNoCopyMeansNoErase) {
    const QString copy = dir.filePath(QStringLiteral("erased.db"));
    const auto erased = eraseCentralLog(central, EraseScope{}, QStringLiteral("north"), copy,
                                        [](qint64, qint64) { return false; });
    ASSERT_TRUE(erased.has_value()) << erased.error().text.toStdString();
    EXPECT_EQ(*erased, 5000);
    EXPECT_EQ(count(QStringLiteral("TRUE")), 7000);
    EXPECT_EQ(copied(copy), 5000);

    const auto refused = eraseCentralLog(central, EraseScope{}, QString(), copy);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().text.contains(QStringLiteral("exists already")));
    const auto nowhere = eraseCentralLog(central, EraseScope{}, QString(),
                                         dir.filePath(QStringLiteral("no/such/folder/x.db")));
    EXPECT_FALSE(nowhere.has_value());
    EXPECT_EQ(count(QStringLiteral("TRUE")), 7000);
    EXPECT_EQ(copied(copy), 5000);
}

// The desktop's commands: the erase asks with the count of every console's rows, a No leaves
// everything; the copy it keeps is what Restore Central Log puts back; the format asks too.
TEST_F(CentralErase, TheDesktopAsksThenErasesKeepsAndPutsBack) {
    ASSERT_TRUE(central.exec(QStringLiteral(
        "INSERT INTO recorder(SYSTIME, CARDNO, CONSOLE) VALUES ('2026-03-05 08:00:00', 1, 'south')")));
    const EraseScope beforeTheSecond{false, QDate(2026, 3, 2)};
    ScriptedOperator op;
    op.answerYesNo(false);
    EXPECT_FALSE(EraseCentralLogDatabase(op, uri, beforeTheSecond, dir.path()));
    ASSERT_EQ(op.shown(QStringLiteral("yesno")).size(), 1);
    EXPECT_TRUE(op.shown(QStringLiteral("yesno")).front().contains(
        QStringLiteral("erase 12000 attendance records of every console")))
        << op.shown().join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("TRUE")), 12001);

    op.clear();
    op.answerYesNo(true);
    ASSERT_TRUE(EraseCentralLogDatabase(op, uri, beforeTheSecond, dir.path()))
        << op.shown().join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("TRUE")), 1);
    EXPECT_TRUE(op.saw(QStringLiteral("Erased 12000 records.")));
    const QStringList said = op.shown(QStringLiteral("information"));
    const QString keptSays = QStringLiteral("A copy of what was replaced is kept as ");
    ASSERT_TRUE(!said.isEmpty() && said.front().startsWith(keptSays)) << said.join(u'\n').toStdString();
    const QString kept = said.front().mid(keptSays.size());
    EXPECT_EQ(copied(kept), 12000);

    op.clear();
    op.answerFile(kept);
    ASSERT_TRUE(RestoreCentralDatabase(op, uri, DbKind::Log, dir.path(), QStringLiteral("north")))
        << op.shown().join(u'\n').toStdString();
    EXPECT_TRUE(op.saw(QStringLiteral("Added = 12000 records"))) << op.shown().join(u'\n').toStdString();
    EXPECT_EQ(count(QStringLiteral("CONSOLE = 'north'")), 12000);

    op.clear();
    op.answerYesNo(true);
    ASSERT_TRUE(FormatCentralDatabase(op, uri, dir.path(), QStringLiteral("north")))
        << op.shown().join(u'\n').toStdString();
    EXPECT_TRUE(op.saw(QStringLiteral("Database formatted.")));
    EXPECT_EQ(count(QStringLiteral("TRUE")), 0);
}

}  // namespace
}  // namespace tallyport::test
