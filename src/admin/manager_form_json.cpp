#include "admin/manager_form_json.h"

#include <QJsonArray>
#include <QJsonValue>
#include <array>
#include <utility>

namespace tallyport {
namespace {

namespace key {
const QString Line1 = QStringLiteral("line1");
const QString Line2 = QStringLiteral("line2");
const QString Pin = QStringLiteral("pin");
const QString Options = QStringLiteral("options");
const QString Timetable = QStringLiteral("timetable");
const QString Mode = QStringLiteral("mode");
const QString Time = QStringLiteral("time");
const QString SetClock = QStringLiteral("setClock");
const QString Clock = QStringLiteral("clock");
}  // namespace key

const QString kTimeFormat = QStringLiteral("HH:mm");
const QString kClockFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
constexpr int kLargestTimetableMode = 2;

using OptionMember = bool ReaderOptions::*;
const std::array<std::pair<const char*, OptionMember>, 5> kOptionNames{{
    {"backLight", &ReaderOptions::backLight},
    {"bypassAllowed", &ReaderOptions::bypassAllowed},
    {"anyCardBypass", &ReaderOptions::anyCardBypass},
    {"doorMagnet", &ReaderOptions::doorMagnet},
    {"lockReverse", &ReaderOptions::lockReverse},
}};

QString wrongText(const QString& member, const char* wanted) {
    return QStringLiteral("The form's \"%1\" must be %2.").arg(member, QLatin1String(wanted));
}

bool readLine(const QJsonObject& json, const QString& name, QString& line, QString* error) {
    if (!json.contains(name)) return true;
    if (!json.value(name).isString()) return *error = wrongText(name, "a text"), false;
    line = json.value(name).toString();
    return true;
}

bool readOptions(const QJsonObject& json, ReaderOptions& options, QString* error) {
    if (!json.contains(key::Options)) return true;
    if (!json.value(key::Options).isObject())
        return *error = wrongText(key::Options, "an object of true and false"), false;
    const QJsonObject o = json.value(key::Options).toObject();
    for (const auto& [name, member] : kOptionNames) {
        const QString n = QLatin1String(name);
        if (!o.contains(n)) continue;
        if (!o.value(n).isBool()) return *error = wrongText(n, "true or false"), false;
        options.*member = o.value(n).toBool();
    }
    return true;
}

bool readTimetable(const QJsonObject& json, Timetable& timetable, QString* error) {
    if (!json.contains(key::Timetable)) return true;
    const QJsonValue v = json.value(key::Timetable);
    if (!v.isArray() || v.toArray().size() > kTimetableRows)
        return *error = wrongText(key::Timetable, "a list of at most 8 rows"), false;
    const QJsonArray rows = v.toArray();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonObject row = rows[i].toObject();
        const QJsonValue mode = row.value(key::Mode);
        const QTime time = QTime::fromString(row.value(key::Time).toString(), kTimeFormat);
        if (!rows[i].isObject() || !mode.isDouble() || mode.toInt(-1) < 0 ||
            mode.toInt(-1) > kLargestTimetableMode || !time.isValid())
            return *error = wrongText(key::Timetable,
                                      "a list of rows {\"mode\": 0 to 2, \"time\": \"HH:mm\"}"),
                   false;
        timetable[size_t(i)] = TimetableEntry{mode.toInt(), time};
    }
    return true;
}

}  // namespace

QJsonObject formToJson(const ManagerForm& form) {
    QJsonObject options;
    for (const auto& [name, member] : kOptionNames)
        options.insert(QLatin1String(name), form.options.*member);
    QJsonArray timetable;
    for (const TimetableEntry& e : form.timetable)
        timetable.append(QJsonObject{{key::Mode, e.mode}, {key::Time, e.time.toString(kTimeFormat)}});
    QJsonObject json{{key::Line1, form.line1}, {key::Line2, form.line2},
                     {key::Pin, form.pin},     {key::Options, options},
                     {key::Timetable, timetable}, {key::SetClock, form.setClock}};
    if (form.clock.isValid()) json.insert(key::Clock, form.clock.toString(kClockFormat));
    return json;
}

std::optional<ManagerForm> formFromJson(const QJsonObject& json, QString* error) {
    QString ignored;
    if (!error) error = &ignored;
    ManagerForm form;
    if (!readLine(json, key::Line1, form.line1, error) ||
        !readLine(json, key::Line2, form.line2, error))
        return std::nullopt;
    if (json.contains(key::Pin)) {
        const QJsonValue pin = json.value(key::Pin);
        if (!pin.isDouble() || pin.toDouble() != double(pin.toInt(-1)) || pin.toInt(-1) < 0 ||
            pin.toInt(-1) > 65535)
            return *error = wrongText(key::Pin, "a number from 0 to 65535"), std::nullopt;
        form.pin = pin.toInt();
    }
    if (!readOptions(json, form.options, error) || !readTimetable(json, form.timetable, error))
        return std::nullopt;
    if (json.contains(key::SetClock)) {
        if (!json.value(key::SetClock).isBool())
            return *error = wrongText(key::SetClock, "true or false"), std::nullopt;
        form.setClock = json.value(key::SetClock).toBool();
    }
    if (json.contains(key::Clock))
        form.clock = QDateTime::fromString(json.value(key::Clock).toString(), kClockFormat);
    return form;
}

}  // namespace tallyport
