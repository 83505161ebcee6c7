// Eight readers punching while the central PostgreSQL database goes away for a minute and comes
// back: the recording's own latency before, during and after, and whether every punch reaches
// the database once.
//
// Method: a throw-away PostgreSQL cluster (fsync on), eight tallyport-readersim readers and
// `tallyport --headless --database URI`. Each reader sends 2 card frames a second with unique
// card numbers for 20 s, then the server is stopped for OUTAGE seconds while they go on, then
// started again, and they go on for 20 s more. Each frame is timed from its send to the
// console's printed line (its commit in the console's own log). After the last frame the
// central database is watched until it holds every punch, and its rows are counted.
// Usage: bench_central_outage_pg [outage seconds, default 60]
#include "bench_punches.h"
#include "bench_site.h"
#include "store/central_schema.h"
#include "support/pg_server.h"

#include <QCoreApplication>
#include <QThread>
#include <QTemporaryDir>
#include <cstdio>

using namespace tallyport;
using namespace tallyport::bench;
using tallyport::test::PgServer;

namespace {

qint64 centralRows(const QString& uri, const char* what) {
    auto c = PgConnection::open(uri, 2);
    if (!c) return -1;
    return c->scalarInt(QString::fromLatin1(what)).value_or(std::nullopt).value_or(-1);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int outage = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    PgServer server(PgServer::Durability::Durable);
    if (!server.ready()) return std::printf("%s\n", qPrintable(server.failure())), 1;
    const QString uri = server.freshDatabase();
    {
        auto c = PgConnection::open(uri);
        if (!c || !initCentralSchema(*c)) return 1;
    }
    QTemporaryDir folder, runtime, config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    QProcess sim, console;
    QList<quint16> ports;
    sim.start(binDir() + QStringLiteral("/tallyport-readersim"),
              {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--ports"),
               QString::number(kReaders)});
    if (!waitForLine(sim, QStringLiteral("readersim ready"), &ports, 60000) ||
        !prepareSite(folder.path(), ports, 1000))
        return std::puts("no site"), 1;
    console.start(binDir() + QStringLiteral("/tallyport"),
                  {QStringLiteral("--headless"), QStringLiteral("--data-dir"), folder.path(),
                   QStringLiteral("--database"), uri});
    if (!waitForLine(console, QStringLiteral("Tallyport"), nullptr, 60000)) return 1;
    for (int i = 0; i < kReaders; ++i)
        if (!waitForLine(sim, QStringLiteral("readersim connected"), nullptr, 60000)) return 1;

    PunchClock clock(console, sim, ports, 2);
    int phase = 0;  // 0 before, 1 database away, 2 back
    clock.start([&phase] { return phase; });
    QElapsedTimer t;
    t.start();
    const auto runFor = [&](int ms) {
        while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    };
    runFor(20000);
    phase = 1;
    server.stop();
    runFor(20000 + outage * 1000);
    phase = 2;
    QElapsedTimer back;
    back.start();
    server.start();
    runFor(40000 + outage * 1000);
    clock.stop();
    clock.drain(30000);
    qint64 there = 0;
    while (back.elapsed() < 180000) {
        there = centralRows(uri, "SELECT count(*) FROM recorder WHERE CARDNO >= 100000");
        if (there >= clock.sent()) break;
        QThread::msleep(200);
    }
    printLatencies("frame -> stored, database there", clock.delays(0));
    printLatencies("frame -> stored, database away", clock.delays(1));
    printLatencies("frame -> stored, database back", clock.delays(2));
    const qint64 distinct =
        centralRows(uri, "SELECT count(DISTINCT CARDNO) FROM recorder WHERE CARDNO >= 100000");
    std::printf("punches sent %d, stored %zu; in PostgreSQL %lld rows, %lld distinct cards "
                "(%.1f s after it came back)\n",
                clock.sent(), clock.seen(), there, distinct, secondsOf(back));
    console.terminate();
    console.waitForFinished(30000);
    sim.kill();
    sim.waitForFinished(5000);
    return there == clock.sent() && distinct == clock.sent() ? 0 : 1;
}
