#include "app/ui/admin_commands.h"

#include "admin/admin_texts.h"
#include "admin/door_open.h"
#include "admin/reader_setup.h"
#include "admin/ui/door_open_dialog.h"
#include "admin/ui/offline_manager_dialog.h"
#include "admin/ui/reader_setup_dialog.h"
#include "app/console.h"
#include "app/database_command.h"
#include "base/long_work.h"
#include "store/central_shipper.h"
#include "app/control_protocol.h"
#include "app/recorder_link.h"
#include "app/ui/main_window.h"

#include <QAction>
#include <algorithm>
#include <QPushButton>
#include <QTableView>

namespace tallyport {
namespace {

void hideLogGrid(MainWindow* window) {
    if (window && window->logGrid()) window->logGrid()->hide();
}

// The manager may have added rows: the count and the grid follow, and the grid shows again.
void showLogAgain(Console& console, MainWindow* window) {
    Q_EMIT console.logChanged();
    if (window) window->refreshLogGrid(true);
}

const QString kDoorButtonHint =
    QStringLiteral("Sounds the beep of the chosen reader only: the readers have no door command.");

QPushButton* doorButton(MainWindow& window) {
    return window.findChild<QPushButton*>(QStringLiteral("bDoorOpen"));
}

void setUpDoor(MainWindow& window, Console& console, bool afterSetup) {
    QPushButton* door = doorButton(window);
    if (!door) return;
    // The window itself may still be hidden (start-up to the tray): ask the setting, not
    // the button.
    const bool shown = doorButtonShown();
    door->setVisible(shown);
    if (shown) door->setText(doorCaption(console.readers(), afterSetup));
}

void openDoorSetup(Console& console, MainWindow& window) {
    DoorOpenDialog dialog(console.readers(), &window);
    if (dialog.exec() == QDialog::Accepted) setUpDoor(window, console, true);
}

// The readers have no door command: the button's own effect is the beep.
void pressDoor(Console& console) {
    console.readers().reader(doorPort()).ReleaseLock();
    console.beeper().beep();
}

const QString kReaderSetupCaption = QStringLiteral("Reader Setup");

// With a central database the other consoles' readers are listed beside this one's, read on a
// worker (the database may be slow or away: then the list stays hidden and why is said).
void showOtherConsoles(Console& console, ReaderSetupDialog& dialog) {
    if (!console.central()) return;
    const QString uri = centralDatabaseAddress();
    const QString name = console.central()->console();
    auto readers = runLongWork<std::vector<ConsoleReader>>(
        console.op(), kReaderSetupCaption,
        [uri, name](WorkContext&) { return otherConsolesReaders(uri, name); });
    if (readers) dialog.showOtherConsoles(*readers);
}

// The Access Manager, or its system PIN layout. Attached, the recorder runs the readers and
// carries out each workflow on the reader it runs; the dialog is the same.
void openManager(Console& console, MainWindow* window, bool pinLayout) {
    hideLogGrid(window);
    {
        OfflineManagerDialog dialog(console.readers(), console.data(), console.op(), window);
        RecorderWorkflows recorder(console.op(), console.data().dataFolder());
        if (console.attachedTo()) dialog.carryOutBy(recorder);
        if (!dialog.hasReaders()) {
            console.op().error(admin_text::NoPortEnabled);
        } else {
            if (pinLayout)
                dialog.enterPinLayout();
            else
                dialog.readerListClick();
            dialog.exec();
        }
    }
    showLogAgain(console, window);
}

}  // namespace

void openAccessManager(Console& console, MainWindow* window) {
    openManager(console, window, false);
}

void openSystemPins(Console& console, MainWindow* window) {
    openManager(console, window, true);
}

void openReaderSetup(Console& console, MainWindow* window) {
    std::array<bool, 8> changed{};
    {
        ReaderSetupDialog dialog(console.readers(), console.data(), console.op(), window);
        // Attached: the links are the recorder's, as its status tells them.
        RecorderWorkflows recorder(console.op(), console.data().dataFolder());
        if (const RecorderWatch* watch = console.recorderWatch())
            dialog.carryOutBy(recorder, [watch](const ReaderRow& r) {
                if (!r.enable || r.portNo < 1 || r.portNo > 8)
                    return ReaderLinkState{ReaderLinkKind::Disabled, admin_text::LinkDisabled, {}};
                const auto readers = recorderReadersByPort(watch->latest());
                return recorderLinkState(readers[size_t(r.portNo - 1)], watch->answering());
            });
        showOtherConsoles(console, dialog);
        dialog.exec();
        changed = dialog.changed();
    }
    // Attached: the rows are stored; the recorder reads them again and reconnects what changed.
    if (console.attachedTo()) {
        if (std::any_of(changed.begin(), changed.end(), [](bool c) { return c; }))
            (void)carryOutOnRecorder(console.op(), console.data().dataFolder(),
                                     kReaderSetupCaption, kReloadCommand, {});
        console.readers().ConfigureReaders(false);  // the names the log view shows
    } else {
        reconfigureChanged(console.readers(), changed);
    }
    showLogAgain(console, window);
}

void showDoorButton(MainWindow& window, Console& console) {
    setUpDoor(window, console, false);
}

void connectAdminCommands(MainWindow& window, Console& console) {
    const auto on = [&window](const char* name, auto work) {
        if (QAction* a = window.action(QLatin1String(name)))
            QObject::connect(a, &QAction::triggered, &window, work);
    };
    on("actreaders", [&] { openReaderSetup(console, &window); });
    on("actOfflineManager", [&] { openAccessManager(console, &window); });
    on("actoffline", [&] { openAccessManager(console, &window); });
    on("actmasterpin", [&] { openSystemPins(console, &window); });
    on("actDoorOpen", [&] { openDoorSetup(console, window); });
    if (QPushButton* door = doorButton(window)) {
        QObject::connect(door, &QPushButton::clicked, &window, [&] { pressDoor(console); });
        door->setToolTip(kDoorButtonHint);
        // Among the commands a login opens: nobody walks up and beeps a reader logged out.
        if (QAction* gate = window.action(QStringLiteral("actDoorOpen"))) {
            door->setEnabled(gate->isEnabled());
            QObject::connect(gate, &QAction::enabledChanged, door, &QPushButton::setEnabled);
        }
    }
}

}  // namespace tallyport
