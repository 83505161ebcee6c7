// The central PostgreSQL database: the connection the store speaks to it and its schema, on a
// real server of the test program's own.
#include "store/central_schema.h"
#include "store/pg_connection.h"
#include "support/pg_server.h"

#include <gtest/gtest.h>
#include <QTcpServer>

namespace tallyport::test {
namespace {

class CentralDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        PgServer& server = PgServer::shared();
        ASSERT_TRUE(server.ready()) << server.failure().toStdString();
        uri = server.freshDatabase();
        ASSERT_FALSE(uri.isEmpty());
        auto c = PgConnection::open(uri);
        ASSERT_TRUE(c.has_value()) << c.error().text.toStdString();
        db = std::move(*c);
    }

    QString uri;
    PgConnection db;
};

TEST(Placeholders, AreNumberedOutsideQuotesAndComments) {
    const std::vector<std::pair<QString, QString>> cases{
        {"SELECT ?", "SELECT $1"},
        {"UPDATE t SET a = ?, b = ? WHERE c = ?", "UPDATE t SET a = $1, b = $2 WHERE c = $3"},
        {"SELECT '?', \"a?\", ? -- why?\n, ?", "SELECT '?', \"a?\", $1 -- why?\n, $2"},
        {"SELECT 'it''s ?', ?", "SELECT 'it''s ?', $1"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(numberedPlaceholders(in), out) << in.toStdString();
}

TEST(CentralAddress, APasswordInTheAddressIsRefusedAndAnAbsentServerSaysSo) {
    for (const char* withPassword : {"postgresql://u:secret@localhost/db",
                                     "host=localhost password=secret dbname=db"}) {
        const auto why = PgConnection::checkAddress(QString::fromLatin1(withPassword));
        ASSERT_TRUE(why.has_value()) << withPassword;
        EXPECT_TRUE(why->contains(QStringLiteral("password file"))) << why->toStdString();
    }
    EXPECT_TRUE(PgConnection::checkAddress(QStringLiteral("postgresql://h/db?nosuchoption=1")).has_value());
    EXPECT_FALSE(PgConnection::checkAddress(QStringLiteral("postgresql://u@h:5432/db?sslmode=verify-full")));

    quint16 closed = 0;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        closed = s.serverPort();
    }
    auto c = PgConnection::open(QStringLiteral("postgresql://u@127.0.0.1:%1/db").arg(closed), 5);
    ASSERT_FALSE(c.has_value());
    EXPECT_TRUE(c.error().text.startsWith(QStringLiteral("Cannot connect to the central database:")))
        << c.error().text.toStdString();
}

TEST_F(CentralDatabase, ValuesTravelWhole) {
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE t (n integer, s text, b bytea)")));
    const QByteArray blob("\x00\x01\xff'\\x", 6);
    const QString text = QStringLiteral("Zoë\t'quoted' \\ ?");
    ASSERT_TRUE(db.run(QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"), 7, text, blob));
    ASSERT_TRUE(db.run(QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"), nullptr, nullptr, nullptr));
    const auto rows = db.query(QStringLiteral("SELECT n, s, b FROM t ORDER BY n NULLS LAST"),
                               [](const PgRow& r) {
                                   return std::tuple{r.isNull(0), r.integer(0), r.text(1), r.blob(2)};
                               });
    ASSERT_TRUE(rows.has_value()) << rows.error().text.toStdString();
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0], std::tuple(false, 7, text, blob));
    EXPECT_TRUE(std::get<0>((*rows)[1]));

    // COPY's own escapes: a tab, a line feed and a backslash inside a field, and NULL.
    const QByteArray lines = "1\t" + copyField(QStringLiteral("a\tb\nc\\d")) + "\t\\N\n";
    ASSERT_TRUE(db.copyIn(QStringLiteral("COPY t (n, s, b) FROM STDIN"), lines));
    auto copied = db.queryOne(QStringLiteral("SELECT s, b IS NULL FROM t WHERE n = 1"),
                              [](const PgRow& r) { return std::pair{r.text(0), r.yesNo(1)}; });
    ASSERT_TRUE(copied && *copied);
    EXPECT_EQ(**copied, std::pair(QStringLiteral("a\tb\nc\\d"), true));

    // A failure is the server's words, never "no rows".
    const auto wrong = db.query(QStringLiteral("SELECT nothing FROM t"), [](const PgRow&) { return 0; });
    ASSERT_FALSE(wrong.has_value());
    EXPECT_TRUE(wrong.error().text.contains(QStringLiteral("nothing"))) << wrong.error().text.toStdString();
}

TEST_F(CentralDatabase, SchemaIsMadeOnceAndANewerOneIsRefused) {
    EXPECT_FALSE(checkCentralSchema(db, uri).has_value());
    EXPECT_TRUE(checkCentralSchema(db, uri).error().text.contains(QStringLiteral("tallyport database init")));
    auto made = initCentralSchema(db);
    ASSERT_TRUE(made.has_value()) << made.error().text.toStdString();
    EXPECT_EQ(made->from, 0);
    EXPECT_EQ(made->to, kCentralSchemaVersion);
    EXPECT_TRUE(checkCentralSchema(db, uri).has_value());
    auto again = initCentralSchema(db);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->from, kCentralSchemaVersion);

    // The default group is there, and the next one made takes the next number.
    ASSERT_TRUE(db.run(QStringLiteral("INSERT INTO gid(descx) VALUES ('Night')")));
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT id FROM gid WHERE descx = 'Night'"))->value_or(0), 2);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT id FROM gid WHERE descx = 'DEFAULT'"))->value_or(0), 1);
    // A shipped punch is stored once, whatever the retries.
    const QString ship = QStringLiteral(
        "INSERT INTO recorder(SYSTIME, CARDNO, CONSOLE, SPOOLSEQ) VALUES ('2026-01-05 08:00:00', 5, "
        "'north', 1) ON CONFLICT (CONSOLE, SPOOLSEQ) DO NOTHING");
    EXPECT_EQ(db.run(ship).value_or(-1), 1);
    EXPECT_EQ(db.run(ship).value_or(-1), 0);

    // An older database is upgraded in place, its rows kept: here one at version 1.
    ASSERT_TRUE(db.exec(QStringLiteral(
        "DROP TRIGGER recorder_added ON recorder; DROP TRIGGER recorder_removed ON recorder; "
        "DROP FUNCTION tallyport_rows_added(); DROP FUNCTION tallyport_rows_removed(); "
        "DROP TABLE recorder_count; ALTER TABLE recorder RENAME COLUMN rowid TO id; "
        "ALTER TABLE timetbl DROP COLUMN rowid; "
        "DROP TRIGGER passwd_changed ON passwd; DROP TRIGGER iotime_changed ON iotime; "
        "DROP TRIGGER gid_changed ON gid; DROP TRIGGER timetbl_changed ON timetbl; "
        "DROP FUNCTION tallyport_table_changed(); DROP TABLE shared_changes; "
        "DROP TRIGGER staffs_stored ON staffs; DROP TRIGGER staffs_removed ON staffs; "
        "DROP FUNCTION tallyport_holder_stored(); DROP FUNCTION tallyport_holder_removed(); "
        "DROP TABLE staffs_removed; ALTER TABLE staffs DROP COLUMN CHANGED; "
        "DROP SEQUENCE holder_changes; UPDATE tallyport_schema SET version = 1")));
    ASSERT_TRUE(db.run(QStringLiteral("INSERT INTO staffs(CARDNO, NAME) VALUES (9, 'Ida')")));
    auto upgraded = initCentralSchema(db);
    ASSERT_TRUE(upgraded.has_value()) << upgraded.error().text.toStdString();
    EXPECT_EQ(upgraded->from, 1);
    EXPECT_EQ(upgraded->to, 4);
    EXPECT_GT(db.scalarInt(QStringLiteral("SELECT CHANGED FROM staffs WHERE CARDNO = 9"))->value_or(0), 0);
    // The log's rows keep their numbers under the files' name, and are counted.
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT n FROM recorder_count"))->value_or(0), 1);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT count(*) FROM recorder WHERE rowid > 0"))->value_or(0), 1);

    ASSERT_TRUE(db.run(QStringLiteral("UPDATE tallyport_schema SET version = 99")));
    const auto newer = initCentralSchema(db);
    ASSERT_FALSE(newer.has_value());
    EXPECT_TRUE(newer.error().text.contains(QStringLiteral("newer than this program"))) << newer.error().text.toStdString();
    EXPECT_FALSE(checkCentralSchema(db, uri).has_value());
}

}  // namespace
}  // namespace tallyport::test
