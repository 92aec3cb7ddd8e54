#pragma once

#include "data/models/coach_callouts.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrevan {

// A smart template's prompt: who hears it, what it says and when.
struct CalloutTemplateRule {
    QStringList roles;
    QString text;
    ConditionalTrigger trigger;
};

// One starter callout. Exactly one of `timedPrompt` and `conditionalRule` is set.
struct CalloutTemplate {
    QString title;
    QString description;
    // A timed template: no id, roles ["all"], enabled, no chime and no quiet gate.
    std::optional<CustomPrompt> timedPrompt{};
    std::optional<CalloutTemplateRule> conditionalRule{};

    bool isTimed() const { return timedPrompt.has_value(); }
};

// The five starter callouts, in the order the library lists them.
extern const QList<CalloutTemplate> kCalloutTemplates;

} // namespace kestrevan

Q_DECLARE_METATYPE(kestrevan::CalloutTemplate)
