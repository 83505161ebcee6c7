// The web reporter's /logs (the newest 20 rows with the count of all) at 2 and 50 connections,
// read from a console's SQLCipher files and from the central PostgreSQL database holding the
// same 2,000,000 rows and 500 holders.
//
// Method: the log filled inside SQLCipher and migrated into a throw-away PostgreSQL cluster of
// this machine's own packages (fsync on) with `database migrate`'s code, then analysed. A web
// reporter on its own thread serves each in turn; the closed-loop load generator of the web
// benchmarks (keep-alive HTTP/1.1, one request in flight per connection) runs at nice 10 for a
// fixed time per phase: requests per second and the latency percentiles of every request.
// Usage: bench_web_central_pg [seconds per phase, default 10] [rows, default 2000000]
#include "app/headless_operator.h"
#include "bench_http.h"
#include "bench_log.h"
#include "bench_support.h"
#include "store/central_migration.h"
#include "store/central_schema.h"
#include "support/pg_server.h"
#include "web/web_reporter.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <thread>

using namespace tallyport;
using namespace tallyport::bench;
using tallyport::test::PgServer;

namespace {

bool addHolders(DataModule& data) {
    Transaction tx(data.src());
    for (int card = 1000; card < 1500; ++card)
        if (!data.src().run(QStringLiteral("INSERT INTO staffs(CARDNO, NAME, WORKGRP) VALUES (?, ?, 1)"),
                            card, QStringLiteral("Holder %1").arg(card)))
            return false;
    return tx.commit().has_value();
}

// The load runs on a thread of its own at nice 10, as browsers on other machines would not
// take the processor from the console.
LoadResult loaded(quint16 port, int conns, double seconds) {
    LoadResult r;
    std::thread load([&] {
        (void)::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 10);
        r = runLoad(port, requestFor("/logs"), 200, conns, seconds);
    });
    load.join();
    return r;
}

bool serve(const char* engine, const QString& folder, const QString& central, double seconds) {
    WebReporter reporter(folder);
    reporter.readCentral(central);
    const auto port = reporter.start(0);
    if (!port) return std::printf("%s\n", qPrintable(port.error().text)), false;
    (void)loaded(*port, 2, 1);  // connections opened and statements prepared
    bool clean = true;
    for (int conns : {2, 50}) {
        const LoadResult r = loaded(*port, conns, seconds);
        std::printf("  %-10s /logs %3d conns %9.0f req/s  p50 %6.2f ms  p99 %6.2f ms  errors %llu\n",
                    engine, conns, double(r.done) / r.seconds, percentile(r.ms, 0.5),
                    percentile(r.ms, 0.99), (unsigned long long)r.errors);
        clean = clean && r.errors == 0 && r.done > 0;
    }
    return clean;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 10;
    const int rows = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2000000;
    QTemporaryDir dir, config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    HeadlessOperator op;
    DataModule data(op);
    data.setDataFolder(dir.path());
    if (!data.prepareDataFolder() || !data.OpenDatabases() || !FillBenchLog(data, rows) ||
        !addHolders(data))
        return 1;
    PgServer server(PgServer::Durability::Durable);
    if (!server.ready()) return std::printf("%s\n", qPrintable(server.failure())), 1;
    const QString uri = server.freshDatabase();
    {
        auto central = PgConnection::open(uri);
        if (!central || !initCentralSchema(*central)) return 1;
        const auto moved =
            migrateToCentral(data.src(), data.att(), *central, QStringLiteral("bench"));
        if (!moved) return std::printf("%s\n", qPrintable(moved.error().text)), 1;
        if (!central->exec(QStringLiteral("VACUUM ANALYZE"))) return 1;
    }
    data.CloseDatabases();
    std::printf("web_central: /logs of a %d-row log, %.0f s per phase\n", rows, seconds);
    const bool files = serve("SQLCipher", dir.path(), QString(), seconds);
    const bool pg = serve("PostgreSQL", dir.path(), uri, seconds);
    return files && pg ? 0 : 1;
}
