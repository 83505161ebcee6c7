#include "support/pg_server.h"

#include "store/central_migration.h"
#include "store/central_schema.h"
#include "store/pg_connection.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>
#include <QCollator>
#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <algorithm>

namespace tallyport::test {
namespace {

// The newest server's programs: /usr/lib/postgresql/<version>/bin.
QString serverPrograms() {
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    for (auto v = versions.crbegin(); v != versions.crend(); ++v) {
        const QString bin = root.filePath(*v + QStringLiteral("/bin"));
        if (QFileInfo::exists(bin + QStringLiteral("/initdb"))) return bin;
    }
    return {};
}

quint16 freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

QString clusterFolderTemplate() {
    const QString base = ::geteuid() == 0 ? QStringLiteral("/tmp") : QDir::tempPath();
    return base + QStringLiteral("/tallyport-pg-XXXXXX");
}

}  // namespace

PgServer& PgServer::shared() {
    static PgServer server(Durability::Fast);
    return server;
}

PgServer::PgServer(Durability durability)
    : m_dir(clusterFolderTemplate()), m_durable(durability == Durability::Durable) {
    m_bin = serverPrograms();
    if (m_bin.isEmpty()) {
        m_failure = QStringLiteral("No PostgreSQL server is installed (package postgresql)");
        return;
    }
    m_data = m_dir.filePath(QStringLiteral("cluster"));
    m_asPostgres = ::geteuid() == 0;
    if (m_asPostgres) {
        const passwd* pg = ::getpwnam("postgres");
        if (!pg) {
            m_failure = QStringLiteral("No user postgres to run the server as");
            return;
        }
        // The folder is the server's: its user may enter it, and make the cluster in it.
        if (::chown(m_dir.path().toLocal8Bit().constData(), pg->pw_uid, pg->pw_gid) != 0) {
            m_failure = QStringLiteral("Cannot give the server its folder");
            return;
        }
    }
    QString out;
    if (!run(m_bin + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), m_data, QStringLiteral("-U"), QStringLiteral("tallyport"),
              QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--no-locale"), QStringLiteral("-N")},
             &out)) {
        m_failure = QStringLiteral("initdb failed: ") + out;
        return;
    }
    m_port = freePort();
    m_ready = start();
    if (!m_ready) return;
    auto c = PgConnection::open(uri(QStringLiteral("postgres")));
    if (!c || !c->exec(QStringLiteral("CREATE DATABASE tallyport"))) {
        m_failure = c ? QStringLiteral("CREATE DATABASE failed") : c.error().text;
        m_ready = false;
    }
}

PgServer::~PgServer() {
    stop();
}

bool PgServer::run(const QString& program, const QStringList& args, QString* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (m_asPostgres)
        p.start(QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=postgres"), QStringLiteral("--regid=postgres"),
                            QStringLiteral("--init-groups"), program} +
                    args);
    else
        p.start(program, args);
    const bool finished = p.waitForFinished(120000);
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool PgServer::start() {
    if (m_running) return true;
    QString out;
    m_running = run(m_bin + QStringLiteral("/pg_ctl"),
                    {QStringLiteral("-D"), m_data, QStringLiteral("-l"),
                     m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                     QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                     QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=%3 "
                                    "-c max_connections=200")
                         .arg(m_port)
                         .arg(m_dir.path(), m_durable ? QStringLiteral("on") : QStringLiteral("off")),
                     QStringLiteral("start")},
                    &out);
    if (!m_running) m_failure = QStringLiteral("pg_ctl start failed: ") + out;
    return m_running;
}

bool PgServer::stop() {
    if (!m_running) return true;
    const bool stopped =
        run(m_bin + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), m_data, QStringLiteral("-w"), QStringLiteral("-m"),
             QStringLiteral("fast"), QStringLiteral("stop")});
    if (stopped) m_running = false;
    return stopped;
}

QString PgServer::uri(const QString& database) const {
    return QStringLiteral("postgresql://tallyport@127.0.0.1:%1/%2").arg(m_port).arg(database);
}

QString PgServer::freshDatabase() {
    const QString name = QStringLiteral("t%1_%2").arg(::getpid()).arg(++m_databases);
    auto c = PgConnection::open(uri(QStringLiteral("postgres")));
    if (!c || !c->exec(QStringLiteral("CREATE DATABASE ") + name)) return {};
    return uri(name);
}

std::pair<QString, PgConnection> PgServer::freshCentral() {
    EXPECT_TRUE(m_ready) << m_failure.toStdString();
    if (!m_ready) return {};
    const QString address = freshDatabase();
    auto c = PgConnection::open(address);
    EXPECT_TRUE(c.has_value()) << (c ? std::string() : c.error().text.toStdString());
    if (!c) return {};
    const auto made = initCentralSchema(*c);
    EXPECT_TRUE(made.has_value()) << (made ? std::string() : made.error().text.toStdString());
    if (!made) return {};
    return {address, std::move(*c)};
}

std::pair<QString, PgConnection> PgServer::centralCopyOf(Database& system, Database& log,
                                                         const QString& console) {
    auto central = freshCentral();
    if (central.first.isEmpty()) return {};
    const auto moved = migrateToCentral(system, log, central.second, console);
    EXPECT_TRUE(moved.has_value()) << (moved ? std::string() : moved.error().text.toStdString());
    if (!moved) return {};
    return central;
}

}  // namespace tallyport::test
