#include "store/central_rows.h"

#include <QStringList>

namespace tallyport::central {

int columnCount(const QString& columns) {
    return int(columns.count(u',')) + 1;
}

QString prefixed(const QString& columns, const QString& prefix) {
    QStringList out;
    for (const QString& c : columns.split(QStringLiteral(", "))) out << prefix + u'.' + c;
    return out.join(QStringLiteral(", "));
}

Result<void> dropCentralTriggers(Database& db) {
    auto names = db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' "
                                         "AND name LIKE 'central\\_%' ESCAPE '\\'"),
                          [](const Statement& st) { return st.text(0); });
    if (!names) return std::unexpected(names.error());
    for (const QString& name : *names)
        if (auto r = db.exec(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(name)); !r) return r;
    return {};
}

std::vector<PgValue> pgValues(const Cells& cells) {
    std::vector<PgValue> v;
    for (const auto& c : cells) v.push_back(c ? PgValue(*c) : PgValue(nullptr));
    return v;
}

void bindCells(Statement& st, const Cells& cells, int first) {
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i])
            st.bind(first + int(i), *cells[i]);
        else
            st.bind(first + int(i), nullptr);
    }
}

Result<CentralGroup> findOrMakeGroup(PgConnection& central, const QString& name, const Cells& group) {
    auto found = central.scalarInt(
        QStringLiteral("SELECT id FROM gid WHERE descx = ? UNION ALL "
                       "SELECT id FROM gid WHERE lower(descx) = lower(?) LIMIT 1"),
        name, name);
    if (!found) return std::unexpected(found.error());
    if (*found) return CentralGroup{**found, false};
    CentralGroup made{0, true};
    auto inserted = central.eachRow(QStringLiteral("INSERT INTO gid(%1) VALUES (%2) RETURNING id")
                                        .arg(kGroupColumns, valueMarks(columnCount(kGroupColumns))),
                                    pgValues(group), [&made](const PgRow& r) { made.id = r.int64(0); });
    if (!inserted) return std::unexpected(inserted.error());
    return made;
}

}  // namespace tallyport::central
