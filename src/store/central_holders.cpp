#include "store/central_holders.h"

#include "store/central_rows.h"
#include "store/central_schema.h"
#include "store/central_tables.h"
#include "store/pg_connection.h"
#include "store/schema.h"

#include <poll.h>
#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <chrono>
#include <thread>
#include <vector>

namespace tallyport {
namespace {

const char* const kOutbox = R"sql(
CREATE TABLE IF NOT EXISTS central_holder_outbox (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  CARDNO INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS central_holders (CARDNO INTEGER PRIMARY KEY, CHANGED INTEGER NOT NULL);
CREATE TRIGGER IF NOT EXISTS central_holder_added AFTER INSERT ON staffs
  BEGIN INSERT INTO central_holder_outbox(CARDNO) VALUES (NEW.CARDNO); END;
CREATE TRIGGER IF NOT EXISTS central_holder_changed
  AFTER UPDATE OF CARDNO, NAME, WORKGRP, TIMEGRP, ACCESSGRP, PHOTO, OFFLINE, COM1, COM2, COM3,
                  COM4, COM5, COM6, COM7, COM8, MEMO ON staffs
  BEGIN INSERT INTO central_holder_outbox(CARDNO) VALUES (OLD.CARDNO);
        INSERT INTO central_holder_outbox(CARDNO) SELECT NEW.CARDNO WHERE NEW.CARDNO <> OLD.CARDNO;
  END;
CREATE TRIGGER IF NOT EXISTS central_holder_removed AFTER DELETE ON staffs
  BEGIN INSERT INTO central_holder_outbox(CARDNO) VALUES (OLD.CARDNO); END;
)sql";

using namespace central;

// The columns that travel (every one but the pick list, which stays each console's own),
// WORKGRP (index 2) by its group's name; PHOTO is index 5.
const QString kColumns = QStringLiteral(
    "CARDNO, NAME, WORKGRP, TIMEGRP, ACCESSGRP, PHOTO, OFFLINE, COM1, COM2, COM3, COM4, COM5, "
    "COM6, COM7, COM8, MEMO");
const int kColumnCount = columnCount(kColumns);
constexpr int kGroupColumn = 2;
constexpr int kPhotoColumn = 5;
const int kGroupColumnCount = columnCount(kGroupColumns);

QString assignments(const QString& from) {
    QStringList out;
    for (const QString& c : kColumns.split(QStringLiteral(", ")))
        if (c != u"CARDNO") out << QStringLiteral("%1 = %2.%1").arg(c, from);
    return out.join(QStringLiteral(", "));
}

// One holder as it travels: every column as text (NULL kept), the photo as bytes, the group
// by name.
struct Holder {
    Cells values;  // kColumns, WORKGRP as the group's id
    QByteArray photo;
    bool hasPhoto = false;
    QString group;
    Cells groupRow;  // kGroupColumns of the holder's group
};

template <typename Row>
Holder holderOf(const Row& r) {
    Holder h{cellsOf(r, 0, kColumnCount), {}, !r.isNull(kPhotoColumn), {}, {}};
    if (h.hasPhoto) h.photo = r.blob(kPhotoColumn);
    return h;
}

std::vector<PgValue> pgValues(const Holder& h, qint64 group) {
    std::vector<PgValue> v = central::pgValues(h.values);
    v[kGroupColumn] = group;
    v[kPhotoColumn] = h.hasPhoto ? PgValue(h.photo) : PgValue(nullptr);
    return v;
}

// The local group of that name (the same spelling first), made with the hours given when there
// is none.
Result<qint64> localGroup(Database& local, const QString& name, const Cells& row) {
    auto found = local.scalarInt(
        QStringLiteral("SELECT id FROM gid WHERE descx = ?1 UNION ALL "
                       "SELECT id FROM gid WHERE descx = ?1 COLLATE NOCASE LIMIT 1"),
        name);
    if (!found) return std::unexpected(found.error());
    if (*found) return **found;
    auto st = local.prepare(QStringLiteral("INSERT INTO gid(%1) VALUES (%2)")
                                .arg(kGroupColumns, valueMarks(kGroupColumnCount)));
    if (!st) return std::unexpected(st.error());
    bindCells(*st, row);
    if (auto r = st->step(); !r) return std::unexpected(r.error());
    return local.lastInsertRowId();
}

// Sends the holders noted in the outbox, as they now stand here.
Result<qint64> push(Database& local, PgConnection& central) {
    auto top = local.scalarInt(QStringLiteral("SELECT max(seq) FROM central_holder_outbox"));
    if (!top) return std::unexpected(top.error());
    if (!*top) return 0;
    auto cards = local.query(
        QStringLiteral("SELECT DISTINCT CARDNO FROM central_holder_outbox WHERE seq <= ?"),
        [](const Statement& st) { return st.int64(0); }, **top);
    if (!cards) return std::unexpected(cards.error());
    PgTransaction tx(central);
    if (!tx.begun()) return std::unexpected(tx.beginResult().error());
    std::vector<std::pair<qint64, std::optional<qint64>>> applied;  // card, central CHANGED
    for (const qint64 card : *cards) {
        auto row = local.queryOne(
            QStringLiteral("SELECT %1, g.descx FROM staffs s LEFT JOIN gid g ON g.id = s.WORKGRP "
                           "WHERE s.CARDNO = ?")
                .arg(prefixed(kColumns, QStringLiteral("s"))),
            [](const Statement& st) {
                Holder h = holderOf(st);
                h.group = st.text(kColumnCount);
                return h;
            },
            card);
        if (!row) return std::unexpected(row.error());
        if (!*row) {
            auto gone = central.run(QStringLiteral("DELETE FROM staffs WHERE CARDNO = ?"), card);
            if (!gone) return std::unexpected(gone.error());
            applied.emplace_back(card, std::nullopt);
            continue;
        }
        Holder& h = **row;
        qint64 group = kDefaultGroupId;
        if (!h.group.isEmpty()) {
            auto groupRow = local.queryOne(
                QStringLiteral("SELECT %1 FROM gid WHERE descx = ?").arg(kGroupColumns),
                [](const Statement& st) { return cellsOf(st, 0, kGroupColumnCount); }, h.group);
            if (!groupRow) return std::unexpected(groupRow.error());
            auto found = findOrMakeGroup(central, h.group, groupRow->value_or(Cells{}));
            if (!found) return std::unexpected(found.error());
            group = found->id;
        }
        // A row that is there as it stands here is left alone: no change is announced.
        std::optional<qint64> changed;
        auto sent = central.eachRow(
            QStringLiteral("INSERT INTO staffs(%1) VALUES (%2) ON CONFLICT (CARDNO) DO UPDATE "
                           "SET %3 WHERE ROW(%4) IS DISTINCT FROM ROW(%5) RETURNING CHANGED")
                .arg(kColumns, valueMarks(kColumnCount), assignments(QStringLiteral("EXCLUDED")),
                     prefixed(kColumns, QStringLiteral("staffs")),
                     prefixed(kColumns, QStringLiteral("EXCLUDED"))),
            pgValues(h, group), [&changed](const PgRow& r) { changed = r.int64(0); });
        if (!sent) return std::unexpected(sent.error());
        if (!changed) {
            auto now = central.scalarInt(QStringLiteral("SELECT CHANGED FROM staffs WHERE CARDNO = ?"), card);
            if (!now) return std::unexpected(now.error());
            changed = *now;
        }
        applied.emplace_back(card, changed);
    }
    if (auto r = tx.commit(); !r) return std::unexpected(r.error());
    // Sent: the outbox forgets them, and what the database now holds of each is noted.
    Transaction done(local);
    if (!done.begun()) return std::unexpected(done.beginResult().error());
    for (const auto& [card, changed] : applied) {
        auto r = changed ? local.run(QStringLiteral("INSERT OR REPLACE INTO central_holders(CARDNO, "
                                                    "CHANGED) VALUES (?, ?)"),
                                     card, *changed)
                         : local.run(QStringLiteral("DELETE FROM central_holders WHERE CARDNO = ?"), card);
        if (!r) return std::unexpected(r.error());
    }
    if (auto r = local.run(QStringLiteral("DELETE FROM central_holder_outbox WHERE seq <= ?"), **top); !r)
        return std::unexpected(r.error());
    if (auto r = done.commit(); !r) return std::unexpected(r.error());
    return qint64(cards->size());
}

// Takes in what the other consoles changed: every holder whose change number differs from the
// one noted here, and every removal newer than what was noted. Skipped while holders changed
// here wait to be sent.
Result<qint64> pull(Database& local, PgConnection& central) {
    auto pending = local.scalarInt(QStringLiteral("SELECT count(*) FROM central_holder_outbox"));
    if (!pending) return std::unexpected(pending.error());
    if (pending->value_or(0) > 0) return kPullPutOff;
    auto mine = local.query(QStringLiteral("SELECT CARDNO, CHANGED FROM central_holders"),
                            [](const Statement& st) { return std::pair{st.int64(0), st.int64(1)}; });
    if (!mine) return std::unexpected(mine.error());
    QHash<qint64, qint64> noted;
    for (const auto& [card, changed] : *mine) noted.insert(card, changed);
    std::vector<qint64> fetch, remove;
    auto there = central.eachRow(QStringLiteral("SELECT CARDNO, CHANGED FROM staffs"), {},
                                 [&](const PgRow& r) {
                                     if (noted.value(r.int64(0), -1) != r.int64(1))
                                         fetch.push_back(r.int64(0));
                                 });
    if (!there) return std::unexpected(there.error());
    auto removed = central.eachRow(QStringLiteral("SELECT CARDNO, CHANGED FROM staffs_removed"), {},
                                   [&](const PgRow& r) {
                                       const auto it = noted.constFind(r.int64(0));
                                       if (it != noted.cend() && *it < r.int64(1))
                                           remove.push_back(r.int64(0));
                                   });
    if (!removed) return std::unexpected(removed.error());
    if (fetch.empty() && remove.empty()) return 0;

    Transaction tx(local);
    if (!tx.begun()) return std::unexpected(tx.beginResult().error());
    // What this takes in is no change of this console's own: the outbox forgets it.
    auto before = local.scalarInt(QStringLiteral("SELECT coalesce(max(seq), 0) FROM central_holder_outbox"));
    if (!before) return std::unexpected(before.error());
    for (const qint64 card : remove) {
        if (auto r = local.run(QStringLiteral("DELETE FROM staffs WHERE CARDNO = ?"), card); !r)
            return std::unexpected(r.error());
        if (auto r = local.run(QStringLiteral("DELETE FROM central_holders WHERE CARDNO = ?"), card); !r)
            return std::unexpected(r.error());
    }
    // The file's engine knows no upsert: the row is changed, or added when there is none.
    QStringList sets;
    for (const QString& c : kColumns.split(QStringLiteral(", "))) sets << c + QStringLiteral(" = ?");
    const QString update =
        QStringLiteral("UPDATE staffs SET %1 WHERE CARDNO = ?").arg(sets.join(QStringLiteral(", ")));
    const QString insert =
        QStringLiteral("INSERT INTO staffs(%1) VALUES (%2)").arg(kColumns, valueMarks(kColumnCount));
    for (const qint64 card : fetch) {
        struct Row {
            Holder holder;
            qint64 changed = 0;
        };
        auto row = central.queryOne(
            QStringLiteral("SELECT %1, s.CHANGED, %2 FROM staffs s LEFT JOIN gid g ON g.id = s.WORKGRP "
                           "WHERE s.CARDNO = ?")
                .arg(prefixed(kColumns, QStringLiteral("s")),
                     prefixed(kGroupColumns, QStringLiteral("g"))),
            [](const PgRow& r) {
                Row out{holderOf(r), r.int64(kColumnCount)};
                out.holder.groupRow = cellsOf(r, kColumnCount + 1, kGroupColumnCount);
                out.holder.group = r.text(kColumnCount + 1);
                return out;
            },
            card);
        if (!row) return std::unexpected(row.error());
        if (!*row) continue;  // removed meanwhile: the next look sees its removal
        Holder& h = (*row)->holder;
        qint64 group = kDefaultGroupId;
        if (!h.group.isEmpty()) {
            auto id = localGroup(local, h.group, h.groupRow);
            if (!id) return std::unexpected(id.error());
            group = *id;
        }
        for (const bool changing : {true, false}) {
            auto st = local.prepare(changing ? update : insert);
            if (!st) return std::unexpected(st.error());
            bindCells(*st, h.values);
            st->bind(kGroupColumn + 1, group);
            if (h.hasPhoto) st->bind(kPhotoColumn + 1, h.photo);
            if (changing) st->bind(kColumnCount + 1, card);
            if (auto r = st->step(); !r) return std::unexpected(r.error());
            if (changing && local.changes() > 0) break;
        }
        if (auto r = local.run(QStringLiteral("INSERT OR REPLACE INTO central_holders(CARDNO, CHANGED) "
                                              "VALUES (?, ?)"),
                               card, (*row)->changed);
            !r)
            return std::unexpected(r.error());
    }
    if (auto r = local.run(QStringLiteral("DELETE FROM central_holder_outbox WHERE seq > ?"),
                           before->value_or(0));
        !r)
        return std::unexpected(r.error());
    if (auto r = tx.commit(); !r) return std::unexpected(r.error());
    return qint64(fetch.size() + remove.size());
}

}  // namespace

Result<void> installHolderOutbox(Database& system) {
    if (auto r = system.exec(QString::fromUtf8(kOutbox)); !r) return r;
    return installTableOutbox(system);
}

Result<void> stopHolderOutbox(Database& system) {
    return dropCentralTriggers(system);  // the holders' and the shared tables' alike
}

namespace {

// What waits here (holders, then the shared tables and this console's readers) sent: the
// holders sent.
Result<qint64> sendWaiting(Database& local, PgConnection& central, const QString& console) {
    auto sent = push(local, central);
    if (!sent) return sent;
    if (auto tables = pushSharedTables(local, central, console); !tables)
        return std::unexpected(tables.error());
    return sent;
}

// What the other consoles changed taken in, unless changes here wait to be sent (`putOff`):
// the holders and tables taken in.
Result<qint64> takeInChanges(Database& local, PgConnection& central, bool& putOff) {
    auto got = pull(local, central);
    if (!got) return got;
    putOff = *got == kPullPutOff;
    auto tables = pullSharedTables(local, central);
    if (!tables) return std::unexpected(tables.error());
    if (*tables == kPullPutOff) putOff = true;
    return std::max<qint64>(*got, 0) + std::max(*tables, 0);
}

}  // namespace

Result<void> shareHoldersNow(Database& local, PgConnection& central, const QString& console) {
    if (auto sent = sendWaiting(local, central, console); !sent) return std::unexpected(sent.error());
    bool putOff = false;
    if (auto got = takeInChanges(local, central, putOff); !got) return std::unexpected(got.error());
    return {};
}

HolderSync::HolderSync(QString systemPath, QByteArray systemKey, QString uri, QString console)
    : m_path(std::move(systemPath)),
      m_key(std::move(systemKey)),
      m_uri(std::move(uri)),
      m_console(std::move(console)) {}

HolderSync::~HolderSync() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    if (m_thread.joinable()) m_thread.join();
}

void HolderSync::start() {
    if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
}

HolderSync::State HolderSync::state() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

void HolderSync::run() {
    Database local;
    PgConnection central;
    const auto stopping = [this] {
        std::lock_guard lock(m_mutex);
        return m_stop;
    };
    const auto problem = [this](const QString& why) {
        std::lock_guard lock(m_mutex);
        m_state.connected = false;
        m_state.problem = why;
    };
    QElapsedTimer sinceFull;
    bool announced = true;  // a first full look at the start
    while (!stopping()) {
        if (!local.isOpen()) {
            auto opened = Database::open(m_path, m_key, Database::Mode::ReadWrite);
            if (!opened) {
                problem(opened.error().text);
                std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs * 4));
                continue;
            }
            local = std::move(*opened);
        }
        if (!central.isOpen() || central.broken()) {
            central.close();
            auto c = openCentralChecked(m_uri, 5);
            Result<void> ready = c ? c->listen(kHoldersChannel) : Result<void>(std::unexpected(c.error()));
            if (!ready) {
                problem(ready.error().text);
                for (int i = 0; i < 8 && !stopping(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
                continue;
            }
            central = std::move(*c);
            announced = true;
            std::lock_guard lock(m_mutex);
            m_state.connected = true;
            m_state.problem.clear();
        }
        auto sent = sendWaiting(local, central, m_console);
        if (!sent) {
            problem(sent.error().text);
            if (central.broken()) central.close();
            std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs * 4));
            continue;
        }
        if (announced || !sinceFull.isValid() || sinceFull.elapsed() > kFullLookMs) {
            bool putOff = false;
            auto got = takeInChanges(local, central, putOff);
            if (!got) {
                problem(got.error().text);
                if (central.broken()) central.close();
                std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs * 4));
                continue;
            }
            announced = putOff;  // tried again once what waits here is sent
            sinceFull.restart();
            std::lock_guard lock(m_mutex);
            m_state.received += std::max<qint64>(*got, 0);
        }
        {
            std::lock_guard lock(m_mutex);
            m_state.sent += *sent;
        }
        // Wait for an announcement, or look at the outbox again. One may have come in with the
        // answers of the statements above, read already: it is taken first.
        if (!central.notifications().isEmpty()) {
            announced = true;
            continue;
        }
        pollfd fd{central.socket(), POLLIN, 0};
        if (::poll(&fd, 1, kLookMs) > 0 && !central.notifications().isEmpty()) announced = true;
    }
}

}  // namespace tallyport
