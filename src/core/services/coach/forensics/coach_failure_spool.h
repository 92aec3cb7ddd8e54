#pragma once

#include "core/services/coach/forensics/coach_failure_report.h"

#include <QJsonObject>
#include <QString>

namespace kestrevan {

// The report for one failure event the coach spooled for the application to send: its
// fingerprint, message, tags, extras and level taken from the event, tagged as relayed by
// `reporterName`. The event's keys are the coach's; a missing or odd key takes its default.
CoachFailureReport reportFromSpoolEvent(const QJsonObject &event, const QString &reporterName);

} // namespace kestrevan
