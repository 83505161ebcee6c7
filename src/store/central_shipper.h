#pragma once

#include "base/error.h"
#include "store/sqlcipher_db.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace tallyport {

// The outbox of a console that records into a central database: a table of the log file
// filled by a trigger in the same transaction as every log row (live punches, downloads,
// imports, whichever process stores them), so a punch waits in it for the central database at
// no cost to the recording. Its sequence numbers go with the rows: (console, sequence) is the
// central database's key, so a retry never stores a punch twice.
Result<void> installCentralOutbox(Database& log);
// The trigger dropped when no central database is set; rows still waiting are kept.
Result<void> stopCentralOutbox(Database& log);
// Rows waiting; 0 when the log has no outbox.
Result<qint64> centralOutboxWaiting(Database& log);

// Ships the outbox to the central database in the order the rows came, on a thread with
// connections of its own; when the database cannot be reached it tries again, and the rows
// wait in the outbox. It claims the console's name on the database for as long as it runs:
// a second process with the same name is refused.
class CentralShipper {
public:
    struct State {
        bool connected = false;
        QDateTime unreachableSince;  // invalid while connected, or before the first try
        QString problem;             // why the last try failed; empty when all is well
        bool refused = false;        // the database answered, but will not take the rows
        qint64 waiting = 0;          // rows in the outbox
        qint64 shipped = 0;          // rows shipped since the start
    };

    CentralShipper(QString logPath, QByteArray logKey, QString uri, QString console);
    ~CentralShipper();  // lets the batch in flight end, then stops
    CentralShipper(const CentralShipper&) = delete;
    CentralShipper& operator=(const CentralShipper&) = delete;

    void start();
    // A row was stored: ship it now rather than at the next look.
    void wake();
    State state() const;
    const QString& console() const { return m_console; }

    // How long the thread waits before it tries the database again, and between looks at an
    // empty outbox.
    static constexpr int kRetryMs = 2000;
    static constexpr int kIdleMs = 1000;
    static constexpr int kBatch = 2000;

private:
    void run();
    void waitMs(int ms);
    void setState(const std::function<void(State&)>& change);

    const QString m_logPath;
    const QByteArray m_logKey;
    const QString m_uri;
    const QString m_console;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
    bool m_stop = false;
    State m_state;
    std::thread m_thread;
};

// "central database unreachable since 12:03:55, 42 punches waiting" and the like; empty while
// all is well.
QString centralStateText(const CentralShipper::State& s);

}  // namespace tallyport
