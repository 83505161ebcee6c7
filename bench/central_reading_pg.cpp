// What an office PC reads from the central PostgreSQL database beside the same read from a
// console's SQLCipher files, the same rows and holders in both: the 2,000,000-row text export
// and a year's First In / Last Out report (520,000 rows, 500 holders, IN/OUT, all dates).
//
// Method: each log filled inside SQLCipher, then migrated into a throw-away PostgreSQL cluster of
// this machine's own packages (fsync on) with `database migrate`'s code, and analysed. Each
// reading goes through the store's one interface (the same statements on both engines), is run
// three times, and the best wall time is counted (the machine is shared).
// Usage: bench_central_reading_pg [export rows, default 2000000; 0: the report alone]
#include "app/headless_operator.h"
#include "bench_log.h"
#include "bench_support.h"
#include "store/central_migration.h"
#include "store/central_schema.h"
#include "store/log_export.h"
#include "reports/report_contents.h"
#include "store/schema.h"
#include "support/pg_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

using namespace tallyport;
using namespace tallyport::bench;
using tallyport::test::PgServer;

namespace {

template <typename F>
double bestOf3(F&& f) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        if (!f()) return -1;
        best = std::min(best, secondsOf(t));
    }
    return best;
}

// A data folder's log and holders in a fresh central database of `server`.
std::optional<QString> migrated(PgServer& server, DataModule& data, const char* what) {
    const QString uri = server.freshDatabase();
    auto central = PgConnection::open(uri);
    if (!central || !initCentralSchema(*central)) return std::nullopt;
    QElapsedTimer load;
    load.start();
    const auto done = migrateToCentral(data.src(), data.att(), *central, QStringLiteral("bench"));
    if (!done) return std::printf("%s\n", qPrintable(done.error().text)), std::nullopt;
    std::printf("%s: migrated %lld log rows into PostgreSQL in %.1f s\n", what, done->log.added,
                secondsOf(load));
    if (!central->exec(QStringLiteral("VACUUM ANALYZE"))) return std::nullopt;
    return uri;
}

bool exportBoth(PgServer& server, int rows, const QString& folder) {
    HeadlessOperator op;
    DataModule data(op);
    data.setDataFolder(folder);
    if (!data.prepareDataFolder() || !data.OpenDatabases() || !FillBenchLog(data, rows)) return false;
    {
        Transaction tx(data.src());
        for (int card = 1000; card < 1500; ++card)
            if (!data.src().run(QStringLiteral("INSERT INTO staffs(CARDNO, NAME, WORKGRP) VALUES (?, ?, 1)"),
                                card, QStringLiteral("Holder %1").arg(card)))
                return false;
        if (!tx.commit()) return false;
    }
    const auto uri = migrated(server, data, "export");
    if (!uri) return false;
    auto central = Database::openCentral(*uri);
    if (!central) return false;
    const QString local = QDir(folder).filePath(QStringLiteral("local.txt"));
    const QString pg = QDir(folder).filePath(QStringLiteral("central.txt"));
    const double sqlcipher = bestOf3([&] {
        return writeLogText(data.att(), data.src(), local, std::nullopt, 0, nullptr).has_value();
    });
    const double postgres = bestOf3([&] {
        return writeLogText(*central, *central, pg, std::nullopt, 0, nullptr).has_value();
    });
    std::printf("text export of %d rows: SQLCipher %.2f s, PostgreSQL %.2f s (%.2fx)\n", rows,
                sqlcipher, postgres, postgres / sqlcipher);
    return sqlcipher > 0 && postgres > 0;
}

bool filoBoth(PgServer& server, const QString& folder) {
    HeadlessOperator op;
    DataModule data(op);
    data.setDataFolder(folder);
    if (!data.prepareDataFolder() || !data.OpenDatabases() || !FillSiteYear(data)) return false;
    const auto uri = migrated(server, data, "First In / Last Out");
    if (!uri) return false;
    auto att = Database::openCentral(*uri);
    auto src = Database::openCentral(*uri);
    if (!att || !src) return false;
    ReportScope s;
    s.dateChoice = DateChoice::All;
    s.records = RecordsOfInterest::InOut;
    s.recordFormat = 1;
    size_t lines[2] = {0, 0};
    auto report = [&](Database& a, Database& b, size_t& n) {
        return bestOf3([&] {
            auto rc = buildReport(ReportKind::Filo, s, QDate(2026, 1, 5), a, b);
            if (rc) n = rc->lines.size();
            return rc.has_value();
        });
    };
    const double sqlcipher = report(data.att(), data.src(), lines[0]);
    const double postgres = report(*att, *src, lines[1]);
    std::printf("First In / Last Out of 520,000 rows: SQLCipher %.2f s, PostgreSQL %.2f s (%.2fx); "
                "%zu and %zu lines\n",
                sqlcipher, postgres, postgres / sqlcipher, lines[0], lines[1]);
    return sqlcipher > 0 && postgres > 0 && lines[0] == lines[1];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000000;
    QTemporaryDir exportDir, filoDir, config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    PgServer server(PgServer::Durability::Durable);
    if (!server.ready()) return std::printf("%s\n", qPrintable(server.failure())), 1;
    const bool filo = filoBoth(server, filoDir.path());
    const bool exported = rows == 0 || exportBoth(server, rows, exportDir.path());
    return filo && exported ? 0 : 1;
}
