#pragma once

#include "core/network/static_data/static_data_client.h"
#include "core/network/static_data/static_data_result.h"
#include "data/models/benchmark_models.h"
#include "data/models/meta_data_model.h"
#include "data/models/similar_heroes_models.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>

#include <optional>

namespace kestrevan {

// The process-wide reader of the maker's versioned shared datasets: per-hero benchmarks, meta
// heroes and similar heroes. Each query reads the index through the client, builds the dataset
// URL from the index's templates, fetches the file through the same client and checks both the
// query and the file. Every failure is a StaticDataException, except a benchmark bucket that
// does not read, whose JsonTypeError passes through. Lives on the UI thread.
class StaticSharedData final : public QObject {
    Q_OBJECT

public:
    // `indexUrl`: where the index document lives; the process's reader uses defaultIndexUrl().
    // `disk` must outlive the reader.
    StaticSharedData(QString indexUrl, const StaticDataDiskCache &disk, const NetworkSinks &sinks,
                     QObject *parent = nullptr);
    ~StaticSharedData() override;

    // The static content host's index document.
    static QString defaultIndexUrl();
    // The one start-up created.
    static StaticSharedData &instance();

    QString indexUrl() const { return m_indexUrl; }
    StaticDataClient &client() { return m_client; }

    // The benchmark bucket of a hero for the match's length; nothing when the hero has no file.
    void benchmark(qint64 durationSeconds, qint64 heroId, const QString &rank, const QString &role,
                   QObject *context, StaticDataCallback<std::optional<BenchmarGCSModel>> done);
    // The meta heroes of the variant for a player rank and a selected role.
    void meta(int playerRank, const QString &selectedRole, QObject *context,
              StaticDataCallback<MetaDataModel> done);
    // The similar-heroes file of a role; read once per process while the index keeps its URL.
    void similar(const QString &role, QObject *context, StaticDataCallback<SimilarHeroesFile> done);
    // As similar(), only for a role that the role_meta dataset lists.
    void tryNextSimilar(const QString &role, QObject *context, StaticDataCallback<SimilarHeroesFile> done);

private:
    // The role trimmed and normalised; throws unless it is a role key.
    static QString checkedRole(const QString &role);
    // sharedDataUrl with "role", then the entry's "roles" list, when there is one, must name it.
    QString roleDatasetUrl(const StaticDataPointer &index, const QString &dataset, const QString &role) const;
    // Runs `then` with the index, or hands its failure to `done`.
    template <typename T, typename Then>
    void withIndex(QObject *context, StaticDataCallback<T> done, Then then);
    void similarFor(const QString &role, QObject *context, StaticDataCallback<SimilarHeroesFile> done,
                    bool requireRoleMeta);
    void readSimilar(const StaticDataPointer &index, const QString &role,
                     const static_data_detail::Waiter<SimilarHeroesFile> &waiter);

    QString m_indexUrl;
    StaticDataClient m_client;
    QHash<QString, QPair<QString, SimilarHeroesFile>> m_similarMemo; // role -> (URL, file)
};

} // namespace kestrevan
