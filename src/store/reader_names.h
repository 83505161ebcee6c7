#pragma once

#include "base/error.h"
#include "store/sqlcipher_db.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace tallyport {

// What a log row's READER and LOCK say, read once before the rows: "DENIED", the reader's
// description, "ERROR". On the central database each console has readers of its own; when
// more than one console has recorded, a reader is named "CONSOLE: description".
class ReaderNames {
public:
    static Result<ReaderNames> read(Database& src);
    // `console` is the row's console on the central database, empty on a console's own log.
    const QString& text(int value, const QString& console = {}) const;

private:
    QHash<QString, QStringList> m_texts;  // by console: 0 .. 8
    QStringList m_unknownConsole;         // a console whose readers are not known
    QString m_error = QStringLiteral("ERROR");
};

// The select list of the log's rows with the console each came from (an empty text on a
// console's own log, which holds its own rows alone).
QString consoleColumn(Engine e);

}  // namespace tallyport
