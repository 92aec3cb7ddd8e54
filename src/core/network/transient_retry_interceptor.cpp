#include "core/network/transient_retry_interceptor.h"

#include "core/network/http_call.h"
#include "core/network/request_clock.h"
#include "core/utils/clock.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace kestrevan {

namespace {

constexpr qint64 kMaxHeaderSeconds = 1'000'000'000; // keeps the arithmetic far from overflow

const QString kMonths = QStringLiteral("Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec");

int monthNumber(const QString &name)
{
    return int(kMonths.split(QLatin1Char('|')).indexOf(name)) + 1;
}

std::optional<QDateTime> utcDateTime(int year, int month, int day, int hour, int minute, int second)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

TransientRetryInterceptor::TransientRetryInterceptor(Redispatch redispatch, std::function<bool()> suspended,
                                                     Settings settings)
    : m_redispatch(std::move(redispatch)), m_suspended(std::move(suspended)), m_settings(std::move(settings))
{
    if (!m_settings.sleep)
        m_settings.sleep = timerSleep();
    if (!m_settings.random) {
        auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
        m_settings.random = [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
    }
    if (!m_settings.clockMicros)
        m_settings.clockMicros = requestClockMicros;
    if (!m_settings.utcNow)
        m_settings.utcNow = [] { return Clock::instance().wallNow().toUTC(); };
}

bool TransientRetryInterceptor::isRetryable(const TransportError &error)
{
    const QByteArray method = error.requestOptions.method.toUpper();
    if (method != "GET" && method != "HEAD")
        return false;
    switch (error.kind) {
    case TransportErrorKind::ConnectionTimeout:
    case TransportErrorKind::SendTimeout:
    case TransportErrorKind::ReceiveTimeout:
    case TransportErrorKind::BadCertificate:
    case TransportErrorKind::Cancelled:
        return false;
    case TransportErrorKind::BadResponse: {
        const int status = error.statusCode().value_or(0);
        return status == 502 || status == 503 || status == 504;
    }
    case TransportErrorKind::ConnectionError:
        return true;
    case TransportErrorKind::Unknown:
        return error.underlying.kind == UnderlyingErrorKind::Socket ||
               error.underlying.kind == UnderlyingErrorKind::HttpProtocol;
    }
    return false;
}

std::optional<QDateTime> TransientRetryInterceptor::parseHttpDate(const QString &text)
{
    static const QRegularExpression imf(
        QStringLiteral(
            R"(^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun), (\d{2}) (%1) (\d{4}) (\d{2}):(\d{2}):(\d{2}) GMT$)")
            .arg(kMonths));
    static const QRegularExpression rfc850(
        QStringLiteral(
            R"(^(?:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), (\d{2})-(%1)-(\d{2}) (\d{2}):(\d{2}):(\d{2}) GMT$)")
            .arg(kMonths));
    static const QRegularExpression asctime(
        QStringLiteral(
            R"(^(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun) (%1) ( \d|\d{2}) (\d{2}):(\d{2}):(\d{2}) (\d{4})$)")
            .arg(kMonths));

    if (const auto m = imf.match(text); m.hasMatch()) {
        return utcDateTime(m.captured(3).toInt(), monthNumber(m.captured(2)), m.captured(1).toInt(),
                           m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    }
    if (const auto m = rfc850.match(text); m.hasMatch()) {
        // A two-digit year more than 50 years ahead means the latest past year with those digits.
        const int thisYear = Clock::instance().wallNow().toUTC().date().year();
        int year = thisYear - thisYear % 100 + m.captured(3).toInt();
        if (year > thisYear + 50)
            year -= 100;
        return utcDateTime(year, monthNumber(m.captured(2)), m.captured(1).toInt(), m.captured(4).toInt(),
                           m.captured(5).toInt(), m.captured(6).toInt());
    }
    if (const auto m = asctime.match(text); m.hasMatch()) {
        return utcDateTime(m.captured(6).toInt(), monthNumber(m.captured(1)), m.captured(2).trimmed().toInt(),
                           m.captured(3).toInt(), m.captured(4).toInt(), m.captured(5).toInt());
    }
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> TransientRetryInterceptor::retryAfter(const ApiResponse *response,
                                                                               const QDateTime &utcNow)
{
    if (!response)
        return std::nullopt;
    const auto header = response->headers.value("retry-after");
    if (!header)
        return std::nullopt;
    const QString text = QString::fromLatin1(*header).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression whole(QStringLiteral(R"(^[+-]?\d+$)"));
    if (whole.match(text).hasMatch()) {
        bool ok = false;
        qint64 seconds = text.toLongLong(&ok);
        if (!ok) // beyond 64 bits
            seconds = text.startsWith(QLatin1Char('-')) ? -1 : kMaxHeaderSeconds;
        if (seconds < 0)
            return std::nullopt;
        return std::chrono::seconds(std::min(seconds, kMaxHeaderSeconds));
    }
    const auto date = parseHttpDate(text);
    if (!date)
        return std::nullopt;
    const qint64 left = utcNow.msecsTo(*date);
    return std::chrono::milliseconds(std::max<qint64>(left, 0));
}

bool TransientRetryInterceptor::isSuspended() const
{
    try {
        return m_suspended && m_suspended();
    } catch (...) {
        return false;
    }
}

void TransientRetryInterceptor::onRequest(RequestOptions options, RequestInterceptorHandler handler)
{
    const QString key = QString::fromLatin1(request_extra::kTransientRetryT0);
    if (!options.extra.contains(key))
        options.extra.insert(key, QVariant::fromValue(m_settings.clockMicros()));
    handler.next(std::move(options));
}

void TransientRetryInterceptor::onError(TransportError error, ErrorInterceptorHandler handler)
{
    RequestOptions options = error.requestOptions;
    if (!isRetryable(error) || options.flag(request_extra::kNoTransientRetry)) {
        handler.next(std::move(error));
        return;
    }
    const qint64 n = std::max<qint64>(options.integer(request_extra::kTransientRetryCount).value_or(0), 0);
    if (n >= qint64(kBackoff.size()) || isSuspended()) {
        handler.next(std::move(error));
        return;
    }

    std::chrono::milliseconds wait{0};
    if (const auto asked = retryAfter(error.response ? &*error.response : nullptr, m_settings.utcNow())) {
        wait = *asked;
    } else {
        const double r = std::clamp(m_settings.random(), 0.0, 1.0);
        wait = std::chrono::milliseconds(
            qint64(std::llround(double(kBackoff[size_t(n)].count()) * (0.8 + 0.4 * r))));
    }

    qint64 elapsedUs = 0;
    if (const auto t0 = options.integer(request_extra::kTransientRetryT0))
        elapsedUs = m_settings.clockMicros() - *t0;
    const qint64 budgetUs = std::chrono::duration_cast<std::chrono::microseconds>(kBudget).count();
    const qint64 waitUs = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
    if (elapsedUs > budgetUs || waitUs > budgetUs - elapsedUs) {
        handler.next(std::move(error));
        return;
    }

    m_settings.sleep(wait, handler.call(), [this, handler, n, options = std::move(options), error]() mutable {
        if (!handler.isActive())
            return; // the call ended while waiting: nothing is sent
        if (isSuspended()) {
            handler.next(std::move(error));
            return;
        }
        options.extra.insert(QString::fromLatin1(request_extra::kTransientRetryCount), n + 1);
        retryThroughChain(m_redispatch, options, handler, std::move(error));
    });
}

} // namespace kestrevan
