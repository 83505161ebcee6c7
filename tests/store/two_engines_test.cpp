// The store's one database interface on its two engines: a keyed file and the central
// PostgreSQL database answer the same statements alike, and fail alike.
#include "store/central_schema.h"
#include "store/log_export.h"
#include "store/sqlcipher_db.h"
#include "support/pg_server.h"
#include "support/store_fixture.h"

namespace tallyport::test {
namespace {

class TwoEngines : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        auto [address, connection] = PgServer::shared().freshCentral();
        ASSERT_FALSE(address.isEmpty());
        uri = address;
        auto db = Database::openCentral(uri);
        ASSERT_TRUE(db.has_value()) << db.error().text.toStdString();
        central = std::move(*db);
    }
    // Each engine in turn, named for the failure message.
    template <typename F>
    void onBoth(F&& f) {
        for (Database* db : {&data.src(), &central}) {
            SCOPED_TRACE(db->engine() == Engine::PostgreSql ? "PostgreSQL" : "SQLCipher");
            f(*db);
        }
    }

    QString uri;
    Database central;
};

TEST_F(TwoEngines, StatementsAnswerAlike) {
    onBoth([](Database& db) {
        EXPECT_TRUE(db.exec(QStringLiteral("DELETE FROM staffs")));
        const QByteArray photo("\xff\xd8\x00\x01jpeg\0", 9);
        auto add = db.prepare(QStringLiteral(
            "INSERT INTO staffs(CARDNO, NAME, WORKGRP, PHOTO) VALUES (?, ?, ?, ?)"));
        ASSERT_TRUE(add.has_value());
        for (int card : {30, 10, 20}) {
            ASSERT_TRUE(add->reset());
            add->bindAll(card, QStringLiteral("Zoë %1").arg(card), 1,
                         card == 10 ? photo : QByteArray());
            ASSERT_TRUE(add->step().has_value());
        }
        EXPECT_GT(db.lastInsertRowId(), 0);
        ASSERT_TRUE(db.run(QStringLiteral("UPDATE staffs SET WORKGRP = 2 WHERE CARDNO > ?"), 15));
        EXPECT_EQ(db.changes(), 2);

        auto rows = db.query(
            QStringLiteral("SELECT CARDNO, NAME, PHOTO, WORKGRP FROM staffs ORDER BY CARDNO"),
            [](const Statement& st) {
                return std::tuple{st.integer(0), st.text(1), st.isNull(2), st.blob(2),
                                  st.integer(3)};
            });
        ASSERT_TRUE(rows.has_value());
        ASSERT_EQ(rows->size(), 3u);
        EXPECT_EQ(std::get<1>((*rows)[0]), QStringLiteral("Zoë 10"));
        EXPECT_EQ(std::get<3>((*rows)[0]), photo);
        EXPECT_TRUE(std::get<2>((*rows)[1]));
        EXPECT_EQ(std::get<4>((*rows)[2]), 2);
        EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT max(CARDNO) FROM staffs WHERE CARDNO < ?"), 5)
                      ->value_or(-1),
                  -1);  // NULL is nothing, not 0

        // A statement read while another is half read: both answer every row.
        auto outer = db.prepare(QStringLiteral("SELECT CARDNO FROM staffs ORDER BY CARDNO"));
        ASSERT_TRUE(outer.has_value());
        QStringList seen;
        while (outer->step().value_or(false)) {
            const int card = outer->integer(0);
            const auto name = db.queryOne(QStringLiteral("SELECT NAME FROM staffs WHERE CARDNO = ?"),
                                          [](const Statement& st) { return st.text(0); }, card);
            ASSERT_TRUE(name.has_value());
            seen << QString::number(card) + u'=' + name->value_or(QString());
        }
        EXPECT_EQ(seen, QStringList({QStringLiteral("10=Zoë 10"), QStringLiteral("20=Zoë 20"),
                                     QStringLiteral("30=Zoë 30")}));
    });
}

TEST_F(TwoEngines, FailuresAreErrorsAndTransactionsHoldTogether) {
    onBoth([](Database& db) {
        // A statement the engine refuses is an error at the step, never "no rows".
        auto bad = db.query(QStringLiteral("SELECT nosuchcolumn FROM staffs"),
                            [](const Statement& st) { return st.integer(0); });
        EXPECT_FALSE(bad.has_value());
        auto dup = db.run(QStringLiteral("INSERT INTO staffs(CARDNO, NAME) VALUES (7, 'a')"));
        ASSERT_TRUE(dup.has_value());
        EXPECT_FALSE(db.run(QStringLiteral("INSERT INTO staffs(CARDNO, NAME) VALUES (7, 'b')"))
                         .has_value());
        {
            Transaction tx(db);
            ASSERT_TRUE(tx.begun());
            ASSERT_TRUE(db.run(QStringLiteral("UPDATE staffs SET NAME = 'changed' WHERE CARDNO = 7")));
            EXPECT_TRUE(db.inTransaction());
        }  // left without a commit
        EXPECT_FALSE(db.inTransaction());
        auto name = db.queryOne(QStringLiteral("SELECT NAME FROM staffs WHERE CARDNO = 7"),
                                [](const Statement& st) { return st.text(0); });
        ASSERT_TRUE(name.has_value());
        EXPECT_EQ(name->value_or(QString()), QStringLiteral("a"));
    });
}

// A long answer is handed over as it arrives: a log read row by row does not wait for, or
// hold, the whole answer, and a walk stopped half-way leaves the connection ready.
TEST_F(TwoEngines, ALongAnswerIsReadRowByRowAndCanBeLeftHalfRead) {
    ASSERT_TRUE(central.exec(QStringLiteral(
        "INSERT INTO recorder(SYSTIME, CARDNO, CONSOLE) SELECT '2026-03-02 08:00:00', g, 'north' "
        "FROM generate_series(1, 50000) g")));
    EXPECT_EQ(central.scalarInt(QStringLiteral("SELECT n FROM recorder_count"))->value_or(0), 50000);
    qint64 rows = 0;
    const auto walked = walkLog(central, std::nullopt, 0, nullptr, [&](const LogExportRow& r) {
        if (++rows == 10) return Result<void>(fail(QStringLiteral("enough")));
        EXPECT_EQ(r.console, QStringLiteral("north"));
        return Result<void>{};
    });
    ASSERT_FALSE(walked.has_value());
    EXPECT_EQ(walked.error().text, QStringLiteral("enough"));
    EXPECT_EQ(central.scalarInt(QStringLiteral("SELECT count(*) FROM recorder"))->value_or(0), 50000);
}

// The central log names a reader by its console once more than one console has recorded.
TEST_F(TwoEngines, ReadersAreNamedByConsoleWhenMoreThanOneRecords) {
    ASSERT_TRUE(central.exec(QStringLiteral(
        "INSERT INTO reader(CONSOLE, PortNo, \"desc\") VALUES ('north', 1, 'Front door'), "
        "('north', 2, 'Yard'), ('south', 1, 'Gate');"
        "INSERT INTO recorder(SYSTIME, CARDNO, READER, LOCK, CONSOLE) VALUES "
        "('2026-03-02 08:00:00', 5, 1, 1, 'north')")));
    auto names = ReaderNames::read(central);
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(names->text(1, QStringLiteral("north")), QStringLiteral("Front door"));
    ASSERT_TRUE(central.exec(QStringLiteral(
        "INSERT INTO recorder(SYSTIME, CARDNO, READER, LOCK, CONSOLE) VALUES "
        "('2026-03-02 08:00:01', 6, 1, 0, 'south')")));
    names = ReaderNames::read(central);
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(names->text(1, QStringLiteral("north")), QStringLiteral("north: Front door"));
    EXPECT_EQ(names->text(2, QStringLiteral("north")), QStringLiteral("north: Yard"));
    EXPECT_EQ(names->text(1, QStringLiteral("south")), QStringLiteral("south: Gate"));
    EXPECT_EQ(names->text(0, QStringLiteral("south")), QStringLiteral("DENIED"));
    EXPECT_EQ(names->text(9, QStringLiteral("south")), QStringLiteral("ERROR"));
    // A console's own file: its readers as they are.
    ASSERT_TRUE(data.src().run(QStringLiteral("UPDATE reader SET \"desc\" = 'Door' WHERE PortNo = 1")));
    auto own = ReaderNames::read(data.src());
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->text(1), QStringLiteral("Door"));
}

}  // namespace
}  // namespace tallyport::test
