#pragma once

#include "data/models/role_insights/role_insights_enums.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace kestrevan {

// What a stat measures and how it is judged, in one sentence each.
struct RiRubric {
    QString measures;
    QString judgedBy;

    friend bool operator==(const RiRubric &, const RiRubric &) = default;
};

// Stat key → rubric, in the table's order.
using RiRubrics = QList<std::pair<QString, RiRubric>>;

// The role's own rubric for `key`, else the default; none for a key outside the table.
std::optional<RiRubric> riRubricFor(RiRole role, QStringView key);
// Every rubric of the role (35), the role's own laid over the defaults in place.
RiRubrics riRubricsFor(RiRole role);

} // namespace kestrevan
