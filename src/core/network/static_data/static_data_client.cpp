#include "core/network/static_data/static_data_client.h"

#include "core/network/loopback_host.h"
#include "core/network/perf_interceptor.h"
#include "core/network/static_data/cache_lifetime.h"
#include "core/network/static_data/static_json.h"
#include "core/utils/clock.h"

#include <QJsonObject>

#include <algorithm>

namespace kestrevan {

namespace {

// A max-age beyond this would overflow the expiry date; nothing needs longer.
constexpr std::chrono::seconds kLongestLifetime{100LL * 365 * 24 * 3600};

const QString kRecordUrl = QStringLiteral("url");
const QString kRecordEtag = QStringLiteral("etag");
const QString kRecordExpiresAt = QStringLiteral("expires_at");
const QString kRecordBody = QStringLiteral("body");

BaseOptions httpOptions()
{
    BaseOptions options;
    options.connectTimeout = StaticDataClient::kConnectTimeout;
    options.receiveTimeout = StaticDataClient::kReceiveTimeout;
    options.headers.set("Accept", "application/json");
    // 304 and 404 are answers here, not failures; everything else but 200 is.
    options.validateStatus = [](int status) { return status == 200 || status == 304 || status == 404; };
    return options;
}

StaticDataException refusedUrl(const QString &url)
{
    return StaticDataException(QStringLiteral("refused URL (https only): ") +
                               QUrl(url).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
}

std::optional<QDateTime> parseDateTime(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    return parsed.isValid() ? std::optional<QDateTime>(parsed.toUTC()) : std::nullopt;
}

QString valueText(const QJsonValue &value)
{
    return value.isString() ? value.toString() : value.toVariant().toString();
}

} // namespace

bool isFetchableStaticDataUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

StaticDataClient::StaticDataClient(QString indexUrl, IndexParser indexParser, const StaticDataDiskCache &disk,
                                   const NetworkSinks &sinks, QObject *parent)
    : QObject(parent), m_indexUrl(std::move(indexUrl)), m_indexParser(std::move(indexParser)),
      m_http(httpOptions()), m_disk(disk)
{
    if (sinks.perf)
        m_http.addInterceptor(std::make_shared<PerfInterceptor>(*sinks.perf));
}

StaticDataClient::~StaticDataClient()
{
    // Nobody is left to finish these: tell the waiters instead of leaving them hanging.
    const StaticDataException closed(QStringLiteral("client closed"));
    for (const auto &pending : std::as_const(m_inFlight))
        pending->complete(JsonResult::failure(closed));
    if (m_indexRefresh)
        m_indexRefresh->complete(StaticDataResult<StaticDataPointer>::failure(closed));
    for (const QPointer<HttpCall> &call : std::as_const(m_calls)) {
        if (call) {
            QObject::disconnect(call, nullptr, this, nullptr);
            call->cancel();
        }
    }
}

bool StaticDataClient::isFresh(const Entry &entry)
{
    return Clock::instance().wallNow() < entry.expiresAt;
}

QDateTime StaticDataClient::expiryAfter(std::chrono::seconds lifetime)
{
    return Clock::instance().wallNow().toUTC().addSecs(std::min(lifetime, kLongestLifetime).count());
}

void StaticDataClient::remember(const Entry &entry)
{
    m_memory.put(entry.url, entry);
}

// --- pointer --------------------------------------------------------------------------------------

void StaticDataClient::pointer(QObject *context, StaticDataCallback<StaticDataPointer> done)
{
    static_data_detail::Waiter<StaticDataPointer> waiter(context, std::move(done));
    if (!isFetchableStaticDataUrl(QUrl(m_indexUrl))) {
        waiter.deliver(StaticDataResult<StaticDataPointer>::failure(refusedUrl(m_indexUrl)));
        return;
    }
    if (m_parsedIndex && m_indexEntry && isFresh(*m_indexEntry)) {
        waiter.deliver(*m_parsedIndex);
        return;
    }
    if (m_indexRefresh) {
        m_indexRefresh->waiters.append(waiter);
        return;
    }
    m_indexRefresh = std::make_shared<Pending<StaticDataPointer>>();
    m_indexRefresh->waiters.append(waiter);
    refreshIndex();
}

void StaticDataClient::refreshIndex()
{
    fetch(m_indexUrl, kIndexLifetime, m_indexEntry, [this](Fetched fetched) {
        using Result = StaticDataResult<StaticDataPointer>;
        if (fetched.error) {
            finishRefresh(Result::failure(*fetched.error));
            return;
        }
        if (!fetched.entry) {
            finishRefresh(
                Result::failure(StaticDataException(QStringLiteral("pointer file not found (404)"))));
            return;
        }
        std::optional<StaticDataPointer> parsed = m_parsedIndex;
        // After a 304 the earlier parse stays in use.
        if (!fetched.revalidated || !parsed) {
            try {
                parsed = m_indexParser(fetched.entry->body);
            } catch (const std::exception &e) {
                finishRefresh(Result::failure(StaticDataException(
                    QStringLiteral("pointer file does not match contract"), QString::fromUtf8(e.what()))));
                return;
            } catch (...) {
                finishRefresh(Result::failure(
                    StaticDataException(QStringLiteral("pointer file does not match contract"),
                                        QStringLiteral("unknown error"))));
                return;
            }
        }
        m_indexEntry = fetched.entry;
        m_parsedIndex = parsed;
        finishRefresh(*parsed);
    });
}

void StaticDataClient::finishRefresh(const StaticDataResult<StaticDataPointer> &result)
{
    const auto pending = std::exchange(m_indexRefresh, nullptr);
    if (pending)
        pending->complete(result);
}

// --- getJson ----------------------------------------------------------------------------------------

void StaticDataClient::getJson(const QString &url, const QString &cacheKey, QObject *context,
                               StaticDataCallback<std::optional<QJsonValue>> done)
{
    static_data_detail::Waiter<std::optional<QJsonValue>> waiter(context, std::move(done));
    if (!isFetchableStaticDataUrl(QUrl(url))) {
        waiter.deliver(JsonResult::failure(refusedUrl(url)));
        return;
    }
    std::optional<Entry> prior;
    if (const Entry *cached = m_memory.touch(url)) {
        if (isFresh(*cached)) {
            waiter.deliver(std::optional<QJsonValue>(cached->body));
            return;
        }
        prior = *cached;
    }
    if (const auto it = m_inFlight.constFind(url); it != m_inFlight.cend()) {
        it.value()->waiters.append(waiter);
        return;
    }
    auto pending = std::make_shared<Pending<std::optional<QJsonValue>>>();
    pending->waiters.append(waiter);
    m_inFlight.insert(url, pending);
    load(url, cacheKey, std::move(prior));
}

void StaticDataClient::load(const QString &url, const QString &cacheKey, std::optional<Entry> prior)
{
    if (prior) {
        fetchAndStore(url, cacheKey, std::move(prior));
        return;
    }
    const std::optional<QString> stored = m_disk.read(QString::fromLatin1(kDiskKeyPrefix) + cacheKey);
    if (!stored) {
        fetchAndStore(url, cacheKey, std::nullopt);
        return;
    }
    decodeDiskRecord(*stored, [this, url, cacheKey](std::optional<Entry> record) {
        // A record for another URL is an older version of the dataset.
        if (!record || record->url != url) {
            fetchAndStore(url, cacheKey, std::nullopt);
            return;
        }
        if (isFresh(*record)) {
            remember(*record);
            finishLoad(url, std::optional<QJsonValue>(record->body));
            return;
        }
        fetchAndStore(url, cacheKey, std::move(record));
    });
}

void StaticDataClient::fetchAndStore(const QString &url, const QString &cacheKey, std::optional<Entry> prior)
{
    fetch(url, kDefaultLifetime, std::move(prior), [this, url, cacheKey](Fetched fetched) {
        if (fetched.error) {
            finishLoad(url, JsonResult::failure(*fetched.error));
            return;
        }
        if (!fetched.entry) {
            finishLoad(url, std::optional<QJsonValue>()); // 404: memory and disk stay as they were
            return;
        }
        const Entry entry = *fetched.entry;
        remember(entry);
        QJsonObject record{{kRecordUrl, entry.url},
                           {kRecordExpiresAt, entry.expiresAt.toUTC().toString(Qt::ISODateWithMs)},
                           {kRecordBody, entry.body}};
        if (entry.etag)
            record.insert(kRecordEtag, *entry.etag);
        encodeStaticJson(record, entry.sizeHint, this,
                         [this, url, cacheKey, body = entry.body](const QString &text) {
                             // The store writes a temporary sibling and renames it over its file.
                             m_disk.write(QString::fromLatin1(kDiskKeyPrefix) + cacheKey, text);
                             finishLoad(url, std::optional<QJsonValue>(body));
                         });
    });
}

void StaticDataClient::finishLoad(const QString &url, const JsonResult &result)
{
    const auto pending = m_inFlight.take(url);
    if (pending)
        pending->complete(result);
}

void StaticDataClient::decodeDiskRecord(const QString &text, std::function<void(std::optional<Entry>)> done)
{
    const qsizetype size = text.size();
    decodeStaticJson(text, this, [size, done = std::move(done)](const StaticJsonDecoded &decoded) {
        if (!decoded.value || !decoded.value->isObject()) {
            done(std::nullopt);
            return;
        }
        const QJsonObject record = decoded.value->toObject();
        const QJsonValue url = record.value(kRecordUrl);
        const QJsonValue etag = record.value(kRecordEtag);
        if (!url.isString() || !(etag.isString() || etag.isNull() || etag.isUndefined())) {
            done(std::nullopt);
            return;
        }
        const auto expiresAt = parseDateTime(valueText(record.value(kRecordExpiresAt)));
        if (!expiresAt) {
            done(std::nullopt);
            return;
        }
        Entry entry;
        entry.url = url.toString();
        const QJsonValue body = record.value(kRecordBody);
        entry.body = body.isUndefined() ? QJsonValue() : body;
        if (etag.isString())
            entry.etag = etag.toString();
        entry.expiresAt = *expiresAt;
        entry.sizeHint = size;
        done(std::move(entry));
    });
}

// --- fetch ------------------------------------------------------------------------------------------

void StaticDataClient::fetch(const QString &url, std::chrono::seconds fallback, std::optional<Entry> prior,
                             std::function<void(Fetched)> done)
{
    PerRequestOptions perRequest;
    perRequest.responseType = ResponseType::Plain;
    perRequest.deadline = kDeadline;
    if (prior && prior->etag)
        perRequest.headers.set("If-None-Match", prior->etag->toUtf8());
    const RequestOptions options = m_http.compose("GET", url, {}, perRequest);

    m_calls.removeAll(QPointer<HttpCall>());
    m_calls.append(m_http.send(
        options, this,
        [this, url, fallback, prior = std::move(prior), done = std::move(done)](const HttpResult &result) {
            if (!result.isOk()) {
                const TransportError &error = result.error();
                QString message = QStringLiteral("GET failed: ") + transportErrorKindName(error.kind);
                if (const auto status = error.statusCode())
                    message += QLatin1Char(' ') + QString::number(*status);
                done(Fetched{std::nullopt, false, StaticDataException(message.trimmed(), error.toString())});
                return;
            }
            const ApiResponse &response = result.response();
            const int status = response.status();
            if (status == 404) {
                done(Fetched{});
                return;
            }
            const QDateTime expiresAt =
                expiryAfter(cacheLifetime(response.headers.value("cache-control"), fallback));
            if (status == 304) {
                if (!prior) {
                    done(Fetched{std::nullopt, false,
                                 StaticDataException(QStringLiteral("304 without a cached copy"))});
                    return;
                }
                Entry extended = *prior;
                extended.expiresAt = expiresAt;
                done(Fetched{std::move(extended), true, std::nullopt});
                return;
            }
            const QString text = response.data.isString() ? response.data.toString() : QString();
            std::optional<QString> etag;
            if (const auto header = response.headers.value("etag"))
                etag = QString::fromUtf8(*header);
            decodeStaticJson(
                text, this,
                [url, expiresAt, etag, size = text.size(), done](const StaticJsonDecoded &decoded) {
                    if (!decoded.value) {
                        done(Fetched{std::nullopt, false,
                                     StaticDataException(QStringLiteral("body is not JSON"), decoded.error)});
                        return;
                    }
                    done(Fetched{Entry{url, *decoded.value, etag, expiresAt, size}, false, std::nullopt});
                });
        }));
}

} // namespace kestrevan
