// The text export of a 2,000,000-row log from the central PostgreSQL database beside the same
// export from a console's SQLCipher files, the same rows and holders in both.
//
// Method: a data folder's log filled inside SQLCipher (2,000,000 rows, 500 cards, readers 1..8,
// 500 holders), then migrated into a throw-away PostgreSQL cluster of this machine's own
// packages (fsync on) with `database migrate`'s code. Each export writes the whole log to a
// text file; each is run three times, the best wall time counted (the machine is shared).
// Usage: bench_central_export_pg [rows, default 2000000]
#include "app/headless_operator.h"
#include "bench_log.h"
#include "bench_support.h"
#include "store/central_migration.h"
#include "store/central_schema.h"
#include "store/log_export.h"
#include "store/schema.h"
#include "support/pg_server.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000000;
    QTemporaryDir dir, config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    HeadlessOperator op;
    DataModule data(op);
    data.setDataFolder(dir.path());
    if (!data.prepareDataFolder() || !data.OpenDatabases() || !FillBenchLog(data, rows)) return 1;
    {
        Transaction tx(data.src());
        for (int card = 1000; card < 1500; ++card)
            if (!data.src().run(QStringLiteral("INSERT INTO staffs(CARDNO, NAME, WORKGRP) VALUES (?, ?, 1)"),
                                card, QStringLiteral("Holder %1").arg(card)))
                return 1;
        if (!tx.commit()) return 1;
    }
    PgServer server(PgServer::Durability::Durable);
    if (!server.ready()) return std::printf("%s\n", qPrintable(server.failure())), 1;
    const QString uri = server.freshDatabase();
    auto central = PgConnection::open(uri);
    if (!central || !initCentralSchema(*central)) return 1;
    QElapsedTimer load;
    load.start();
    const auto migrated = migrateToCentral(data.src(), data.att(), *central, QStringLiteral("bench"));
    if (!migrated) return std::printf("%s\n", qPrintable(migrated.error().text)), 1;
    std::printf("migrated %lld log rows into PostgreSQL in %.1f s\n", migrated->log.added,
                secondsOf(load));
    if (!central->exec(QStringLiteral("VACUUM ANALYZE recorder"))) return 1;

    const QString local = dir.filePath(QStringLiteral("local.txt"));
    const QString pg = dir.filePath(QStringLiteral("central.txt"));
    const double sqlcipher = bestOf3([&] {
        return writeLogText(data.att(), data.src(), local, std::nullopt, 0, nullptr).has_value();
    });
    const double postgres = bestOf3([&] {
        const auto names = LogNames::read(*central, QString());
        return names && writeLogTextOf(*names, pg, [&](const auto& each) {
                            return walkCentralLog(*central, QString(), std::nullopt, nullptr, each);
                        }).has_value();
    });
    std::printf("text export of %d rows: SQLCipher %.2f s, PostgreSQL %.2f s (%.2fx)\n", rows,
                sqlcipher, postgres, postgres / sqlcipher);
    return sqlcipher > 0 && postgres > 0 ? 0 : 1;
}
