// A recorder with a central PostgreSQL database: how long a punch takes to be committed there,
// and how fast a backlog of waiting punches drains once the database is back.
//
// Method: a throw-away PostgreSQL cluster of this machine's own packages, committing to disk as
// a real one does (fsync on). 1. Drain: a log file with its outbox gets N rows in one
// transaction (as an import or a long outage leaves them), then a shipper is started and
// timed until the central database holds all N and the outbox is empty. 2. Latency: one
// tallyport-readersim reader and `tallyport --headless --database URI` recording from it; the
// simulator sends a card frame every 100 ms with a unique card number; a trigger in the
// central database notifies this process of each row's commit, and each punch is timed from
// its send to that notification (and beside it to the recorder's own printed line). 3. The
// server stopped: half as many punches timed to the recorder's printed line while it is away,
// then the server started and timed until every one of them is there.
// Usage: bench_central_shipping_pg [punches, default 200] [backlog, default 100000]
#include "bench_support.h"
#include "store/central_schema.h"
#include "store/central_shipper.h"
#include "store/schema.h"
#include "support/pg_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <thread>

using namespace tallyport;
using namespace tallyport::bench;
using tallyport::test::PgServer;

namespace {

bool drain(PgServer& server, int backlog) {
    const QString uri = server.freshDatabase();
    auto central = PgConnection::open(uri);
    if (!central || !initCentralSchema(*central)) return false;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("attend.db"));
    auto log = Database::open(path, kLogKey, Database::Mode::Create);
    if (!log || !createLogSchema(*log) || !installCentralOutbox(*log)) return false;
    {
        Transaction tx(*log);
        auto st = log->prepare(QStringLiteral(
            "INSERT INTO recorder(SYSTIME, CARDNO, MODE, READER) VALUES (?, ?, 1, 1)"));
        if (!st) return false;
        const QDateTime start(QDate(2026, 1, 5), QTime(7, 0));
        for (int i = 0; i < backlog; ++i) {
            st->bindAll(start.addSecs(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), 1000 + i % 500);
            if (!st->step() || !st->reset()) return false;
        }
        if (!tx.commit()) return false;
    }
    QElapsedTimer t;
    t.start();
    CentralShipper shipper(path, kLogKey, uri, QStringLiteral("bench"));
    shipper.start();
    while (centralOutboxWaiting(*log).value_or(-1) != 0 && t.elapsed() < 600000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double seconds = secondsOf(t);
    const qint64 there = central->scalarInt(QStringLiteral("SELECT count(*) FROM recorder"))
                             .value_or(std::nullopt)
                             .value_or(-1);
    std::printf("%d waiting punches drained in %.2f s (%.0f rows/s); central rows %lld\n", backlog,
                seconds, backlog / seconds, there);
    return there == backlog;
}

bool prepareFolder(const QString& folder, quint16 port) {
    auto sys = Database::open(folder + QStringLiteral("/sysdat.db"), kSystemKey, Database::Mode::Create);
    auto att = Database::open(folder + QStringLiteral("/attend.db"), kLogKey, Database::Mode::Create);
    if (!sys || !att || !createSystemSchema(*sys) || !createLogSchema(*att)) return false;
    return sys->run(QStringLiteral("UPDATE reader SET enable = 1, ipaddr = '127.0.0.1', ipport = ?, "
                                   "\"desc\" = 'Door', mode = 1 WHERE PortNo = 1"),
                    int(port))
        .has_value();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int punches = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    const int backlog = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000;
    PgServer server(PgServer::Durability::Durable);
    if (!server.ready()) return std::printf("%s\n", qPrintable(server.failure())), 1;
    if (!drain(server, backlog)) return std::puts("drain failed"), 1;

    const QString uri = server.freshDatabase();
    auto central = PgConnection::open(uri);
    if (!central || !initCentralSchema(*central)) return 1;
    if (!central->exec(QStringLiteral(
            "CREATE FUNCTION bench_notify() RETURNS trigger AS $$ BEGIN "
            "PERFORM pg_notify('bench_rows', NEW.CARDNO::text); RETURN NEW; END $$ "
            "LANGUAGE plpgsql; CREATE TRIGGER bench_rows AFTER INSERT ON recorder "
            "FOR EACH ROW EXECUTE FUNCTION bench_notify()")) ||
        !central->listen(QStringLiteral("bench_rows")))
        return std::puts("no notifications"), 1;

    QTemporaryDir dir, runtime, config;
    QProcess sim;
    const quint16 port = startSimulator(sim);
    if (port == 0 || !prepareFolder(dir.path(), port)) return 1;
    QProcess recorder;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    recorder.setProcessEnvironment(env);
    recorder.start(binDir() + QStringLiteral("/tallyport"),
                   {QStringLiteral("--headless"), QStringLiteral("--data-dir"), dir.path(),
                    QStringLiteral("--database"), uri});
    if (!waitForLine(recorder, QStringLiteral("Tallyport"))) return 1;
    if (!waitForLine(sim, QStringLiteral("readersim connected"))) return 1;

    QElapsedTimer clock;
    clock.start();
    QHash<int, qint64> sentAt;
    std::vector<double> toCentral, toRecorder;
    QSocketNotifier rows(qintptr(central->socket()), QSocketNotifier::Read);
    QObject::connect(&rows, &QSocketNotifier::activated, [&] {
        for (const QString& card : central->notifications())
            if (const auto it = sentAt.find(card.toInt()); it != sentAt.end())
                toCentral.push_back(double(clock.nsecsElapsed() - *it) / 1e6);
    });
    QObject::connect(&recorder, &QProcess::readyReadStandardOutput, [&] {
        while (recorder.canReadLine()) {
            const QList<QByteArray> f = recorder.readLine().split('\t');
            if (f.size() < 5) continue;
            if (const auto it = sentAt.find(f[1].toInt()); it != sentAt.end())
                toRecorder.push_back(double(clock.nsecsElapsed() - *it) / 1e6);
        }
    });
    QObject::connect(&sim, &QProcess::readyReadStandardOutput, [&] { sim.readAllStandardOutput(); });
    int sent = 0;
    QTimer send;
    QObject::connect(&send, &QTimer::timeout, [&] {
        if (sent == punches) return send.stop();
        const int card = 300000 + sent++;
        sentAt.insert(card, clock.nsecsElapsed());
        sim.write(QStringLiteral("card 6 %1\n").arg(card).toUtf8());
    });
    send.start(100);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (sent == punches && int(toCentral.size()) == punches) app.quit();
    });
    check.start(200);
    QTimer::singleShot(punches * 100 + 30000, &app, &QCoreApplication::quit);
    app.exec();
    printLatencies("frame -> row committed in the log", toRecorder);
    printLatencies("frame -> row committed in PostgreSQL", toCentral);
    std::printf("punches sent %d, in PostgreSQL %zu\n", sent, toCentral.size());
    const bool allThere = int(toCentral.size()) == punches;

    // 3. The database away: the recording's own latency, then the drain once it is back.
    rows.setEnabled(false);
    server.stop();
    toRecorder.clear();
    const int away = punches / 2;
    int sentAway = 0;
    QTimer sendAway;
    QObject::connect(&sendAway, &QTimer::timeout, [&] {
        if (sentAway == away) {
            sendAway.stop();
            return QTimer::singleShot(1000, &app, &QCoreApplication::quit);
        }
        const int card = 400000 + sentAway++;
        sentAt.insert(card, clock.nsecsElapsed());
        sim.write(QStringLiteral("card 6 %1\n").arg(card).toUtf8());
    });
    QObject::disconnect(&check, nullptr, nullptr, nullptr);
    sendAway.start(100);
    app.exec();
    printLatencies("frame -> row in the log, database away", toRecorder);
    QElapsedTimer back;
    back.start();
    server.start();
    qint64 there = 0;
    while (back.elapsed() < 120000) {
        if (auto c = PgConnection::open(uri, 2))
            there = c->scalarInt(QStringLiteral("SELECT count(*) FROM recorder WHERE CARDNO >= 400000"))
                        .value_or(std::nullopt)
                        .value_or(0);
        if (there == away) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::printf("database back: %lld of %d waiting punches there after %.2f s\n", there, away,
                secondsOf(back));
    recorder.terminate();
    recorder.waitForFinished(15000);
    sim.kill();
    sim.waitForFinished(5000);
    return allThere && there == away ? 0 : 1;
}
