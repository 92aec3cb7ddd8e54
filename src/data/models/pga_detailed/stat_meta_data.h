#pragma once

#include "core/utils/json_order_index.h"
#include "core/utils/ordered_json.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace kestrevan {

struct MetaDetail;

// Metadata entries by lower-cased statistic key, in document order. A key that comes again
// (in another letter case) replaces the earlier value in its place.
class MetaDetailMap {
public:
    struct Entry;

    MetaDetailMap();
    MetaDetailMap(const MetaDetailMap &other);
    MetaDetailMap(MetaDetailMap &&other) noexcept;
    MetaDetailMap &operator=(const MetaDetailMap &other);
    MetaDetailMap &operator=(MetaDetailMap &&other) noexcept;
    ~MetaDetailMap();

    void insert(const QString &key, const MetaDetail &detail);
    // The entry stored under `key` exactly as given (stored keys are lower-case); null when none.
    const MetaDetail *value(QStringView key) const;
    QStringList keys() const;
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const std::vector<Entry> &entries() const { return m_entries; }

    bool operator==(const MetaDetailMap &other) const;

private:
    std::vector<Entry> m_entries;
};

// The labels of one statistic, with the labels of its parts nested to any depth.
struct MetaDetail {
    QString displayName;
    QString toolTip;
    std::optional<MetaDetailMap> children; // absent when there is no child

    // The tip is "tool_tip", else "_description", else "". Throws JsonTypeError when
    // "display_name" or the chosen tip is present and not a text.
    static MetaDetail fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    // The tip is always written as "tool_tip".
    OrderedJsonObject toJson() const;

    friend bool operator==(const MetaDetail &, const MetaDetail &) = default;
};

struct MetaDetailMap::Entry {
    QString key;
    MetaDetail detail;

    friend bool operator==(const Entry &, const Entry &) = default;
};

// The display names and tool tips of a section's statistics ("metadata").
struct StatMetaData {
    std::optional<QString> description; // "_description"
    MetaDetailMap details;              // every other member whose value is an object

    // Reads members in document order (the order index of `json`), so of two keys that differ only
    // in case the later wins. Throws JsonTypeError when "_description" or a detail's texts have
    // another type.
    static StatMetaData fromJson(const QJsonObject &json, const JsonOrderIndex &order = {});
    OrderedJsonObject toJson() const;

    friend bool operator==(const StatMetaData &, const StatMetaData &) = default;
};

} // namespace kestrevan
