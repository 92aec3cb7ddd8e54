#pragma once

#include "core/network/static_data/static_data_pointer.h"

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace kestrevan {

// The shared-data index document and the rules for the queries over it: dataset URLs from the
// index's templates, and the checks and names of query arguments.
namespace shared_data_index {
inline constexpr char kIndexPath[] = "/shared-data/v1/index.json";
inline constexpr int kMaxContractVersion = 1;
inline constexpr char kMeta[] = "meta";
inline constexpr char kBenchmarks[] = "benchmarks";
inline constexpr char kRoleMeta[] = "role_meta";
inline constexpr char kSimilar[] = "similar";
} // namespace shared_data_index

// "carry", "mid", "offlane", "soft_support", "hard_support".
const QStringList &sharedDataRoleKeys();
// "herald", "guardian", "crusader", "archon", "legend", "ancient", "divine".
const QStringList &benchmarkRankNames();

// An argument of a query that cannot be used; names the argument.
class SharedDataArgumentError : public std::invalid_argument {
public:
    SharedDataArgumentError(QString name, const QString &message);
    const QString &name() const { return m_name; }

private:
    QString m_name;
};

// The parsed index: a copy of the document's object. Throws JsonFormatError "index is not an
// object", or "unsupported contract_version <value>" unless "contract_version" is an integer no
// greater than 1.
StaticDataPointer parseSharedDataIndex(const QJsonValue &document);

// The URL of `dataset` with `values` filled into its template ("{name}", each value
// percent-encoded as a URI component). The template is the entry's "url_template" when it begins
// "https://", else its "path_template" resolved against `indexUrl`. Throws StaticDataException
// when the entry or its template is missing, a placeholder stays unfilled, or the result is not a
// URL the client may fetch.
QString sharedDataUrl(const StaticDataPointer &index, const QString &indexUrl, const QString &dataset,
                      const QList<QPair<QString, QString>> &values);

// The game-length bucket of a duration: 5-minute steps from "15_20" to "85_90".
QString benchmarkBucketKey(qint64 seconds);

// The meta dataset's variant for a player rank (0 to 80) and a selected role (a role key, a role
// number 1 to 5, or empty for all roles): "<role>.rank_high" from rank 50, else ".rank_low".
// Throws SharedDataArgumentError naming "playerRank" or "selectedRole".
QString metaVariantName(int playerRank, const QString &selectedRole);

// Lower-cased, spaces turned into "_".
QString normalizeBenchmarkRole(const QString &role);
// As normalizeBenchmarkRole, then "immortal" becomes "divine".
QString normalizeBenchmarkRank(const QString &rank);

} // namespace kestrevan
