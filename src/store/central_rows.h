#pragma once

#include "base/error.h"
#include "store/pg_connection.h"
#include "store/sqlcipher_db.h"

#include <QString>
#include <optional>
#include <vector>

// What the central database's code shares: the column lists of the tables it copies between a
// console's files and the database, rows as engine-neutral text cells, and the work groups
// matched by name.
namespace tallyport::central {

// A work group's name and hours (descx first), and its hours alone.
inline const QString kGroupColumns = QStringLiteral(
    "descx, wd_from_1, wd_to_1, wd_from_2, wd_to_2, sat_enable_1, sat_from_1, sat_to_1, "
    "sat_enable_2, sat_from_2, sat_to_2, ot_min, ot_multi");
inline const QString kGroupHours = QStringLiteral(
    "wd_from_1, wd_to_1, wd_from_2, wd_to_2, sat_enable_1, sat_from_1, sat_to_1, sat_enable_2, "
    "sat_from_2, sat_to_2, ot_min, ot_multi");
// Every column of a holder but its number in the file (PHOTO is index 5).
inline const QString kStaffColumns = QStringLiteral(
    "CARDNO, NAME, WORKGRP, TIMEGRP, ACCESSGRP, PHOTO, OFFLINE, PICKED, COM1, COM2, COM3, COM4, "
    "COM5, COM6, COM7, COM8, MEMO");
// A reader row's columns, the port first.
inline const QString kReaderColumns = QStringLiteral(
    "PortNo, enable, ipaddr, ipport, \"desc\", mode, locktime, capture, outport, bpport, apb, "
    "motion");

// How many columns a list names.
int columnCount(const QString& columns);
// "p.A, p.B, …" of a list of columns.
QString prefixed(const QString& columns, const QString& prefix);

// Drops the triggers a central database installed in a console's file (named "central_…"),
// those there only: a console without a central database writes nothing at its start.
Result<void> dropCentralTriggers(Database& db);

// A row as text cells, NULL kept: what travels between the engines.
using Cells = std::vector<std::optional<QString>>;
template <typename Row>
Cells cellsOf(const Row& r, int from, int count) {
    Cells c;
    for (int i = from; i < from + count; ++i)
        c.push_back(r.isNull(i) ? std::nullopt : std::optional<QString>(r.text(i)));
    return c;
}
std::vector<PgValue> pgValues(const Cells& cells);
// The cells as the values from mark `first` on.
void bindCells(Statement& st, const Cells& cells, int first = 1);

// The central group named `name` (the same spelling first, then letter case aside), made from
// `group` (kGroupColumns) when there is none: its id, and whether it was made.
struct CentralGroup {
    qint64 id = 0;
    bool made = false;
};
Result<CentralGroup> findOrMakeGroup(PgConnection& central, const QString& name, const Cells& group);

}  // namespace tallyport::central
