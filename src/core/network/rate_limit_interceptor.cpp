#include "core/network/rate_limit_interceptor.h"

#include "core/network/http_call.h"
#include "core/utils/secret_redactor.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace kestrevan {

namespace {

std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<QJsonObject> bodyMap(const QJsonValue &data)
{
    if (data.isObject())
        return data.toObject();
    if (data.isString() && !data.toString().isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(data.toString().toUtf8());
        if (document.isObject())
            return document.object();
    }
    return std::nullopt;
}

std::chrono::milliseconds capped(qint64 seconds)
{
    return std::chrono::seconds(std::min<qint64>(seconds, RateLimitInterceptor::kMaxWait.count()));
}

void log(const QString &line)
{
    qDebug().noquote() << SecretRedactor::redact(line);
}

} // namespace

RateLimitInterceptor::RateLimitInterceptor(int maxRetries, SleepFunction sleep, Redispatch redispatch)
    : m_maxRetries(maxRetries), m_sleep(sleep ? std::move(sleep) : timerSleep()),
      m_redispatch(std::move(redispatch))
{
}

std::chrono::milliseconds RateLimitInterceptor::waitFor(const ApiResponse &response, int retriesSoFar)
{
    if (const auto header = response.headers.value("retry-after")) {
        const auto seconds = wholeNumber(QString::fromLatin1(*header).trimmed());
        if (seconds && *seconds > 0)
            return capped(*seconds);
    }
    if (const auto body = bodyMap(response.data)) {
        const QJsonValue value = body->value(QStringLiteral("retry_after_seconds"));
        std::optional<qint64> seconds;
        if (value.isDouble() && std::isfinite(value.toDouble()))
            seconds = qint64(std::trunc(std::clamp(value.toDouble(), -1e15, 1e15)));
        else if (value.isString())
            seconds = wholeNumber(value.toString());
        if (seconds && *seconds > 0)
            return capped(*seconds);
    }
    return std::chrono::seconds(qint64(1) << std::clamp(retriesSoFar, 0, 30));
}

void RateLimitInterceptor::onError(TransportError error, ErrorInterceptorHandler handler)
{
    if (!error.response || error.response->status() != 429) {
        handler.next(std::move(error));
        return;
    }
    const QJsonValue &data = error.response->data;
    if (data.isObject() &&
        data.toObject().value(QStringLiteral("status")).toString() == QLatin1String("limit_reached")) {
        handler.next(std::move(error));
        return;
    }
    RequestOptions options = error.requestOptions;
    if (options.flag(request_extra::kNoRetryOn429)) {
        handler.next(std::move(error));
        return;
    }
    const int n =
        int(std::clamp<qint64>(options.integer(request_extra::kRateLimitRetryCount).value_or(0), 0, 1 << 20));
    if (n >= m_maxRetries) {
        log(QStringLiteral("[RateLimit] giving up on %1 after %2 attempts \u2014 letting 429 propagate")
                .arg(options.path)
                .arg(n + 1));
        handler.next(std::move(error));
        return;
    }

    const std::chrono::milliseconds wait = waitFor(*error.response, n);
    log(QStringLiteral("[RateLimit] 429 on %1 (attempt %2/%3) \u2014 backing off %4ms")
            .arg(options.path)
            .arg(n + 1)
            .arg(m_maxRetries)
            .arg(wait.count()));

    m_sleep(wait, handler.call(), [this, handler, n, options = std::move(options), error]() mutable {
        if (!handler.isActive())
            return; // the call ended while waiting: nothing is sent
        options.extra.insert(QString::fromLatin1(request_extra::kRateLimitRetryCount), n + 1);
        retryThroughChain(m_redispatch, options, handler, std::move(error));
    });
}

} // namespace kestrevan
