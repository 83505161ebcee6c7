#include "store/pg_connection.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <QByteArray>
#include <array>
#include <cstdlib>

namespace tallyport {
namespace {

const QString kPasswordInAddressText = QStringLiteral(
    "The database address carries a password: keep it in the password file (~/.pgpass, or "
    "PGPASSFILE) or the service's credential instead.");
const QString kNotAnAddressText = QStringLiteral("Not a database address: %1");
const QString kCannotConnectText = QStringLiteral("Cannot connect to the central database: %1");
constexpr Oid kByteaOid = 17;

QString serverText(const char* text) {
    return QString::fromUtf8(text).trimmed();
}

// The options a connection takes: a systemd credential "pgpass" is the password file when no
// other is named.
void preparePasswordFile() {
    if (std::getenv("PGPASSFILE")) return;
    const char* credentials = std::getenv("CREDENTIALS_DIRECTORY");
    if (!credentials) return;
    const QByteArray file = QByteArray(credentials) + "/pgpass";
    if (::access(file.constData(), R_OK) == 0) ::setenv("PGPASSFILE", file.constData(), 0);
}

// A statement's values as libpq takes them: texts, and blobs as bytes of type bytea.
struct Parameters {
    explicit Parameters(const std::vector<PgValue>& values)
        : data(values.size()), lengths(values.size()), formats(values.size()), types(values.size()) {
        for (size_t i = 0; i < values.size(); ++i) {
            const PgValue& v = values[i];
            data[i] = v.bytes ? v.bytes->constData() : nullptr;
            lengths[i] = v.bytes ? int(v.bytes->size()) : 0;
            formats[i] = v.binary ? 1 : 0;
            types[i] = v.binary ? kByteaOid : 0;
        }
    }
    int count() const { return int(data.size()); }
    std::vector<const char*> data;
    std::vector<int> lengths, formats;
    std::vector<Oid> types;
};

}  // namespace

QString PgRow::columnName(int i) const {
    return QString::fromUtf8(PQfname(m_result, i));
}

int PgRow::columnCount() const {
    return PQnfields(m_result);
}

int PgRow::columnIndex(const QString& name) const {
    for (int i = 0; i < columnCount(); ++i)
        if (QString::fromUtf8(PQfname(m_result, i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool PgRow::isNull(int i) const {
    return PQgetisnull(m_result, m_row, i) != 0;
}

qint64 PgRow::int64(int i) const {
    if (isNull(i)) return 0;
    const char* v = PQgetvalue(m_result, m_row, i);
    if (v[0] == 't') return 1;
    if (v[0] == 'f') return 0;
    return QByteArray(v).toLongLong();
}

bool PgRow::yesNo(int i) const {
    return int64(i) != 0;
}

double PgRow::real(int i) const {
    return isNull(i) ? 0.0 : QByteArray(PQgetvalue(m_result, m_row, i)).toDouble();
}

QString PgRow::text(int i) const {
    if (isNull(i)) return {};
    return QString::fromUtf8(PQgetvalue(m_result, m_row, i), PQgetlength(m_result, m_row, i));
}

QByteArray PgRow::blob(int i) const {
    if (isNull(i)) return {};
    size_t length = 0;
    unsigned char* bytes = PQunescapeBytea(
        reinterpret_cast<const unsigned char*>(PQgetvalue(m_result, m_row, i)), &length);
    if (!bytes) return {};
    QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(length));
    PQfreemem(bytes);
    return out;
}

PgConnection::PgConnection(PgConnection&& other) noexcept : m_conn(other.m_conn) {
    other.m_conn = nullptr;
}

PgConnection& PgConnection::operator=(PgConnection&& other) noexcept {
    if (this != &other) {
        close();
        m_conn = other.m_conn;
        other.m_conn = nullptr;
    }
    return *this;
}

PgConnection::~PgConnection() {
    close();
}

void PgConnection::close() {
    if (m_conn) PQfinish(m_conn);
    m_conn = nullptr;
}

bool PgConnection::broken() const {
    return !m_conn || PQstatus(m_conn) != CONNECTION_OK;
}

std::optional<QString> PgConnection::checkAddress(const QString& uri) {
    char* why = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.toUtf8().constData(), &why);
    if (!options) {
        const QString text = why ? serverText(why) : uri;
        if (why) PQfreemem(why);
        return kNotAnAddressText.arg(text);
    }
    bool password = false;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val) password = true;
    PQconninfoFree(options);
    if (password) return kPasswordInAddressText;
    return std::nullopt;
}

Result<PgConnection> PgConnection::open(const QString& uri, int timeoutSeconds) {
    if (const auto wrong = checkAddress(uri)) return fail(*wrong);
    preparePasswordFile();
    // The address comes last: what it says wins over these defaults.
    const QByteArray timeout = QByteArray::number(timeoutSeconds);
    const QByteArray address = uri.toUtf8();
    const std::array<const char*, 4> keys{"connect_timeout", "application_name", "dbname",
                                          nullptr};
    const std::array<const char*, 4> values{timeout.constData(), "tallyport", address.constData(),
                                            nullptr};
    PgConnection c;
    c.m_conn = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!c.m_conn) return fail(kCannotConnectText.arg(QStringLiteral("out of memory")));
    if (PQstatus(c.m_conn) != CONNECTION_OK)
        return fail(kCannotConnectText.arg(serverText(PQerrorMessage(c.m_conn))));
    // Times are kept as text; the session's own settings touch nothing else.
    if (auto r = c.exec(QStringLiteral("SET client_encoding = 'UTF8'")); !r)
        return std::unexpected(r.error());
    return c;
}

Error PgConnection::failure(const QString& what) const {
    const QString server = m_conn ? serverText(PQerrorMessage(m_conn)) : QString();
    return Error{server.isEmpty() ? what : server};
}

QString valueMarks(int n) {
    QStringList m;
    for (int i = 0; i < n; ++i) m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

QString numberedPlaceholders(const QString& sql) {
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            out += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
        } else if (c == u'-' && i + 1 < sql.size() && sql[i + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? sql.size() : end;
            out += sql.mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'?') {
            out += u'$' + QString::number(++n);
        } else {
            out += c;
        }
    }
    return out;
}

Result<pg_result*> PgConnection::execute(const QString& sql, const std::vector<PgValue>& values) {
    if (!m_conn) return fail(QStringLiteral("The central database is not open."));
    const QByteArray text = numberedPlaceholders(sql).toUtf8();
    const Parameters p(values);
    pg_result* r = PQexecParams(m_conn, text.constData(), p.count(), p.types.data(),
                                p.data.data(), p.lengths.data(), p.formats.data(), 0);
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
    const Error e = r && PQresultErrorMessage(r)[0]
                        ? Error{serverText(PQresultErrorMessage(r))}
                        : failure(QStringLiteral("The central database did not answer."));
    PQclear(r);
    return std::unexpected(e);
}

Result<void> PgConnection::exec(const QString& sql) {
    if (!m_conn) return fail(QStringLiteral("The central database is not open."));
    pg_result* r = PQexec(m_conn, sql.toUtf8().constData());
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    const Error e = ok ? Error{} : failure(QStringLiteral("The central database did not answer."));
    PQclear(r);
    if (!ok) return std::unexpected(e);
    return {};
}

Result<qint64> PgConnection::runValues(const QString& sql, const std::vector<PgValue>& values) {
    auto r = execute(sql, values);
    if (!r) return std::unexpected(r.error());
    const qint64 changed = QByteArray(PQcmdTuples(*r)).toLongLong();
    PQclear(*r);
    return changed;
}

Result<std::optional<qint64>> PgConnection::scalarIntValues(const QString& sql,
                                                            const std::vector<PgValue>& values) {
    std::optional<qint64> value;
    bool first = true;
    auto read = eachRow(sql, values, [&](const PgRow& r) {
        if (first && !r.isNull(0)) value = r.int64(0);
        first = false;
    });
    if (!read) return std::unexpected(read.error());
    return value;
}

Result<void> PgConnection::eachRow(const QString& sql, const std::vector<PgValue>& values,
                                   const std::function<void(const PgRow&)>& onRow) {
    auto r = execute(sql, values);
    if (!r) return std::unexpected(r.error());
    const int rows = PQntuples(*r);
    for (int i = 0; i < rows; ++i) onRow(PgRow(*r, i));
    PQclear(*r);
    return {};
}

Result<void> PgConnection::sendForRows(const QString& sql, const std::vector<PgValue>& values) {
    if (!m_conn) return fail(QStringLiteral("The central database is not open."));
    const QByteArray text = numberedPlaceholders(sql).toUtf8();
    const Parameters p(values);
    if (!PQsendQueryParams(m_conn, text.constData(), p.count(), p.types.data(), p.data.data(),
                           p.lengths.data(), p.formats.data(), 0))
        return std::unexpected(failure(QStringLiteral("The query could not be sent.")));
    PQsetSingleRowMode(m_conn);
    return {};
}

std::shared_ptr<pg_result> PgConnection::nextAnswer() {
    pg_result* r = m_conn ? PQgetResult(m_conn) : nullptr;
    if (!r) return {};
    return std::shared_ptr<pg_result>(r, &PQclear);
}

PgConnection::AnswerKind PgConnection::kindOf(const pg_result* answer) {
    switch (PQresultStatus(answer)) {
        case PGRES_SINGLE_TUPLE: return AnswerKind::Row;
        case PGRES_TUPLES_OK:
        case PGRES_COMMAND_OK: return AnswerKind::End;
        default: return AnswerKind::Failed;
    }
}

QString PgConnection::failureOf(const pg_result* answer) {
    const char* why = PQresultErrorMessage(answer);
    return why && why[0] ? serverText(why) : QStringLiteral("The central database did not answer.");
}

qint64 PgConnection::changedRows(const pg_result* answer) {
    return QByteArray(PQcmdTuples(const_cast<pg_result*>(answer))).toLongLong();
}

bool PgConnection::inTransaction() const {
    return m_conn && PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

Result<void> PgConnection::copyIn(const QString& copySql, const QByteArray& lines) {
    if (!m_conn) return fail(QStringLiteral("The central database is not open."));
    pg_result* start = PQexec(m_conn, copySql.toUtf8().constData());
    const bool copying = start && PQresultStatus(start) == PGRES_COPY_IN;
    PQclear(start);
    if (!copying) return std::unexpected(failure(QStringLiteral("COPY did not start.")));
    constexpr qsizetype kChunk = 256 * 1024;
    for (qsizetype at = 0; at < lines.size(); at += kChunk) {
        const qsizetype n = std::min(kChunk, lines.size() - at);
        if (PQputCopyData(m_conn, lines.constData() + at, int(n)) != 1) {
            PQputCopyEnd(m_conn, "sending failed");
            break;
        }
    }
    PQputCopyEnd(m_conn, nullptr);
    Result<void> outcome;
    while (pg_result* r = PQgetResult(m_conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && outcome)
            outcome = std::unexpected(Error{serverText(PQresultErrorMessage(r))});
        PQclear(r);
    }
    return outcome;
}

Result<void> PgConnection::listen(const QString& channel) {
    char* quoted = m_conn ? PQescapeIdentifier(m_conn, channel.toUtf8().constData(),
                                               size_t(channel.toUtf8().size()))
                          : nullptr;
    if (!quoted) return std::unexpected(failure(QStringLiteral("LISTEN failed.")));
    const QString sql = QStringLiteral("LISTEN ") + QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return exec(sql);
}

QStringList PgConnection::notifications() {
    QStringList out;
    if (!m_conn) return out;
    PQconsumeInput(m_conn);
    while (PGnotify* n = PQnotifies(m_conn)) {
        out << QString::fromUtf8(n->extra);
        PQfreemem(n);
    }
    return out;
}

int PgConnection::socket() const {
    return m_conn ? PQsocket(m_conn) : -1;
}

QByteArray copyField(const std::optional<QString>& text) {
    if (!text) return QByteArrayLiteral("\\N");
    QByteArray out;
    const QByteArray utf8 = text->toUtf8();
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

PgTransaction::PgTransaction(PgConnection& db) : m_db(db) {
    m_begin = m_db.exec(QStringLiteral("BEGIN"));
    if (!m_begin) m_done = true;
}

PgTransaction::~PgTransaction() {
    if (!m_done) (void)m_db.exec(QStringLiteral("ROLLBACK"));
}

Result<void> PgTransaction::commit() {
    if (!m_begin) return m_begin;
    m_done = true;
    return m_db.exec(QStringLiteral("COMMIT"));
}

}  // namespace tallyport
