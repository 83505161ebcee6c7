#include "store/reader_names.h"

#include "store/central_schema.h"
#include "store/log_texts.h"
#include "store/schema.h"

#include <tuple>

namespace tallyport {
namespace {

QString readerRowsSql(Engine e) {
    return QStringLiteral("SELECT %1, PortNo, \"desc\" FROM reader").arg(consoleColumn(e));
}

// How many consoles have rows in the central log, counted no further than two: two steps
// along the (CONSOLE, SPOOLSEQ) key, not a look at every row.
const QString kRecordingConsolesSql = QStringLiteral(
    "SELECT count(c) FROM (SELECT min(CONSOLE) AS c FROM recorder UNION ALL "
    "SELECT min(CONSOLE) FROM recorder WHERE CONSOLE > (SELECT min(CONSOLE) FROM recorder)) n");

QStringList blankTexts() {
    QStringList texts(kReaderCount + 1, QString());
    texts[0] = lockText(0, {});
    return texts;
}

}  // namespace

QString consoleColumn(Engine e) {
    return e == Engine::PostgreSql ? QStringLiteral("CONSOLE") : QStringLiteral("''");
}

Result<ReaderNames> ReaderNames::read(Database& src) {
    bool nameConsoles = false;
    if (src.engine() == Engine::PostgreSql) {
        auto consoles = src.scalarInt(kRecordingConsolesSql);
        if (!consoles) return std::unexpected(consoles.error());
        nameConsoles = consoles->value_or(0) > 1;
    }
    auto readers = src.query(readerRowsSql(src.engine()), [](const Statement& st) {
        return std::tuple{st.text(0), st.integer(1), st.text(2)};
    });
    if (!readers) return std::unexpected(readers.error());
    ReaderNames names;
    names.m_unknownConsole = blankTexts();
    for (const auto& [console, port, desc] : *readers) {
        if (port < 1 || port > kReaderCount) continue;
        auto it = names.m_texts.find(console);
        if (it == names.m_texts.end()) it = names.m_texts.insert(console, blankTexts());
        (*it)[port] = nameConsoles ? console + kConsoleReaderSeparator + desc : desc;
    }
    return names;
}

const QString& ReaderNames::text(int value, const QString& console) const {
    if (value < 0 || value > kReaderCount) return m_error;
    const auto it = m_texts.constFind(console);
    return (it == m_texts.constEnd() ? m_unknownConsole : *it)[value];
}

}  // namespace tallyport
