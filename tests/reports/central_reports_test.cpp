// Every report read from the central database says what the same report read from the console's
// own files says, line for line: the store's statements are the same on both engines.
#include "reports/report_contents.h"
#include "reports/report_text.h"
#include "store/sqlcipher_db.h"
#include "support/pg_server.h"
#include "support/store_fixture.h"

namespace tallyport::test {
namespace {

class CentralReports : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        // Names whose byte order differs from a dictionary's, a group spelt in two cases,
        // holders without a group, punches of two cards at one time, an overnight shift,
        // clock and IN/OUT records, a card without a holder.
        addGroup(2, QStringLiteral("Night"));
        addGroup(3, QStringLiteral("day shift"));
        addStaff(11, QStringLiteral("anna"), 2);
        addStaff(12, QStringLiteral("Bob"), 3);
        addStaff(13, QStringLiteral("Zoe"), 0);
        addStaff(14, QStringLiteral("Ann"), 2);
        const struct {
            const char* when;
            int card, mode;
        } punches[] = {
            {"2026-03-02 08:00:00", 11, 1}, {"2026-03-02 08:00:00", 12, 1},
            {"2026-03-02 12:01:00", 11, 2}, {"2026-03-02 13:00:00.500", 11, 1},
            {"2026-03-02 17:30:00", 11, 2}, {"2026-03-02 17:30:00", 12, 2},
            {"2026-03-02 09:15:00", 13, 0}, {"2026-03-02 22:00:00", 14, 1},
            {"2026-03-03 06:00:00", 14, 2}, {"2026-03-03 08:59:59", 11, 1},
            {"2026-03-03 18:00:00", 11, 2}, {"2026-03-03 10:00:00", 99, 1},
            {"2026-03-04 07:45:00", 12, 1}, {"2026-03-04 16:10:00", 12, 2},
        };
        for (const auto& p : punches) addLog(QString::fromLatin1(p.when), p.card, p.mode);
        auto [address, connection] =
            PgServer::shared().centralCopyOf(data.src(), data.att(), QStringLiteral("north"));
        ASSERT_FALSE(address.isEmpty());
        auto att = Database::openCentral(address);
        auto src = Database::openCentral(address);
        ASSERT_TRUE(att && src);
        centralAtt = std::move(*att);
        centralSrc = std::move(*src);
    }

    Database centralAtt, centralSrc;
};

TEST_F(CentralReports, EveryReportSaysTheSameOnBothEngines) {
    const QDate today(2026, 3, 4);
    ReportScope range;
    range.dateChoice = DateChoice::Range;
    range.from = QDate(2026, 3, 2);
    range.to = QDate(2026, 3, 4);
    range.blankLines = true;
    range.hours.standard = {9 * kHourMs, 17 * kHourMs};
    range.hours.session1 = {9 * kHourMs, 12 * kHourMs};
    range.hours.session2 = {13 * kHourMs, 17 * kHourMs};
    range.hours.otMinimum = 15;
    ReportScope all = range;
    all.dateChoice = DateChoice::All;
    all.records = RecordsOfInterest::InOut;
    ReportScope group = range;
    group.persons = PersonsChoice::Group;
    group.groupName = QStringLiteral("NIGHT");  // found whatever its letter case
    ReportScope day = range;
    day.singleDay = QDate(2026, 3, 2);
    const struct {
        ReportKind kind;
        const ReportScope* scope;
    } cases[] = {
        {ReportKind::TimeLogs, &range},     {ReportKind::TimeLogs, &all},
        {ReportKind::TimeLogs, &group},     {ReportKind::TotalHours, &range},
        {ReportKind::Daily, &day},          {ReportKind::Who, &day},
        {ReportKind::Detail, &range},       {ReportKind::Filo, &all},
        {ReportKind::FiloOvernight, &range}, {ReportKind::TwoSession, &range},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        const auto own = buildReport(c.kind, *c.scope, today, data.att(), data.src());
        const auto central = buildReport(c.kind, *c.scope, today, centralAtt, centralSrc);
        ASSERT_TRUE(own.has_value()) << own.error().text.toStdString();
        ASSERT_TRUE(central.has_value()) << central.error().text.toStdString();
        EXPECT_FALSE(own->lines.empty());
        EXPECT_EQ(reportText(*central).toStdString(), reportText(*own).toStdString());
    }
}

// A report whose reading fails says so; it is never a report of nobody.
TEST_F(CentralReports, AFailedReadIsAnErrorNotAnEmptyReport) {
    ASSERT_TRUE(centralSrc.exec(QStringLiteral("ALTER TABLE recorder RENAME TO recorder_gone")));
    ReportScope s;
    s.dateChoice = DateChoice::All;
    const auto r = buildReport(ReportKind::TimeLogs, s, QDate(2026, 3, 4), centralAtt, centralSrc);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().text.contains(QStringLiteral("recorder"))) << r.error().text.toStdString();
}

}  // namespace
}  // namespace tallyport::test
