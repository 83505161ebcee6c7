#pragma once

#include "base/error.h"
#include "store/pg_connection.h"
#include "store/sqlcipher_db.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <mutex>
#include <thread>

namespace tallyport {

// The card holders a console shares with the others on a central database. Every change to the
// system database's holders (whichever process makes it) is noted in its holder outbox by
// triggers; the console sends each noted holder as it now stands, and takes in those the other
// consoles changed as soon as the database announces them. A holder changed here and not yet
// sent is not overwritten by what arrives meanwhile; otherwise the last change stored wins.
// Work groups travel by name: a group a holder names that the other side lacks is made there
// with its hours. The pick list (PICKED) stays each console's own.
Result<void> installHolderOutbox(Database& system);
// Its triggers and the shared tables' dropped when no central database is set; what waits in
// the outboxes is kept.
Result<void> stopHolderOutbox(Database& system);

// One round of the sharing for a process that runs no HolderSync (a command while no console
// runs on this data folder): what waits here is sent, then what the others changed taken in.
Result<void> shareHoldersNow(Database& local, PgConnection& central, const QString& console);

class HolderSync {
public:
    struct State {
        bool connected = false;
        QString problem;
        qint64 sent = 0;      // holders sent since the start
        qint64 received = 0;  // holders taken in (added, changed or removed) since the start
    };

    // `console`: this console's name, under which its reader rows are kept there.
    HolderSync(QString systemPath, QByteArray systemKey, QString uri, QString console);
    ~HolderSync();
    HolderSync(const HolderSync&) = delete;
    HolderSync& operator=(const HolderSync&) = delete;

    void start();
    State state() const;

    // How often the outbox is looked at; the database's announcements wake it sooner.
    static constexpr int kLookMs = 500;
    // A full comparison with the database at least this often, announced or not: an
    // announcement lost with a connection delays a change by this much at most.
    static constexpr int kFullLookMs = 5000;

private:
    void run();

    const QString m_path;
    const QByteArray m_key;
    const QString m_uri;
    const QString m_console;
    mutable std::mutex m_mutex;
    bool m_stop = false;
    State m_state;
    std::thread m_thread;
};

}  // namespace tallyport
