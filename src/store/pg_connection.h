#pragma once

#include "base/error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

struct pg_conn;
struct pg_result;

namespace tallyport {

// A value sent with a statement: text for numbers and texts, bytes for a blob, or NULL.
struct PgValue {
    std::optional<QByteArray> bytes;
    bool binary = false;  // a blob (bytea), sent as its bytes
    PgValue(std::nullptr_t) {}
    PgValue(int v) : bytes(QByteArray::number(v)) {}
    PgValue(qint64 v) : bytes(QByteArray::number(v)) {}
    PgValue(bool v) : bytes(v ? QByteArrayLiteral("1") : QByteArrayLiteral("0")) {}
    PgValue(double v) : bytes(QByteArray::number(v, 'g', 17)) {}
    PgValue(const QString& v) : bytes(v.toUtf8()) {}
    PgValue(const char* v) : bytes(QByteArray(v)) {}
    PgValue(const QByteArray& blob) : bytes(blob), binary(true) {}
};

// One row of an answer, read by column index as the store reads its rows.
class PgRow {
public:
    PgRow(const pg_result* result, int row) : m_result(result), m_row(row) {}
    int columnCount() const;
    int columnIndex(const QString& name) const;  // -1 when absent; without regard to case
    bool isNull(int i) const;
    qint64 int64(int i) const;
    int integer(int i) const { return int(int64(i)); }
    bool yesNo(int i) const;
    double real(int i) const;
    QString text(int i) const;
    QByteArray blob(int i) const;
    QString columnName(int i) const;

private:
    const pg_result* m_result;
    int m_row;
};

// One connection to a PostgreSQL database, for one thread at a time. Statements are written
// with `?` for their values, as the store's are; they are sent as `$1`, `$2`… Every failure is
// an error with the server's own text, never "no rows".
class PgConnection {
public:
    PgConnection() = default;
    PgConnection(PgConnection&&) noexcept;
    PgConnection& operator=(PgConnection&&) noexcept;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;
    ~PgConnection();

    // Connects to `uri` (postgresql://user@host:port/db?sslmode=…, or key=value words). The
    // password comes from where libpq looks for it (PGPASSFILE, ~/.pgpass, the service file);
    // an address that carries one is refused. Waits at most `timeoutSeconds` for the server
    // unless the address says otherwise.
    static Result<PgConnection> open(const QString& uri, int timeoutSeconds = 10);
    // Why `uri` is no address to connect to; nothing when it is one.
    static std::optional<QString> checkAddress(const QString& uri);

    bool isOpen() const { return m_conn != nullptr; }
    void close();
    // The connection broke (the server went away): it must be opened anew.
    bool broken() const;

    Result<void> exec(const QString& sql);  // one or more statements, no values

    // A statement with its values; for writes. The rows it changed.
    template <typename... Args>
    Result<qint64> run(const QString& sql, const Args&... args) {
        return runValues(sql, {PgValue(args)...});
    }
    Result<qint64> runValues(const QString& sql, const std::vector<PgValue>& values);

    // Every row of a query, each turned into a T by `fromRow(const PgRow&)`.
    template <typename F, typename... Args>
    auto query(const QString& sql, F&& fromRow, const Args&... args)
        -> Result<std::vector<std::invoke_result_t<F&, const PgRow&>>> {
        std::vector<std::invoke_result_t<F&, const PgRow&>> out;
        auto done = eachRow(sql, {PgValue(args)...},
                            [&](const PgRow& row) { out.push_back(fromRow(row)); });
        if (!done) return std::unexpected(done.error());
        return out;
    }
    template <typename F, typename... Args>
    auto queryOne(const QString& sql, F&& fromRow, const Args&... args)
        -> Result<std::optional<std::invoke_result_t<F&, const PgRow&>>> {
        auto rows = query(sql, fromRow, args...);
        if (!rows) return std::unexpected(rows.error());
        if (rows->empty()) return std::nullopt;
        return std::move(rows->front());
    }
    template <typename... Args>
    Result<std::optional<qint64>> scalarInt(const QString& sql, const Args&... args) {
        return scalarIntValues(sql, {PgValue(args)...});
    }
    // The first column of the first row, or nothing when no row answers (or it is NULL).
    Result<std::optional<qint64>> scalarIntValues(const QString& sql,
                                                  const std::vector<PgValue>& values);
    Result<void> eachRow(const QString& sql, const std::vector<PgValue>& values,
                         const std::function<void(const PgRow&)>& onRow);

    // A statement sent for its rows to be read one by one as they arrive: nextAnswer() hands
    // each over (a row of its own, then the end), and nothing once all is read. Until then
    // the connection takes no other statement.
    Result<void> sendForRows(const QString& sql, const std::vector<PgValue>& values);
    std::shared_ptr<pg_result> nextAnswer();
    enum class AnswerKind { Row, End, Failed };
    static AnswerKind kindOf(const pg_result* answer);
    static QString failureOf(const pg_result* answer);
    // The rows a statement's answer says it changed.
    static qint64 changedRows(const pg_result* answer);
    // Inside a transaction (or a failed one not yet rolled back).
    bool inTransaction() const;


    // `copySql` (COPY … FROM STDIN) fed with `lines`, each one row in COPY's text form.
    Result<void> copyIn(const QString& copySql, const QByteArray& lines);

    // LISTEN on `channel`; notifications() then hands over those that arrived.
    Result<void> listen(const QString& channel);
    QStringList notifications();
    int socket() const;

private:
    Result<pg_result*> execute(const QString& sql, const std::vector<PgValue>& values);
    Error failure(const QString& what) const;

    pg_conn* m_conn = nullptr;
};

// A value in COPY's text form: backslash, tab and line breaks escaped; `\N` for NULL.
QByteArray copyField(const std::optional<QString>& text);

// "?, ?, ?": the marks of `n` values.
QString valueMarks(int n);

// `?` placeholders as `$1`, `$2`…, outside quotes and comments.
QString numberedPlaceholders(const QString& sql);

// Commits when told to, rolls back when left without a commit.
class PgTransaction {
public:
    explicit PgTransaction(PgConnection& db);
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;
    const Result<void>& beginResult() const { return m_begin; }
    bool begun() const { return m_begin.has_value(); }
    Result<void> commit();

private:
    PgConnection& m_db;
    Result<void> m_begin;
    bool m_done = false;
};

}  // namespace tallyport
