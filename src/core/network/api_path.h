#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kestrevan {

// Builds a request path from fixed parts and outside values, so that no value can change which
// resource a request names: every segment is percent-encoded (a "/" inside a value stays inside
// its segment), and ids are checked.
//
//   ApiPath("player").steamId(steamId).add("history").toString()  ->  "/player/7656.../history"
//
// Invalid input throws ValidationException.
class ApiPath {
public:
    ApiPath() = default;
    // Fixed segments, written by the developer: "player/history" or "/v1/benchmark".
    explicit ApiPath(const QString &fixed) { add(fixed); }

    // Fixed segments, split at "/"; empty parts are skipped.
    ApiPath &add(const QString &fixed);
    // One segment from any text: must not be empty, "." or "..".
    ApiPath &segment(const QString &value);
    // segment(), with ":" left as it is (a path character): for keys such as "carry:ward_check".
    ApiPath &segmentKeepingColons(const QString &value);
    // Decimal digits only: "Invalid Steam ID format" (code "INVALID_STEAM_ID") otherwise.
    ApiPath &steamId(const QString &id);
    // Decimal digits only: "Invalid match ID format" otherwise.
    ApiPath &matchId(const QString &id);

    // "/" followed by the encoded segments joined with "/"; "/" when there are none.
    QString toString() const;

    static bool isDigits(QStringView text);

private:
    QStringList m_segments; // encoded
};

} // namespace kestrevan
