#include "store/central_shipper.h"

#include "store/central_rows.h"
#include "store/central_schema.h"
#include "store/pg_connection.h"

#include <QStringList>
#include <chrono>
#include <map>
#include <tuple>
#include <vector>

namespace tallyport {
namespace {

const char* const kOutbox = R"sql(
CREATE TABLE IF NOT EXISTS central_outbox (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  SYSTIME TEXT NOT NULL,
  CARDNO INTEGER NOT NULL DEFAULT 0,
  MODE INTEGER NOT NULL DEFAULT 0,
  READER INTEGER NOT NULL DEFAULT 0,
  LOCK INTEGER NOT NULL DEFAULT 0
);
CREATE TRIGGER IF NOT EXISTS central_outbox_fill AFTER INSERT ON recorder
  BEGIN INSERT INTO central_outbox(SYSTIME, CARDNO, MODE, READER, LOCK)
        VALUES (NEW.SYSTIME, NEW.CARDNO, NEW.MODE, NEW.READER, NEW.LOCK); END;
)sql";

const QString kNameTakenText = QStringLiteral(
    "Another console named \"%1\" records into the central database: this one's punches stay "
    "in its outbox. Give each console a name of its own (setting \"ConsoleName\").");
const QString kUnreachableText = QStringLiteral("central database unreachable since %1, %2 punches waiting");
const QString kNotShippingText = QStringLiteral("central database: %1; %2 punches waiting");

struct Row {
    qint64 seq = 0;
    QString time;
    qint64 card = 0, mode = 0, reader = 0, lock = 0;
};

Row rowOf(const Statement& st) {
    return {st.int64(0), st.text(1).left(19), st.int64(2), st.int64(3), st.int64(4), st.int64(5)};
}

const QString kPendingRows =
    QStringLiteral("SELECT seq, SYSTIME, CARDNO, MODE, READER, LOCK FROM central_outbox ");

// The outbox's numbers go on after the central database's highest of this console. After the
// log was restored, or the console moved to a new folder under its old name, the file numbers
// its rows from where it stood, and a new punch may carry a number the database holds for
// another: every waiting row at or below the database's highest number is compared with the
// row stored under it. The same row was shipped already (a crash before the outbox forgot it)
// and goes; another is numbered anew after the highest, in its order.
Result<void> reconcile(Database& local, PgConnection& central, const QString& console) {
    auto top = central.scalarInt(
        QStringLiteral("SELECT max(SPOOLSEQ) FROM recorder WHERE CONSOLE = ?"), console);
    if (!top) return std::unexpected(top.error());
    if (!*top) return {};
    const qint64 centralTop = **top;
    Transaction tx(local);
    if (!tx.begun()) return tx.beginResult();
    auto rows = local.query(kPendingRows + QStringLiteral("WHERE seq <= ? ORDER BY seq"), rowOf,
                            centralTop);
    if (!rows) return std::unexpected(rows.error());
    if (rows->empty()) return {};
    using Key = std::tuple<QString, qint64, qint64, qint64>;
    std::map<qint64, Key> there;
    auto read = central.eachRow(
        QStringLiteral("SELECT SPOOLSEQ, SYSTIME, CARDNO, MODE, READER FROM recorder "
                       "WHERE CONSOLE = ? AND SPOOLSEQ BETWEEN ? AND ?"),
        {PgValue(console), PgValue(rows->front().seq), PgValue(rows->back().seq)},
        [&there](const PgRow& p) {
            there[p.int64(0)] = Key{p.text(1), p.int64(2), p.int64(3), p.int64(4)};
        });
    if (!read) return std::unexpected(read.error());
    auto localTop = local.scalarInt(QStringLiteral(
        "SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'central_outbox'), 0), "
        "coalesce((SELECT max(seq) FROM central_outbox), 0))"));
    if (!localTop) return std::unexpected(localTop.error());
    qint64 next = std::max(centralTop, localTop->value_or(0));
    for (const Row& r : *rows) {
        const auto at = there.find(r.seq);
        const bool shipped =
            at != there.end() && at->second == Key{r.time, r.card, r.mode, r.reader};
        auto changed =
            shipped ? local.run(QStringLiteral("DELETE FROM central_outbox WHERE seq = ?"), r.seq)
                    : local.run(QStringLiteral("UPDATE central_outbox SET seq = ? WHERE seq = ?"),
                                ++next, r.seq);
        if (!changed) return changed;
    }
    if (auto r = local.run(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'central_outbox'"));
        !r)
        return r;
    if (auto r = local.run(
            QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES ('central_outbox', ?)"),
            next);
        !r)
        return r;
    return tx.commit();
}

Result<qint64> shipBatch(Database& local, PgConnection& central, const QString& console) {
    auto rows = local.query(kPendingRows + QStringLiteral("ORDER BY seq LIMIT %1").arg(CentralShipper::kBatch),
                            rowOf);
    if (!rows) return std::unexpected(rows.error());
    if (rows->empty()) return 0;
    QStringList tuples;
    std::vector<PgValue> values;
    values.reserve(rows->size() * 7);
    for (const Row& r : *rows) {
        tuples << QStringLiteral("(?, ?, ?, ?, ?, ?, ?)");
        values.insert(values.end(), {PgValue(r.time), PgValue(r.card), PgValue(r.mode),
                                     PgValue(r.reader), PgValue(r.lock), PgValue(console),
                                     PgValue(r.seq)});
    }
    auto sent = central.runValues(
        QStringLiteral("INSERT INTO recorder(SYSTIME, CARDNO, MODE, READER, LOCK, CONSOLE, SPOOLSEQ) "
                       "VALUES %1 ON CONFLICT (CONSOLE, SPOOLSEQ) DO NOTHING")
            .arg(tuples.join(QStringLiteral(", "))),
        values);
    if (!sent) return std::unexpected(sent.error());
    // Shipped: the central database has them (a crash before this forgets nothing: the next
    // try finds them there under the same numbers).
    if (auto r = local.run(QStringLiteral("DELETE FROM central_outbox WHERE seq <= ?"),
                           rows->back().seq);
        !r)
        return std::unexpected(r.error());
    return qint64(rows->size());
}

}  // namespace

Result<void> installCentralOutbox(Database& log) {
    return log.exec(QString::fromUtf8(kOutbox));
}

Result<void> stopCentralOutbox(Database& log) {
    return central::dropCentralTriggers(log);
}

Result<qint64> centralOutboxWaiting(Database& log) {
    auto table = log.scalarInt(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'central_outbox'"));
    if (!table) return std::unexpected(table.error());
    if (table->value_or(0) == 0) return 0;
    auto n = log.scalarInt(QStringLiteral("SELECT count(*) FROM central_outbox"));
    if (!n) return std::unexpected(n.error());
    return n->value_or(0);
}

CentralShipper::CentralShipper(QString logPath, QByteArray logKey, QString uri, QString console)
    : m_logPath(std::move(logPath)),
      m_logKey(std::move(logKey)),
      m_uri(std::move(uri)),
      m_console(std::move(console)) {}

CentralShipper::~CentralShipper() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void CentralShipper::start() {
    if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
}

void CentralShipper::wake() {
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_all();
}

CentralShipper::State CentralShipper::state() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

void CentralShipper::setState(const std::function<void(State&)>& change) {
    std::lock_guard lock(m_mutex);
    change(m_state);
}

void CentralShipper::waitMs(int ms) {
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stop || m_woken; });
    m_woken = false;
}

void CentralShipper::run() {
    Database local;
    PgConnection central;
    const auto stopping = [this] {
        std::lock_guard lock(m_mutex);
        return m_stop;
    };
    const auto failed = [this, &central](const QString& why, bool refused = false) {
        central.close();
        setState([&](State& s) {
            if (s.connected || !s.unreachableSince.isValid())
                s.unreachableSince = QDateTime::currentDateTime();
            s.connected = false;
            s.problem = why;
            s.refused = refused;
        });
    };
    while (!stopping()) {
        if (!local.isOpen()) {
            auto opened = Database::open(m_logPath, m_logKey, Database::Mode::ReadWrite);
            if (!opened) {
                failed(opened.error().text);
                waitMs(kRetryMs);
                continue;
            }
            local = std::move(*opened);
        }
        if (auto waiting = centralOutboxWaiting(local))
            setState([&](State& s) { s.waiting = *waiting; });
        if (!central.isOpen() || central.broken()) {
            auto c = PgConnection::open(m_uri, 5);
            if (!c) {
                failed(c.error().text);
                waitMs(kRetryMs);
                continue;
            }
            central = std::move(*c);
            Result<void> ready = checkCentralSchema(central, m_uri);
            if (ready) {
                auto claimed = central.scalarInt(
                    QStringLiteral("SELECT pg_try_advisory_lock(hashtextextended(? , 0))::int"),
                    QStringLiteral("tallyport console ") + m_console);
                if (!claimed)
                    ready = std::unexpected(claimed.error());
                else if (claimed->value_or(0) != 1)
                    ready = fail(kNameTakenText.arg(m_console));
            }
            if (ready) ready = reconcile(local, central, m_console);
            if (!ready) {
                failed(ready.error().text, true);
                waitMs(kRetryMs * 5);
                continue;
            }
            setState([](State& s) {
                s.connected = true;
                s.refused = false;
                s.unreachableSince = QDateTime();
                s.problem.clear();
            });
        }
        auto shipped = shipBatch(local, central, m_console);
        if (!shipped) {
            if (central.broken())
                failed(shipped.error().text);
            else
                setState([&](State& s) { s.problem = shipped.error().text; });
            waitMs(kRetryMs);
            continue;
        }
        setState([&](State& s) {
            s.shipped += *shipped;
            if (!shipped.value()) s.waiting = 0;
        });
        if (*shipped == 0) waitMs(kIdleMs);
    }
}

QString centralStateText(const CentralShipper::State& s) {
    if (s.connected && s.problem.isEmpty()) return {};
    if (!s.connected && !s.refused && s.unreachableSince.isValid())
        return kUnreachableText.arg(s.unreachableSince.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            .arg(s.waiting);
    if (s.problem.isEmpty()) return {};
    return kNotShippingText.arg(s.problem).arg(s.waiting);
}

}  // namespace tallyport
