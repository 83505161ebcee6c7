#pragma once

#include "base/error.h"
#include "store/pg_connection.h"
#include "store/sqlcipher_db.h"

namespace tallyport {

// The small tables consoles share beside the holders: passwords and PINs (`passwd`), the IN/OUT
// periods (`iotime`) and the work groups with their hours and time table (`gid`, `timetbl`,
// matched by the group's name). A change at a console is noted by triggers and sent as the
// whole table; the others take it in when the database announces it. A group removed at one
// console goes everywhere unless a holder still belongs to it there.
Result<void> installTableOutbox(Database& system);

// Sends the tables noted as changed here, and this console's reader rows when its setup
// changed; the tables sent.
Result<int> pushSharedTables(Database& local, PgConnection& central, const QString& console);
// What a pull answers when changes made here wait to be sent: it took nothing in, and is to be
// tried again once they are.
inline constexpr int kPullPutOff = -1;

// Takes in the tables another console changed, unless changes here wait to be sent; the
// tables taken in.
Result<int> pullSharedTables(Database& local, PgConnection& central);

}  // namespace tallyport
