#include "core/network/static_data/static_shared_data.h"

#include "core/config/app_config.h"
#include "core/di/process_instance.h"
#include "core/network/static_data/shared_data_index.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kestrevan {

namespace {

constexpr char kSimilarSchema[] = "similar_heroes_v1";

template <typename T>
void fail(const static_data_detail::Waiter<T> &waiter, const QString &message,
          std::optional<QString> cause = std::nullopt)
{
    waiter.deliver(StaticDataResult<T>::failure(StaticDataException(message, std::move(cause))));
}

} // namespace

StaticSharedData::StaticSharedData(QString indexUrl, const StaticDataDiskCache &disk, const NetworkSinks &sinks,
                                   QObject *parent)
    : QObject(parent), m_indexUrl(indexUrl), m_client(std::move(indexUrl), parseSharedDataIndex, disk, sinks)
{
}

StaticSharedData::~StaticSharedData() = default;

QString StaticSharedData::defaultIndexUrl()
{
    return AppConfig::staticContentBaseUrl() + QLatin1String(shared_data_index::kIndexPath);
}

StaticSharedData &StaticSharedData::instance()
{
    return ProcessInstance<StaticSharedData>::get();
}

QString StaticSharedData::checkedRole(const QString &role)
{
    const QString key = normalizeBenchmarkRole(role.trimmed());
    if (!sharedDataRoleKeys().contains(key))
        throw StaticDataException(QStringLiteral("unknown role: ") + role);
    return key;
}

QString StaticSharedData::roleDatasetUrl(const StaticDataPointer &index, const QString &dataset,
                                         const QString &role) const
{
    const QString url = sharedDataUrl(index, m_indexUrl, dataset, {{QStringLiteral("role"), role}});
    const QJsonValue roles = index.raw.value(dataset).toObject().value(QStringLiteral("roles"));
    if (roles.isArray() && !roles.toArray().contains(QJsonValue(role)))
        throw StaticDataException(dataset + QStringLiteral(" has no ") + role + QStringLiteral(" file"));
    return url;
}

template <typename T, typename Then>
void StaticSharedData::withIndex(QObject *context, StaticDataCallback<T> done, Then then)
{
    static_data_detail::Waiter<T> waiter(context, std::move(done));
    m_client.pointer(this,
                     [waiter, then = std::move(then)](const StaticDataResult<StaticDataPointer> &index) {
                         if (!index.isOk()) {
                             waiter.deliver(StaticDataResult<T>::failure(index.error()));
                             return;
                         }
                         try {
                             then(index.value(), waiter);
                         } catch (...) {
                             waiter.deliver(StaticDataResult<T>::failure(std::current_exception()));
                         }
                     });
}

void StaticSharedData::benchmark(qint64 durationSeconds, qint64 heroId, const QString &rank,
                                 const QString &role, QObject *context,
                                 StaticDataCallback<std::optional<BenchmarGCSModel>> done)
{
    using Result = StaticDataResult<std::optional<BenchmarGCSModel>>;
    const QString rankName = normalizeBenchmarkRank(rank);
    const QString roleKey = normalizeBenchmarkRole(role);
    if (heroId <= 0 || !benchmarkRankNames().contains(rankName) || !sharedDataRoleKeys().contains(roleKey)) {
        fail(static_data_detail::Waiter<std::optional<BenchmarGCSModel>>(context, std::move(done)),
             QStringLiteral("benchmark query rejected: %1/%2/%3").arg(heroId).arg(rankName, roleKey));
        return;
    }
    withIndex(context, std::move(done),
              [this, durationSeconds, heroId, rankName, roleKey](const StaticDataPointer &index,
                                                                 const auto &waiter) {
                  const QString url =
                      sharedDataUrl(index, m_indexUrl, QLatin1String(shared_data_index::kBenchmarks),
                                    {{QStringLiteral("hero_id"), QString::number(heroId)},
                                     {QStringLiteral("rank"), rankName},
                                     {QStringLiteral("role"), roleKey}});
                  const QString cacheKey =
                      QStringLiteral("benchmark/%1/%2/%3").arg(heroId).arg(rankName, roleKey);
                  m_client.getJson(url, cacheKey, this, [waiter, durationSeconds](const auto &body) {
                      if (!body.isOk()) {
                          waiter.deliver(Result::failure(body.error()));
                          return;
                      }
                      if (!body.value()) {
                          waiter.deliver(std::optional<BenchmarGCSModel>()); // the hero has no file
                          return;
                      }
                      const QJsonValue buckets = body.value()->toObject().value(QStringLiteral("buckets"));
                      if (!body.value()->isObject() || !buckets.isObject()) {
                          fail(waiter, QStringLiteral("benchmark file has no buckets"));
                          return;
                      }
                      const QJsonValue bucket = buckets.toObject().value(benchmarkBucketKey(durationSeconds));
                      if (!bucket.isObject()) {
                          fail(waiter, QStringLiteral("benchmark bucket missing"));
                          return;
                      }
                      try {
                          waiter.deliver(
                              std::optional<BenchmarGCSModel>(BenchmarGCSModel::fromJson(bucket.toObject())));
                      } catch (...) {
                          // A bucket that does not read passes its own error on.
                          waiter.deliver(Result::failure(std::current_exception()));
                      }
                  });
              });
}

void StaticSharedData::meta(int playerRank, const QString &selectedRole, QObject *context,
                            StaticDataCallback<MetaDataModel> done)
{
    QString variant;
    try {
        variant = metaVariantName(playerRank, selectedRole);
    } catch (const std::exception &e) {
        fail(static_data_detail::Waiter<MetaDataModel>(context, std::move(done)),
             QStringLiteral("meta query rejected"), QString::fromUtf8(e.what()));
        return;
    }
    withIndex(context, std::move(done), [this, variant](const StaticDataPointer &index, const auto &waiter) {
        const QString url = sharedDataUrl(index, m_indexUrl, QLatin1String(shared_data_index::kMeta),
                                          {{QStringLiteral("variant"), variant}});
        m_client.getJson(url, QStringLiteral("meta/") + variant, this, [waiter, variant](const auto &body) {
            if (!body.isOk()) {
                waiter.deliver(StaticDataResult<MetaDataModel>::failure(body.error()));
                return;
            }
            if (!body.value()) {
                fail(waiter, QStringLiteral("meta variant ") + variant + QStringLiteral(" not found (404)"));
                return;
            }
            if (!body.value()->isObject()) {
                fail(waiter, QStringLiteral("meta is not an object"));
                return;
            }
            try {
                waiter.deliver(MetaDataModel::fromJson(body.value()->toObject()));
            } catch (const std::exception &e) {
                fail(waiter, QStringLiteral("meta body does not parse"), QString::fromUtf8(e.what()));
            }
        });
    });
}

void StaticSharedData::similar(const QString &role, QObject *context,
                               StaticDataCallback<SimilarHeroesFile> done)
{
    similarFor(role, context, std::move(done), false);
}

void StaticSharedData::tryNextSimilar(const QString &role, QObject *context,
                                      StaticDataCallback<SimilarHeroesFile> done)
{
    similarFor(role, context, std::move(done), true);
}

void StaticSharedData::similarFor(const QString &role, QObject *context,
                                  StaticDataCallback<SimilarHeroesFile> done, bool requireRoleMeta)
{
    QString roleKey;
    try {
        roleKey = checkedRole(role);
    } catch (const StaticDataException &e) {
        static_data_detail::Waiter<SimilarHeroesFile>(context, std::move(done))
            .deliver(StaticDataResult<SimilarHeroesFile>::failure(e));
        return;
    }
    withIndex(context, std::move(done),
              [this, roleKey, requireRoleMeta](const StaticDataPointer &index, const auto &waiter) {
                  // Only a check that the role has suggestions; nothing is fetched from it.
                  if (requireRoleMeta)
                      roleDatasetUrl(index, QLatin1String(shared_data_index::kRoleMeta), roleKey);
                  readSimilar(index, roleKey, waiter);
              });
}

void StaticSharedData::readSimilar(const StaticDataPointer &index, const QString &role,
                                   const static_data_detail::Waiter<SimilarHeroesFile> &waiter)
{
    const QString url = roleDatasetUrl(index, QLatin1String(shared_data_index::kSimilar), role);
    if (const auto memo = m_similarMemo.constFind(role); memo != m_similarMemo.cend() && memo->first == url) {
        waiter.deliver(memo->second);
        return;
    }
    m_client.getJson(
        url, QStringLiteral("similar/") + role, this, [this, waiter, role, url](const auto &body) {
            if (!body.isOk()) {
                waiter.deliver(StaticDataResult<SimilarHeroesFile>::failure(body.error()));
                return;
            }
            if (!body.value()) {
                fail(waiter, QStringLiteral("similar ") + role + QStringLiteral(" not found (404)"));
                return;
            }
            SimilarHeroesFile file;
            try {
                file = SimilarHeroesFile::fromJson(*body.value());
            } catch (const std::exception &e) {
                fail(waiter, QStringLiteral("similar ") + role + QStringLiteral(" does not parse"),
                     QString::fromUtf8(e.what()));
                return;
            }
            if (file.contractVersion > shared_data_index::kMaxContractVersion) {
                fail(waiter,
                     QStringLiteral("similar contract_version %1 not supported").arg(file.contractVersion));
                return;
            }
            if (file.schema != QLatin1String(kSimilarSchema)) {
                fail(waiter, QStringLiteral("similar schema \"%1\" not supported").arg(file.schema));
                return;
            }
            if (!file.roleName.isEmpty() && file.roleName != role) {
                fail(waiter, QStringLiteral("similar file is for ") + file.roleName +
                                 QStringLiteral(", not ") + role);
                return;
            }
            m_similarMemo.insert(role, {url, file});
            waiter.deliver(file);
        });
}

} // namespace kestrevan
