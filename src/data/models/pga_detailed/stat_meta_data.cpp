/*
 * Reads the display names and tool tips of a section's statistics into a tree that keeps document
 * order, and writes the tree back. readDetails and MetaDetail::fromJson call each other, one level
 * of nesting per round, until an object has no object members left. MetaDetailMap holds each level
 * as a vector searched by key, which keeps the order that a QJsonObject, sorted by key, would
 * lose. The order index has to descend in step with the JSON, or the nested levels would be read
 * with the wrong order.
 */
#include "data/models/pga_detailed/stat_meta_data.h"

#include "data/models/strict_json.h"

#include <algorithm>

namespace kestrevan {

namespace {

const QString kDescriptionKey = QStringLiteral("_description");
const QString kDisplayNameKey = QStringLiteral("display_name");
const QString kToolTipKey = QStringLiteral("tool_tip");

// Every member of `json` whose value is an object and whose key is not skipped, read as a detail
// under its lower-cased key, in document order.
MetaDetailMap readDetails(const QJsonObject &json, const JsonOrderIndex &order, const QStringList &skipped)
{
    MetaDetailMap details;
    // With "Kills" first and "kills" later, both become "kills": the entry stays at the first
    // position and holds the second value.
    for (const QString &key : order.orderedKeys(json)) {
        const QJsonValue value = json.value(key);
        // Members that are not objects are passed over without an error. The skipped names are
        // compared before lower-casing, so only their exact spelling is left out.
        if (!value.isObject() || skipped.contains(key))
            continue;
        // The map key is lower-cased, but the order index is asked with the key as received, since
        // that is the spelling in the document.
        details.insert(key.toLower(), MetaDetail::fromJson(value.toObject(), order.member(key)));
    }
    return details;
}

void writeDetails(OrderedJsonObject &json, const MetaDetailMap &details)
{
    for (const MetaDetailMap::Entry &entry : details.entries())
        json.insert(entry.key, entry.detail.toJson());
}

} // namespace

// Defined here and not in the class body because the vector's element type is still incomplete
// there; Entry contains a MetaDetail, which in turn contains a map.
MetaDetailMap::MetaDetailMap() = default;
MetaDetailMap::MetaDetailMap(const MetaDetailMap &other) = default;
MetaDetailMap::MetaDetailMap(MetaDetailMap &&other) noexcept = default;
MetaDetailMap &MetaDetailMap::operator=(const MetaDetailMap &other) = default;
MetaDetailMap &MetaDetailMap::operator=(MetaDetailMap &&other) noexcept = default;
MetaDetailMap::~MetaDetailMap() = default;

void MetaDetailMap::insert(const QString &key, const MetaDetail &detail)
{
    // Searching before appending keeps the keys unique, and overwriting in place keeps the
    // position of the first occurrence.
    const auto same = std::find_if(m_entries.begin(), m_entries.end(),
                                   [&key](const Entry &entry) { return entry.key == key; });
    if (same != m_entries.end())
        same->detail = detail;
    else
        m_entries.push_back({key, detail});
}

const MetaDetail *MetaDetailMap::value(QStringView key) const
{
    for (const Entry &entry : m_entries) {
        if (entry.key == key)
            return &entry.detail;
    }
    return nullptr;
}

QStringList MetaDetailMap::keys() const
{
    QStringList keys;
    keys.reserve(size());
    for (const Entry &entry : m_entries)
        keys.append(entry.key);
    return keys;
}

bool MetaDetailMap::operator==(const MetaDetailMap &other) const
{
    // Compares vectors, so the same entries in a different order count as unequal.
    return m_entries == other.m_entries;
}

MetaDetail MetaDetail::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    MetaDetail detail;
    detail.displayName = strict::optionalString(json, kDisplayNameKey).value_or(QString());
    std::optional<QString> tip = strict::optionalString(json, kToolTipKey);
    // The fallback depends on the tip being absent, not on it being empty: a "tool_tip" of "" is
    // kept and "_description" is not consulted.
    if (!tip)
        tip = strict::optionalString(json, kDescriptionKey);
    detail.toolTip = tip.value_or(QString());
    MetaDetailMap children = readDetails(json, order, {kDisplayNameKey, kToolTipKey, kDescriptionKey});
    // An empty map is left as absent, because the defaulted comparison would treat an empty map
    // and no map as different.
    if (!children.isEmpty())
        detail.children = std::move(children);
    return detail;
}

OrderedJsonObject MetaDetail::toJson() const
{
    OrderedJsonObject json;
    json.insert(kDisplayNameKey, displayName);
    json.insert(kToolTipKey, toolTip);
    if (children)
        writeDetails(json, *children);
    return json;
}

StatMetaData StatMetaData::fromJson(const QJsonObject &json, const JsonOrderIndex &order)
{
    StatMetaData metadata;
    metadata.description = strict::optionalString(json, kDescriptionKey);
    metadata.details = readDetails(json, order, {kDescriptionKey});
    return metadata;
}

OrderedJsonObject StatMetaData::toJson() const
{
    OrderedJsonObject json;
    // An absent description leaves its key out, whereas a detail writes its name and tip even when
    // they are empty.
    if (description)
        json.insert(kDescriptionKey, *description);
    writeDetails(json, details);
    return json;
}

} // namespace kestrevan
