#include "core/network/static_data/shared_data_index.h"

#include "core/network/static_data/static_data_client.h"
#include "core/network/static_data/static_data_exception.h"
#include "core/utils/json_errors.h"
#include "data/models/coach_roles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace kestrevan {

namespace {

// Characters a URI component keeps as they are, beside letters, digits and "-_.~".
const QByteArray kComponentKeeps = "!*'()";

QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const qint64 whole = value.toInteger(std::numeric_limits<qint64>::min());
        return whole != std::numeric_limits<qint64>::min() ? QString::number(whole)
                                                           : QString::number(value.toDouble());
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

// Resolves a relative reference; QUrl escapes braces, so placeholders are put back afterwards.
QString resolveAgainst(const QString &indexUrl, const QString &reference)
{
    QString resolved = QUrl(indexUrl).resolved(QUrl(reference)).toString(QUrl::FullyEncoded);
    resolved.replace(QLatin1String("%7B"), QLatin1String("{"), Qt::CaseInsensitive);
    resolved.replace(QLatin1String("%7D"), QLatin1String("}"), Qt::CaseInsensitive);
    return resolved;
}

} // namespace

const QStringList &sharedDataRoleKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const CoachRole role : coach_roles::all())
            list.append(coach_roles::key(role));
        return list;
    }();
    return keys;
}

const QStringList &benchmarkRankNames()
{
    static const QStringList names = {QStringLiteral("herald"),   QStringLiteral("guardian"),
                                      QStringLiteral("crusader"), QStringLiteral("archon"),
                                      QStringLiteral("legend"),   QStringLiteral("ancient"),
                                      QStringLiteral("divine")};
    return names;
}

SharedDataArgumentError::SharedDataArgumentError(QString name, const QString &message)
    : std::invalid_argument(
          (QStringLiteral("Invalid argument (") + name + QStringLiteral("): ") + message).toStdString()),
      m_name(std::move(name))
{
}

StaticDataPointer parseSharedDataIndex(const QJsonValue &document)
{
    if (!document.isObject())
        throw JsonFormatError(QStringLiteral("index is not an object"));
    const QJsonObject object = document.toObject();
    const QJsonValue version = object.value(QStringLiteral("contract_version"));
    constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
    const qint64 whole = version.isDouble() ? version.toInteger(notWhole) : notWhole;
    if (whole == notWhole || whole > shared_data_index::kMaxContractVersion)
        throw JsonFormatError(QStringLiteral("unsupported contract_version ") + jsonText(version));
    return StaticDataPointer{object};
}

QString sharedDataUrl(const StaticDataPointer &index, const QString &indexUrl, const QString &dataset,
                      const QList<QPair<QString, QString>> &values)
{
    const QJsonValue entryValue = index.raw.value(dataset);
    if (!entryValue.isObject())
        throw StaticDataException(QStringLiteral("index has no ") + dataset + QStringLiteral(" entry"));
    const QJsonObject entry = entryValue.toObject();

    QString templ;
    const QJsonValue urlTemplate = entry.value(QStringLiteral("url_template"));
    const QJsonValue pathTemplate = entry.value(QStringLiteral("path_template"));
    if (urlTemplate.isString() && urlTemplate.toString().startsWith(QLatin1String("https://")))
        templ = urlTemplate.toString();
    else if (pathTemplate.isString() && !pathTemplate.toString().isEmpty())
        templ = resolveAgainst(indexUrl, pathTemplate.toString());
    else
        throw StaticDataException(QStringLiteral("index ") + dataset +
                                  QStringLiteral(" entry has no template"));

    QString filled = templ;
    for (const auto &[name, value] : values) {
        filled.replace(QLatin1Char('{') + name + QLatin1Char('}'),
                       QString::fromLatin1(value.toUtf8().toPercentEncoding(kComponentKeeps)));
    }
    if (filled.contains(QLatin1Char('{')))
        throw StaticDataException(QStringLiteral("unfilled ") + dataset + QStringLiteral(" template: ") +
                                  templ);
    if (!isFetchableStaticDataUrl(QUrl(filled)))
        throw StaticDataException(QStringLiteral("index ") + dataset +
                                  QStringLiteral(" entry gives a refused URL (https only): ") +
                                  QUrl(filled).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    return filled;
}

QString benchmarkBucketKey(qint64 seconds)
{
    const qint64 m = std::clamp<qint64>(5 * (std::max<qint64>(0, seconds) / 300), 15, 85);
    return QString::number(m) + QLatin1Char('_') + QString::number(m + 5);
}

QString metaVariantName(int playerRank, const QString &selectedRole)
{
    const QString role = selectedRole.trimmed().toLower();
    QString rolePart;
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (role.isEmpty()) {
        rolePart = QStringLiteral("all");
    } else if (digits.match(role).hasMatch()) {
        bool ok = false;
        const int number = role.toInt(&ok);
        if (!ok || number < 1 || number > int(sharedDataRoleKeys().size()))
            throw SharedDataArgumentError(QStringLiteral("selectedRole"),
                                          QStringLiteral("no role number ") + role);
        rolePart = sharedDataRoleKeys().at(number - 1);
    } else if (sharedDataRoleKeys().contains(role)) {
        rolePart = role;
    } else {
        throw SharedDataArgumentError(QStringLiteral("selectedRole"),
                                      QStringLiteral("unknown role \"") + selectedRole + QLatin1Char('"'));
    }
    if (playerRank < 0 || playerRank > 80)
        throw SharedDataArgumentError(QStringLiteral("playerRank"),
                                      QStringLiteral("must be from 0 to 80, not ") +
                                          QString::number(playerRank));
    return rolePart + (playerRank >= 50 ? QStringLiteral(".rank_high") : QStringLiteral(".rank_low"));
}

QString normalizeBenchmarkRole(const QString &role)
{
    return role.toLower().replace(QLatin1Char(' '), QLatin1Char('_'));
}

QString normalizeBenchmarkRank(const QString &rank)
{
    const QString normalized = normalizeBenchmarkRole(rank);
    return normalized == QLatin1String("immortal") ? QStringLiteral("divine") : normalized;
}

} // namespace kestrevan
