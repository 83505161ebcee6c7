#include "app/recorder_link.h"

#include "admin/admin_texts.h"
#include "admin/manager_form_json.h"
#include "app/control_client.h"
#include "app/status_command.h"
#include "base/long_work.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tallyport {
namespace {

const QString kAttachedText = QStringLiteral("attached to the recorder, process %1, user %2");
const QString kStopRecorderFirstText = QStringLiteral(
    "%1 replaces the files the recorder (process %2, user %3) has open. Stop the recorder "
    "first (for the service: systemctl stop tallyport), then start this console again.");
const QString kRecorderSilentText = QStringLiteral("the recorder does not answer");
const QString kRecorderGoneText =
    QStringLiteral("The recorder of %1 did not answer: nothing was done. %2");

}  // namespace

QString attachedText(const AttachedRecorder& r) {
    return kAttachedText.arg(r.pid).arg(r.user);
}

QString stopRecorderFirstText(const AttachedRecorder& r, const QString& command) {
    return kStopRecorderFirstText.arg(command).arg(r.pid).arg(r.user);
}

std::optional<QJsonObject> askRecorderStatus(const QString& dataFolder) {
    QByteArray line;
    const RecorderAnswer a = askRecorder(dataFolder, kStatusCommand, {},
                                         [&line](OutputStream s, const QString& text) {
                                             if (s == OutputStream::Out) line = text.toUtf8();
                                         });
    if (a.kind != RecorderAnswer::Kind::Answered || a.exitCode != 0) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    if (!doc.isObject()) return std::nullopt;
    return doc.object();
}

std::optional<AttachedRecorder> recorderOf(const QJsonObject& status) {
    const QJsonObject r = status.value(status_key::Recorder).toObject();
    const qint64 pid = r.value(status_key::Pid).toInteger();
    if (pid <= 0) return std::nullopt;
    return AttachedRecorder{pid, r.value(status_key::User).toString()};
}

namespace {

struct Said {
    QStringList out, err;
    RecorderAnswer answer;
};

// The request with the desktop's progress window; nothing when the person stopped waiting
// (the recorder carries on, nothing to show) or the recorder did not answer (said).
std::optional<Said> askWithProgress(Operator& op, const QString& dataFolder,
                                    const QString& caption, const QString& command,
                                    const QStringList& args) {
    auto said = runLongWork<Said>(op, caption, [&](WorkContext& work) -> Result<Said> {
        Said s;
        s.answer = askRecorder(
            dataFolder, command, args,
            [&s](OutputStream stream, const QString& text) {
                (stream == OutputStream::Err ? s.err : s.out) << text;
            },
            [&work](const QString&, int position, int maximum) {
                if (maximum > 0) work.setProgress(position, maximum);
            },
            [&work] { return work.cancelled(); });
        return s;
    });
    if (!said) return std::nullopt;
    if (said->answer.kind != RecorderAnswer::Kind::Answered) {
        op.error(kRecorderGoneText.arg(dataFolder, said->answer.text).trimmed());
        return std::nullopt;
    }
    if (!said->err.isEmpty()) op.error(said->err.join(u'\n'));
    return *said;
}

const QString kReaderCommandWord = QStringLiteral("reader");
const QString kUnreadableFormText =
    QStringLiteral("The recorder's answer could not be read as the reader's settings.");

}  // namespace

bool carryOutOnRecorder(Operator& op, const QString& dataFolder, const QString& caption,
                        const QString& command, const QStringList& args) {
    const auto said = askWithProgress(op, dataFolder, caption, command, args);
    if (!said) return false;
    if (!said->out.isEmpty()) op.information(said->out.join(u'\n'));
    return said->answer.exitCode == 0;
}

std::optional<QStringList> askOnRecorder(Operator& op, const QString& dataFolder,
                                         const QString& caption, const QString& command,
                                         const QStringList& args) {
    const auto said = askWithProgress(op, dataFolder, caption, command, args);
    if (!said || said->answer.exitCode != 0) return std::nullopt;
    return said->out;
}

bool RecorderWorkflows::carryOut(int port, const QString& caption, const QStringList& action) {
    return carryOutOnRecorder(m_op, m_folder, caption, kReaderCommandWord,
                              QStringList{QString::number(port)} + action);
}

bool RecorderWorkflows::scanAll() {
    return carryOutOnRecorder(m_op, m_folder, QStringLiteral("Scan All"), kScanCommand, {});
}

std::optional<ManagerForm> RecorderWorkflows::get(int port, const QString& caption) {
    const auto lines =
        askOnRecorder(m_op, m_folder, caption, kReaderCommandWord,
                      {QString::number(port), QStringLiteral("show"), QStringLiteral("--json")});
    if (!lines) return std::nullopt;
    // The reader's settings are the JSON line; a card read meanwhile adds a line of its own.
    for (const QString& line : *lines) {
        const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8());
        if (!doc.isObject()) continue;
        if (auto form = formFromJson(doc.object(), nullptr)) return form;
    }
    m_op.error(kUnreadableFormText);
    return std::nullopt;
}

ReaderLinkState recorderLinkState(const QJsonObject& reader, bool answering) {
    if (!answering) return {ReaderLinkKind::NotConnected, kRecorderSilentText, {}};
    const QString state = reader.value(status_key::State).toString();
    if (state == kConnected) return {ReaderLinkKind::Connected, admin_text::LinkConnected, {}};
    if (state == kRetrying)
        return {ReaderLinkKind::Retrying,
                admin_text::LinkRetrying.arg(reader.value(status_key::RetryIn).toInt()), {}};
    return {ReaderLinkKind::NotConnected, state.isEmpty() ? admin_text::LinkDown : state, {}};
}

std::array<QJsonObject, 8> recorderReadersByPort(const QJsonObject& status) {
    std::array<QJsonObject, 8> byPort{};
    for (const QJsonValue& v : status.value(status_key::Readers).toArray()) {
        const QJsonObject r = v.toObject();
        const int port = r.value(status_key::Port).toInt();
        if (port >= 1 && port <= 8) byPort[size_t(port - 1)] = r;
    }
    return byPort;
}

RecorderWatch::RecorderWatch(QString dataFolder, QObject* parent)
    : QObject(parent), m_folder(std::move(dataFolder)),
      m_stop(std::make_shared<std::atomic<bool>>(false)) {
    QPointer<RecorderWatch> self(this);
    auto stop = m_stop;
    const QString folder = m_folder;
    m_thread = std::thread([self, stop, folder] {
        while (!stop->load()) {
            std::optional<QJsonObject> status = askRecorderStatus(folder);
            if (stop->load()) break;
            QMetaObject::invokeMethod(
                self.data(), [self, status] {
                    if (self) self->deliver(status);
                },
                Qt::QueuedConnection);
            for (int waited = 0; waited < kIntervalMs && !stop->load(); waited += 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
}

RecorderWatch::~RecorderWatch() {
    m_stop->store(true);
    if (m_thread.joinable()) m_thread.join();
}

void RecorderWatch::deliver(std::optional<QJsonObject> status) {
    m_answering = status.has_value();
    if (status) m_latest = *status;
    Q_EMIT updated();
}

}  // namespace tallyport
