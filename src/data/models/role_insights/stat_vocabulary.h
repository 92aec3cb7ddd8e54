#pragma once

#include "data/models/role_insights/role_insights_enums.h"

#include <QString>
#include <QStringView>

namespace kestrevan {

// How every role-insights view names a stat: long label, short axis label and the category the
// stat is filed under.
struct RiStatTerm {
    QString label;
    QString shortLabel;
    RiCategory category = RiCategory::otherStats;
};

// The term of a known stat key; null for a key the vocabulary does not name.
const RiStatTerm *riStatTerm(QStringView key);
// The category of `key`; keys without a term fall into other stats.
RiCategory riStatCategory(QStringView key);

// The ward keys that stand for another: "obs_placed" for "observer_wards_placed" and "sen_placed"
// for "sentry_wards_placed". Empty for any other key.
QString riWardAliasTarget(QStringView key);

} // namespace kestrevan
