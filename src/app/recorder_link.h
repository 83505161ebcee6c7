#pragma once

#include "admin/reader_setup.h"
#include "admin/remote_workflows.h"
#include "base/operator.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace tallyport {

// The recorder an attached desktop works beside, as its status names it.
struct AttachedRecorder {
    qint64 pid = 0;
    QString user;
};

// "attached to the recorder, process N, user U": the attached window's title says so.
QString attachedText(const AttachedRecorder& r);
// What a command that replaces the recorder's open files is told while attached.
QString stopRecorderFirstText(const AttachedRecorder& r, const QString& command);

// The recorder's status, asked over the folder's control socket; nothing when no recorder
// answers (none listens, or this user may not ask it).
std::optional<QJsonObject> askRecorderStatus(const QString& dataFolder);
std::optional<AttachedRecorder> recorderOf(const QJsonObject& status);

// `command ARGS` carried out by the recorder while the desktop waits with a progress window
// (the recorder's own progress moves its bar; Cancel stops waiting, the recorder carries on).
// What the recorder printed is shown: its error lines as an error, the rest as information.
// True when it ended with exit code 0.
bool carryOutOnRecorder(Operator& op, const QString& dataFolder, const QString& caption,
                        const QString& command, const QStringList& args);

// The same, for a command whose output is data: the lines it printed, none of them shown (its
// errors are); nothing when it failed or was cancelled.
std::optional<QStringList> askOnRecorder(Operator& op, const QString& dataFolder,
                                         const QString& caption, const QString& command,
                                         const QStringList& args);

// The Access Manager's workflows carried out by the recorder of `dataFolder`.
class RecorderWorkflows final : public RemoteWorkflows {
public:
    RecorderWorkflows(Operator& op, QString dataFolder)
        : m_op(op), m_folder(std::move(dataFolder)) {}
    bool carryOut(int port, const QString& caption, const QStringList& action) override;
    std::optional<ManagerForm> get(int port, const QString& caption) override;
    bool scanAll() override;

private:
    Operator& m_op;
    QString m_folder;
};

// A reader of the recorder's status (one of its "readers"), as the Reader Setup and the
// status bar show a reader's link; every reader "the recorder does not answer" when it has
// stopped answering.
ReaderLinkState recorderLinkState(const QJsonObject& reader, bool answering);
// The readers of a status by port; an empty object for a port it does not name.
std::array<QJsonObject, 8> recorderReadersByPort(const QJsonObject& status);

// The recorder's status every couple of seconds, asked on a thread of its own so that a slow or
// vanished recorder never holds up the window.
class RecorderWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 2000;
    explicit RecorderWatch(QString dataFolder, QObject* parent = nullptr);
    ~RecorderWatch() override;

    const QJsonObject& latest() const { return m_latest; }
    bool answering() const { return m_answering; }

Q_SIGNALS:
    // A new status; or the recorder stopped answering (`answering()` false, `latest` kept).
    void updated();

private:
    void deliver(std::optional<QJsonObject> status);

    QString m_folder;
    QJsonObject m_latest;
    bool m_answering = true;
    std::shared_ptr<std::atomic<bool>> m_stop;
    std::thread m_thread;
};

}  // namespace tallyport
