/*
 * Turns a mode string into a FakeCoachBehaviour by means of a table. parseFakeCoachBehaviour()
 * looks up each item's name in rows(), checks how many values it has and that they are valid, and
 * only then lets the row change the result. Adding a behaviour therefore takes a new row and no
 * change to the parser.
 */
#include "fake_coach_behaviour.h"

#include <QStringList>

#include <functional>

namespace kestrevan::test {

namespace {

// The value counts are checked before apply runs, so a row may read v[0] directly only if
// minValues is at least 1; optional values go through valueOr().
struct Row {
    const char *name;
    int minValues;
    int maxValues;
    // Applies the behaviour; the values are already checked to be non-negative integers.
    std::function<void(FakeCoachBehaviour &, const QList<int> &)> apply;
};

int valueOr(const QList<int> &values, int index, int fallback)
{
    return index < values.size() ? values[index] : fallback;
}

// One row per behaviour; later coach changes add theirs here.
const std::vector<Row> &rows()
{
    static const std::vector<Row> table = {
        {"ready_after", 1, 1, [](auto &b, const auto &v) { b.readyAfterMs = v[0]; }},
        {"never_ready", 0, 0, [](auto &b, const auto &) { b.neverReady = true; }},
        {"exit", 1, 1, [](auto &b, const auto &v) { b.exitAtOnce = v[0]; }},
        {"exit42", 0, 1, [](auto &b, const auto &v) { b.exit42AfterMs = valueOr(v, 0, 0); }},
        {"hang_http", 0, 0, [](auto &b, const auto &) { b.hangHttpAfterReady = true; }},
        {"stall_heartbeat", 0, 1, [](auto &b, const auto &v) { b.stallHeartbeatAfterMs = valueOr(v, 0, 0); }},
        {"stuck_starting", 0, 0, [](auto &b, const auto &) { b.stuckStarting = true; }},
        {"ignore_sigterm", 0, 0, [](auto &b, const auto &) { b.ignoreSigterm = true; }},
        {"long_line", 0, 1, [](auto &b, const auto &v) { b.longLineChars = valueOr(v, 0, 10000); }},
        {"print_tokens", 0, 0, [](auto &b, const auto &) { b.printTokens = true; }},
        {"tokenless", 0, 0, [](auto &b, const auto &) { b.tokenless = true; }},
        {"clear_player_429", 1, 2,
         [](auto &b, const auto &v) {
             // "clear_player_429:5:2" gives a Retry-After of 5 on the first 2 calls; without the
             // second value the count is -1, meaning every call.
             b.clearPlayer429RetryAfter = v[0];
             b.clearPlayer429Count = valueOr(v, 1, -1);
         }},
        {"clear_player_404", 0, 0, [](auto &b, const auto &) { b.clearPlayer404 = true; }},
        {"heartbeat_ms", 1, 1, [](auto &b, const auto &v) { b.heartbeatMs = qMax(10, v[0]); }},
    };
    return table;
}

} // namespace

// Stops at the first error, when earlier items have already been applied, so check `error` before
// using `behaviour`. If a name repeats, the later item overwrites the earlier.
FakeCoachBehaviourParse parseFakeCoachBehaviour(const QString &mode)
{
    FakeCoachBehaviourParse result;
    for (const QString &item : mode.split(u',', Qt::SkipEmptyParts)) {
        // Empty parts are kept here, so "exit:" has one empty value and is rejected as not an
        // integer.
        QStringList parts = item.trimmed().split(u':');
        const QString name = parts.takeFirst();
        const auto row = std::find_if(rows().begin(), rows().end(),
                                      [&](const Row &r) { return name == QLatin1String(r.name); });
        if (row == rows().end()) {
            result.error = QStringLiteral("unknown behaviour \"%1\"").arg(name);
            return result;
        }
        if (parts.size() < row->minValues || parts.size() > row->maxValues) {
            result.error = QStringLiteral("\"%1\" takes %2 to %3 values").arg(name).arg(row->minValues).arg(row->maxValues);
            return result;
        }
        QList<int> values;
        for (const QString &part : parts) {
            bool ok = false;
            const int value = part.toInt(&ok);
            // toInt() also fails on numbers too large for an int, so these are reported rather
            // than wrapped.
            if (!ok || value < 0) {
                result.error = QStringLiteral("\"%1\": \"%2\" is not a non-negative integer").arg(name, part);
                return result;
            }
            values.append(value);
        }
        row->apply(result.behaviour, values);
    }
    return result;
}

} // namespace kestrevan::test
