#pragma once

#include "core/services/coach/launch/webhook_token_policy.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace kestrevan {

// Reports, at each launch, whether the coach sends the webhook token, and warns once per process
// when it does not: a tag on error reports every launch, a coach-log warning and an analytics
// event the first time only.
class TokenlessCoachTelemetry {
public:
    struct Hooks {
        // AnalyticsService::logEvent; failures are the hook's to swallow.
        std::function<void(const QString &event, const QVariantMap &parameters)> analytics;
        // A tag on the error-report scope (SentryService::setTag).
        std::function<void(const QString &key, const QString &value)> tag;
        // The coach log.
        std::function<void(const QString &line)> log;
    };

    explicit TokenlessCoachTelemetry(Hooks hooks) : m_hooks(std::move(hooks)) {}

    void onLaunch(WebhookTokenPolicy policy, const std::optional<QString> &version);

private:
    Hooks m_hooks;
    bool m_warned = false;
};

} // namespace kestrevan
