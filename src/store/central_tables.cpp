#include "store/central_tables.h"

#include "store/central_rows.h"
#include "store/schema.h"

#include <QSet>
#include <algorithm>
#include <QStringList>
#include <map>
#include <vector>

namespace tallyport {
namespace {

const char* const kOutbox = R"sql(
CREATE TABLE IF NOT EXISTS central_table_outbox (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS central_tables (name TEXT PRIMARY KEY, changed INTEGER NOT NULL);
CREATE TRIGGER IF NOT EXISTS central_passwd_added AFTER INSERT ON passwd
  BEGIN INSERT INTO central_table_outbox(name) VALUES ('passwd'); END;
CREATE TRIGGER IF NOT EXISTS central_passwd_changed AFTER UPDATE ON passwd
  BEGIN INSERT INTO central_table_outbox(name) VALUES ('passwd'); END;
CREATE TRIGGER IF NOT EXISTS central_passwd_removed AFTER DELETE ON passwd
  BEGIN INSERT INTO central_table_outbox(name) VALUES ('passwd'); END;
CREATE TRIGGER IF NOT EXISTS central_iotime_added AFTER INSERT ON iotime
  BEGIN INSERT INTO central_table_outbox(name) VALUES ('iotime'); END;
CREATE TRIGGER IF NOT EXISTS central_iotime_changed AFTER UPDATE ON iotime
  BEGIN INSERT INTO central_table_outbox(name) VALUES ('iotime'); END;
CREATE TRIGGER IF NOT EXISTS central_iotime_removed AFTER DELETE ON iotime
  BEGIN INSERT INTO central_table_outbox(name) VALUES ('iotime'); END;
CREATE TRIGGER IF NOT EXISTS central_gid_added AFTER INSERT ON gid
  BEGIN INSERT INTO central_table_outbox(name) VALUES ('groups'); END;
CREATE TRIGGER IF NOT EXISTS central_gid_changed AFTER UPDATE ON gid
  BEGIN INSERT INTO central_table_outbox(name) VALUES ('groups'); END;
CREATE TRIGGER IF NOT EXISTS central_gid_removed AFTER DELETE ON gid
  BEGIN INSERT INTO central_table_outbox(name) VALUES ('groups'); END;
CREATE TRIGGER IF NOT EXISTS central_timetbl_added AFTER INSERT ON timetbl
  BEGIN INSERT INTO central_table_outbox(name) VALUES ('groups'); END;
CREATE TRIGGER IF NOT EXISTS central_timetbl_changed AFTER UPDATE ON timetbl
  BEGIN INSERT INTO central_table_outbox(name) VALUES ('groups'); END;
CREATE TRIGGER IF NOT EXISTS central_timetbl_removed AFTER DELETE ON timetbl
  BEGIN INSERT INTO central_table_outbox(name) VALUES ('groups'); END;
CREATE TRIGGER IF NOT EXISTS central_reader_changed AFTER UPDATE ON reader
  BEGIN INSERT INTO central_table_outbox(name) VALUES ('readers'); END;
)sql";

const QString kPasswd = QStringLiteral("passwd");
const QString kPeriods = QStringLiteral("iotime");
const QString kGroups = QStringLiteral("groups");
const QString kReaders = QStringLiteral("readers");  // this console's own, sent only


using namespace central;

const int kHourCount = columnCount(kGroupHours);
const int kReaderColumnCount = columnCount(kReaderColumns);

using Rows = std::vector<Cells>;

// A plain table's rows in one order, for comparing and copying.
struct Plain {
    QString select;  // its columns, in order
    QString insert;  // with their marks
    QString clear;
    int columns;
};
const std::map<QString, Plain>& plainTables() {
    static const std::map<QString, Plain> tables{
        {kPasswd, {QStringLiteral("SELECT \"KEY\", \"VALUE\" FROM passwd ORDER BY \"KEY\""),
                   QStringLiteral("INSERT INTO passwd(\"KEY\", \"VALUE\") VALUES (?, ?)"),
                   QStringLiteral("DELETE FROM passwd"), 2}},
        {kPeriods, {QStringLiteral("SELECT tfrom, tto FROM iotime ORDER BY tfrom, tto"),
                    QStringLiteral("INSERT INTO iotime(tfrom, tto) VALUES (?, ?)"),
                    QStringLiteral("DELETE FROM iotime"), 2}},
    };
    return tables;
}

Result<Rows> localRows(Database& local, const QString& sql, int columns) {
    return local.query(sql, [columns](const Statement& st) { return cellsOf(st, 0, columns); });
}

Result<Rows> centralRows(PgConnection& central, const QString& sql, int columns) {
    return central.query(sql, [columns](const PgRow& r) { return cellsOf(r, 0, columns); });
}

// The groups of a side by name: hours, and the time table rows (in, out) in order.
struct Group {
    Cells hours;
    Rows times;
};
using Groups = std::map<QString, Group>;

template <typename Db, typename Row>
Result<Groups> groupsOf(Db& db) {
    Groups out;
    std::map<qint64, QString> names;
    auto rows = db.query(QStringLiteral("SELECT id, descx, %1 FROM gid").arg(kGroupHours),
                         [](const Row& r) {
                             return std::tuple{r.int64(0), r.text(1), cellsOf(r, 2, kHourCount)};
                         });
    if (!rows) return std::unexpected(rows.error());
    for (auto& [id, name, hours] : *rows) {
        names[id] = name;
        out[name].hours = hours;
    }
    auto times = db.query(QStringLiteral("SELECT gid, timein, timeout FROM timetbl ORDER BY gid, timein, timeout"),
                          [](const Row& r) { return std::pair{r.int64(0), cellsOf(r, 1, 2)}; });
    if (!times) return std::unexpected(times.error());
    for (auto& [gid, cells] : *times)
        if (names.count(gid)) out[names[gid]].times.push_back(cells);
    return out;
}

bool sameGroups(const Groups& a, const Groups& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [name, g] : a) {
        const auto it = b.find(name);
        if (it == b.end() || it->second.hours != g.hours || it->second.times != g.times) return false;
    }
    return true;
}

Result<void> sendGroups(Database& local, PgConnection& central) {
    auto mine = groupsOf<Database, Statement>(local);
    if (!mine) return std::unexpected(mine.error());
    auto theirs = groupsOf<PgConnection, PgRow>(central);
    if (!theirs) return std::unexpected(theirs.error());
    if (sameGroups(*mine, *theirs)) return {};
    for (const auto& [name, g] : *mine) {
        std::vector<PgValue> values = pgValues(g.hours);
        values.emplace_back(name);
        QStringList sets;
        for (const QString& c : kGroupHours.split(QStringLiteral(", "))) sets << c + QStringLiteral(" = ?");
        auto changed = central.runValues(
            QStringLiteral("UPDATE gid SET %1 WHERE descx = ?").arg(sets.join(QStringLiteral(", "))), values);
        if (!changed) return std::unexpected(changed.error());
        if (*changed == 0) {
            std::vector<PgValue> add{PgValue(name)};
            for (auto& v : pgValues(g.hours)) add.push_back(v);
            if (auto r = central.runValues(QStringLiteral("INSERT INTO gid(descx, %1) VALUES (%2)")
                                               .arg(kGroupHours, valueMarks(kHourCount + 1)),
                                           add);
                !r)
                return std::unexpected(r.error());
        }
        if (auto r = central.run(QStringLiteral("DELETE FROM timetbl WHERE gid = (SELECT id FROM gid WHERE descx = ?)"), name); !r)
            return std::unexpected(r.error());
        for (const Cells& t : g.times)
            if (auto r = central.runValues(
                    QStringLiteral("INSERT INTO timetbl(gid, timein, timeout) SELECT id, ?, ? FROM gid WHERE descx = ?"),
                    {t[0] ? PgValue(*t[0]) : PgValue(nullptr), t[1] ? PgValue(*t[1]) : PgValue(nullptr), PgValue(name)});
                !r)
                return std::unexpected(r.error());
    }
    // Groups gone here go there too, unless a holder still belongs to one.
    for (const auto& [name, g] : *theirs) {
        if (mine->count(name)) continue;
        if (auto r = central.run(QStringLiteral(
                "DELETE FROM gid WHERE descx = ? AND NOT EXISTS (SELECT 1 FROM staffs WHERE WORKGRP = gid.id)"), name);
            !r)
            return std::unexpected(r.error());
    }
    return {};
}

Result<void> takeGroups(Database& local, PgConnection& central) {
    auto theirs = groupsOf<PgConnection, PgRow>(central);
    if (!theirs) return std::unexpected(theirs.error());
    auto mine = groupsOf<Database, Statement>(local);
    if (!mine) return std::unexpected(mine.error());
    if (sameGroups(*mine, *theirs)) return {};
    QStringList sets;
    for (const QString& c : kGroupHours.split(QStringLiteral(", "))) sets << c + QStringLiteral(" = ?");
    for (const auto& [name, g] : *theirs) {
        auto st = local.prepare(QStringLiteral("UPDATE gid SET %1 WHERE descx = ?").arg(sets.join(QStringLiteral(", "))));
        if (!st) return std::unexpected(st.error());
        bindCells(*st, g.hours);
        st->bind(kHourCount + 1, name);
        if (auto r = st->step(); !r) return std::unexpected(r.error());
        if (local.changes() == 0) {
            auto add = local.prepare(QStringLiteral("INSERT INTO gid(descx, %1) VALUES (%2)")
                                         .arg(kGroupHours, valueMarks(kHourCount + 1)));
            if (!add) return std::unexpected(add.error());
            add->bind(1, name);
            bindCells(*add, g.hours, 2);
            if (auto r = add->step(); !r) return std::unexpected(r.error());
        }
        if (auto r = local.run(QStringLiteral("DELETE FROM timetbl WHERE gid = (SELECT id FROM gid WHERE descx = ?)"), name); !r)
            return std::unexpected(r.error());
        for (const Cells& t : g.times) {
            auto ins = local.prepare(QStringLiteral("INSERT INTO timetbl(gid, timein, timeout) SELECT id, ?, ? FROM gid WHERE descx = ?"));
            if (!ins) return std::unexpected(ins.error());
            bindCells(*ins, t);
            ins->bind(3, name);
            if (auto r = ins->step(); !r) return std::unexpected(r.error());
        }
    }
    for (const auto& [name, g] : *mine) {
        if (theirs->count(name)) continue;
        if (auto r = local.run(QStringLiteral(
                "DELETE FROM gid WHERE descx = ? AND NOT EXISTS (SELECT 1 FROM staffs WHERE WORKGRP = gid.id)"), name);
            !r)
            return std::unexpected(r.error());
    }
    return {};
}

// The reader rows of this console, as its setup has them: what a backup of the central
// database restores for it.
Result<void> sendReaders(Database& local, PgConnection& central, const QString& console) {
    auto mine = localRows(local, QStringLiteral("SELECT %1 FROM reader ORDER BY PortNo").arg(kReaderColumns),
                          kReaderColumnCount);
    if (!mine) return std::unexpected(mine.error());
    if (auto r = central.run(QStringLiteral("DELETE FROM reader WHERE CONSOLE = ?"), console); !r)
        return std::unexpected(r.error());
    for (const Cells& row : *mine) {
        std::vector<PgValue> values{PgValue(console)};
        for (auto& v : pgValues(row)) values.push_back(v);
        if (auto r = central.runValues(QStringLiteral("INSERT INTO reader(CONSOLE, %1) VALUES (%2)")
                                           .arg(kReaderColumns, valueMarks(kReaderColumnCount + 1)),
                                       values);
            !r)
            return std::unexpected(r.error());
    }
    return {};
}

Result<void> sendPlain(Database& local, PgConnection& central, const Plain& t) {
    auto mine = localRows(local, t.select, t.columns);
    if (!mine) return std::unexpected(mine.error());
    auto theirs = centralRows(central, t.select, t.columns);
    if (!theirs) return std::unexpected(theirs.error());
    if (*mine == *theirs) return {};
    if (auto r = central.exec(t.clear); !r) return r;
    for (const Cells& row : *mine)
        if (auto r = central.runValues(t.insert, pgValues(row)); !r) return std::unexpected(r.error());
    return {};
}

Result<void> takePlain(Database& local, PgConnection& central, const Plain& t) {
    auto theirs = centralRows(central, t.select, t.columns);
    if (!theirs) return std::unexpected(theirs.error());
    auto mine = localRows(local, t.select, t.columns);
    if (!mine) return std::unexpected(mine.error());
    if (*mine == *theirs) return {};
    if (auto r = local.exec(t.clear); !r) return r;
    for (const Cells& row : *theirs) {
        auto st = local.prepare(t.insert);
        if (!st) return std::unexpected(st.error());
        bindCells(*st, row);
        if (auto r = st->step(); !r) return std::unexpected(r.error());
    }
    return {};
}

Result<qint64> changeOf(PgConnection& central, const QString& name) {
    auto v = central.scalarInt(QStringLiteral("SELECT changed FROM shared_changes WHERE name = ?"), name);
    if (!v) return std::unexpected(v.error());
    return v->value_or(0);
}

Result<void> note(Database& local, const QString& name, qint64 changed) {
    return local.run(QStringLiteral("INSERT OR REPLACE INTO central_tables(name, changed) VALUES (?, ?)"),
                     name, changed);
}

}  // namespace

Result<void> installTableOutbox(Database& system) {
    if (auto r = system.exec(QString::fromUtf8(kOutbox)); !r) return r;
    // The console's reader rows go there at each start, whatever happened meanwhile.
    return system.exec(QStringLiteral("INSERT INTO central_table_outbox(name) VALUES ('readers')"));
}

Result<int> pushSharedTables(Database& local, PgConnection& central, const QString& console) {
    auto top = local.scalarInt(QStringLiteral("SELECT max(seq) FROM central_table_outbox"));
    if (!top) return std::unexpected(top.error());
    if (!*top) return 0;
    auto names = local.query(QStringLiteral("SELECT DISTINCT name FROM central_table_outbox WHERE seq <= ?"),
                             [](const Statement& st) { return st.text(0); }, **top);
    if (!names) return std::unexpected(names.error());
    PgTransaction tx(central);
    if (!tx.begun()) return std::unexpected(tx.beginResult().error());
    std::vector<QString> skipped;
    for (const QString& name : *names) {
        // A table this console never had from there, which another console has shared
        // meanwhile: that one stands, and the next look takes it in (the change numbers' row
        // is locked, so two consoles joining at once do not both send theirs).
        if (name != kReaders) {
            auto base = central.scalarInt(
                QStringLiteral("SELECT changed FROM shared_changes WHERE name = ? FOR UPDATE"), name);
            if (!base) return std::unexpected(base.error());
            auto mine = local.scalarInt(
                QStringLiteral("SELECT count(*) FROM central_tables WHERE name = ?"), name);
            if (!mine) return std::unexpected(mine.error());
            if (mine->value_or(0) == 0 && base->value_or(0) != 0) {
                skipped.push_back(name);
                continue;
            }
        }
        const auto plain = plainTables().find(name);
        auto sent = plain != plainTables().end() ? sendPlain(local, central, plain->second)
                    : name == kGroups           ? sendGroups(local, central)
                    : name == kReaders          ? sendReaders(local, central, console)
                                                : Result<void>{};
        if (!sent) return std::unexpected(sent.error());
    }
    std::vector<std::pair<QString, qint64>> changes;
    for (const QString& name : *names) {
        if (std::find(skipped.begin(), skipped.end(), name) != skipped.end()) continue;
        auto c = changeOf(central, name);
        if (!c) return std::unexpected(c.error());
        changes.emplace_back(name, *c);
    }
    if (auto r = tx.commit(); !r) return std::unexpected(r.error());
    Transaction done(local);
    if (!done.begun()) return std::unexpected(done.beginResult().error());
    for (const auto& [name, changed] : changes)
        if (auto r = note(local, name, changed); !r) return std::unexpected(r.error());
    if (auto r = local.run(QStringLiteral("DELETE FROM central_table_outbox WHERE seq <= ?"), **top); !r)
        return std::unexpected(r.error());
    if (auto r = done.commit(); !r) return std::unexpected(r.error());
    return int(names->size());
}

Result<int> pullSharedTables(Database& local, PgConnection& central) {
    auto pending = local.scalarInt(QStringLiteral("SELECT count(*) FROM central_table_outbox"));
    if (!pending) return std::unexpected(pending.error());
    if (pending->value_or(0) > 0) return kPullPutOff;
    std::map<QString, qint64> noted;
    auto mine = local.query(QStringLiteral("SELECT name, changed FROM central_tables"),
                            [](const Statement& st) { return std::pair{st.text(0), st.int64(1)}; });
    if (!mine) return std::unexpected(mine.error());
    for (const auto& [n, c] : *mine) noted[n] = c;
    // A snapshot: the tables and their change numbers read at one moment.
    PgTransaction read(central);
    if (!read.begun()) return std::unexpected(read.beginResult().error());
    if (auto r = central.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ")); !r)
        return std::unexpected(r.error());
    auto theirs = central.query(QStringLiteral("SELECT name, changed FROM shared_changes"),
                                [](const PgRow& r) { return std::pair{r.text(0), r.int64(1)}; });
    if (!theirs) return std::unexpected(theirs.error());
    Transaction tx(local);
    if (!tx.begun()) return std::unexpected(tx.beginResult().error());
    auto before = local.scalarInt(QStringLiteral("SELECT coalesce(max(seq), 0) FROM central_table_outbox"));
    if (!before) return std::unexpected(before.error());
    int taken = 0;
    QStringList toSend;
    for (const auto& [name, changed] : *theirs) {
        const auto it = noted.find(name);
        if (it != noted.end() && it->second == changed) continue;
        // A table no console has shared yet: this console's own goes there, rather than the
        // empty one there replacing it.
        if (it == noted.end() && changed == 0) {
            toSend << name;
            continue;
        }
        const auto plain = plainTables().find(name);
        auto took = plain != plainTables().end() ? takePlain(local, central, plain->second)
                    : name == kGroups           ? takeGroups(local, central)
                                                : Result<void>{};
        if (!took) return std::unexpected(took.error());
        if (auto r = note(local, name, changed); !r) return std::unexpected(r.error());
        ++taken;
    }
    // What this took in is no change of this console's own.
    if (auto r = local.run(QStringLiteral("DELETE FROM central_table_outbox WHERE seq > ?"), before->value_or(0)); !r)
        return std::unexpected(r.error());
    for (const QString& name : toSend)
        if (auto r = local.run(QStringLiteral("INSERT INTO central_table_outbox(name) VALUES (?)"), name); !r)
            return std::unexpected(r.error());
    if (auto r = tx.commit(); !r) return std::unexpected(r.error());
    return taken;
}

}  // namespace tallyport
