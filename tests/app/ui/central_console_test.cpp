// A desktop console that records into a central database: its Reader Setup lists the other
// consoles' readers, read-only, beside its own.
#include "app/database_command.h"
#include "app/ui/main_window.h"
#include "support/dialog_fixture.h"
#include "support/pg_server.h"

#include <QAction>
#include <QTableWidget>

namespace tallyport::test {
namespace {

class CentralConsole : public ConsoleFixture {
protected:
    void SetUp() override {
        ConsoleFixture::SetUp();
        std::tie(uri, central) = PgServer::shared().freshCentral();
        ASSERT_FALSE(uri.isEmpty());
        useCentralDatabase(uri);
    }
    void TearDown() override {
        useCentralDatabase(QString());
        ConsoleFixture::TearDown();
    }

    QString uri;
    PgConnection central;
};

TEST_F(CentralConsole, ReaderSetupListsTheOtherConsolesReaders) {
    ASSERT_TRUE(central.run(QStringLiteral(
        "INSERT INTO reader(CONSOLE, PortNo, enable, ipaddr, ipport, \"desc\", mode) VALUES "
        "('south', 3, 1, '10.0.0.7', 4001, 'Loading bay', 1), "
        "('south', 4, 0, '', 1668, 'COM4', 2)")));
    MainWindow w(console());
    ASSERT_FALSE(w.endRequested());
    QStringList seen;
    bool visible = false;
    OnNextModal([&](QWidget* dialog) {
        if (auto* others = dialog->findChild<QTableWidget*>(QStringLiteral("otherReaders"))) {
            visible = others->isVisibleTo(dialog);
            for (int r = 0; r < others->rowCount(); ++r)
                for (int c = 0; c < others->columnCount(); ++c) seen << others->item(r, c)->text();
        }
        dialog->close();
    });
    QAction* setup = w.action(QStringLiteral("actreaders"));
    ASSERT_NE(setup, nullptr);
    setup->setEnabled(true);  // as after the login
    setup->trigger();
    EXPECT_TRUE(visible);
    // The enabled reader of the other console, not its unused row, nor this console's own.
    EXPECT_EQ(seen, (QStringList{"south", "3", "Loading bay", "10.0.0.7:4001", "IN"}));
}

}  // namespace
}  // namespace tallyport::test
