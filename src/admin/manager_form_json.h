#pragma once

#include "admin/manager_settings.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace tallyport {

// The Access Manager's form as a JSON object, for `tallyport reader N show --json` and for a
// Put carried out by another process ("put --form JSON"):
//   {"line1": "...", "line2": "...", "pin": 0..65535,
//    "options": {"backLight": false, "bypassAllowed": false, "anyCardBypass": false,
//                "doorMagnet": false, "lockReverse": false},
//    "timetable": [{"mode": 0..2, "time": "HH:mm"} x 8], "setClock": true,
//    "clock": "yyyy-MM-ddTHH:mm:ss" (what Get read; ignored by Put)}
QJsonObject formToJson(const ManagerForm& form);
// A form from its object; a member left out keeps the default. Nothing, and `error` says which
// member, when one is of the wrong kind or out of range.
std::optional<ManagerForm> formFromJson(const QJsonObject& json, QString* error);

}  // namespace tallyport
