#pragma once

#include <vector>

namespace tallyport {

class Console;
class MainWindow;

// Connects the maintenance and import commands of the Database menu: backup and restore of
// both databases, Erase Log Database, Erase Staff Records, Format Database, Import Log Records
// and Import Staff Records.
// With a central database, the Database menu's "Central Database" entries too.
void connectMaintenanceCommands(MainWindow& window, Console& console);

// The maintenance of the central database, offered beside the files' on a console that works
// on one, and enabled while an operator is logged in, as Backup Log Database is.
struct CentralCommand {
    const char* name;
    const char* caption;
};
const std::vector<CentralCommand>& centralMaintenanceCommands();
inline constexpr const char* kCentralMenuTitle = "Central Database";

}  // namespace tallyport
