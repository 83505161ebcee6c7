#pragma once

#include "store/pg_connection.h"
#include "store/sqlcipher_db.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <utility>

namespace tallyport::test {

// A throw-away PostgreSQL server for the tests that need one: a cluster of its own in a
// temporary folder, listening on a free port of the loopback only, every local connection
// trusted; stopped and removed with the test program. The server refuses to run as root, so
// under root the cluster belongs to the "postgres" user the server's package makes.
class PgServer {
public:
    // The test program's server, started at first use: it does not wait for the disk.
    static PgServer& shared();
    // A server of its own; Durable waits for the disk at every commit, as a real one does
    // (what a benchmark measures).
    enum class Durability { Fast, Durable };
    explicit PgServer(Durability durability);

    bool ready() const { return m_ready; }
    const QString& failure() const { return m_failure; }
    quint16 port() const { return m_port; }

    // postgresql://tallyport@127.0.0.1:PORT/NAME
    QString uri(const QString& database) const;
    // A new empty database for one test; its address.
    QString freshDatabase();
    // A new database with the central tables made, connected: its address and the
    // connection. The test fails (and the address is empty) when it cannot be had.
    std::pair<QString, PgConnection> freshCentral();
    // A fresh central database holding a data folder's holders, groups, readers and log
    // (`system`, `log`) as console `console`'s, as `database migrate` puts them there.
    std::pair<QString, PgConnection> centralCopyOf(Database& system, Database& log,
                                                   const QString& console);

    // Stops and starts the same cluster on the same port: the central database away and back.
    bool stop();
    bool start();

    ~PgServer();

private:
    bool run(const QString& program, const QStringList& args, QString* output = nullptr);

    // Under root the server's own user must reach the folder: it is made in /tmp, whatever
    // TMPDIR says.
    QTemporaryDir m_dir;
    QString m_bin;
    QString m_data;
    quint16 m_port = 0;
    bool m_asPostgres = false;
    bool m_ready = false;
    bool m_running = false;
    bool m_durable = false;
    QString m_failure;
    int m_databases = 0;
};

}  // namespace tallyport::test
