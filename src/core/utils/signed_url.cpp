#include "core/utils/signed_url.h"

#include "core/utils/clock.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace kestrevan {

namespace {

constexpr qint64 kUsableMarginSeconds = 300;

} // namespace

std::optional<QDateTime> signedUrlExpiry(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    const QUrlQuery query(parsed);
    const QString dateKey = QStringLiteral("X-Goog-Date");
    const QString expiresKey = QStringLiteral("X-Goog-Expires");
    if (!query.hasQueryItem(dateKey) || !query.hasQueryItem(expiresKey))
        return std::nullopt;

    const QString expiresText = query.queryItemValue(expiresKey, QUrl::FullyDecoded);
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(expiresText).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 expires = expiresText.toLongLong(&ok);
    if (!ok || expires <= 0)
        return std::nullopt;

    static const QRegularExpression stamp(
        QStringLiteral(R"(^([0-9]{4})([0-9]{2})([0-9]{2})T([0-9]{2})([0-9]{2})([0-9]{2})Z$)"));
    const QRegularExpressionMatch m = stamp.match(query.queryItemValue(dateKey, QUrl::FullyDecoded));
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime expiry = QDateTime(date, time, Qt::UTC).addSecs(expires);
    if (!expiry.isValid())
        return std::nullopt;
    return expiry;
}

bool signedUrlIsUsable(const QString &url)
{
    if (url.isEmpty())
        return false;
    const auto expiry = signedUrlExpiry(url);
    if (!expiry)
        return true;
    return *expiry > Clock::instance().wallNow().toUTC().addSecs(kUsableMarginSeconds);
}

} // namespace kestrevan
