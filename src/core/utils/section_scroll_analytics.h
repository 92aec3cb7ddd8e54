#pragma once

#include "core/utils/timer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrevan {

// One scroll position that a handler can watch. Views adapt their scroll bars to it.
class ScrollPosition : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // None while the position is not laid out yet.
    virtual std::optional<double> pixels() const = 0;
    virtual std::optional<double> minScrollExtent() const = 0;
    virtual std::optional<double> maxScrollExtent() const = 0;

signals:
    void changed();
};

// A laid-out box, its top edge in the coordinates of the screen's box.
struct SectionBox {
    double top = 0;
    double height = 0;
};

// The screen's view context, as the handler sees it.
class ScrollViewContext : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The height of the window's logical size.
    virtual double windowHeight() const = 0;
    // The box of `view` relative to this context's box (or the window, when the context has no
    // box); none when the view is not mounted or has no laid-out size.
    virtual std::optional<SectionBox> boxOf(const QObject *view) const = 0;
    // The position of the nearest scrollable view above this context, or nullptr. The same
    // scrollable gives the same object every time.
    virtual ScrollPosition *nearestScrollPosition() const = 0;
};

// The event each long screen logs, and the extra property of the post-game analysis screen.
namespace scroll_events {
inline constexpr const char *kMatchHistory = "s_ganalysis";
inline constexpr const char *kGoals = "s_gsetting";
inline constexpr const char *kPerformanceProfile = "s_pprofile";
inline constexpr const char *kSessionRecap = "s_sessend";
inline constexpr const char *kPostGameAnalysis = "s_pga"; // with the current tab as "tab"
} // namespace scroll_events

// A named section of a screen and the view that shows it.
struct SectionKey {
    QString name;
    QPointer<QObject> view;
};

// Watches one scroll position and, each time the user has stopped scrolling for a second, logs
// one analytics event with the scroll depth and the section that fills most of the window,
// unless neither changed noticeably since the last event.
class SectionScrollAnalyticsHandler : public QObject {
    Q_OBJECT

public:
    using LogEvent = std::function<void(const QString &name, const QVariantMap &properties)>;
    using PropertiesBuilder = std::function<QVariantMap()>;

    static constexpr std::chrono::milliseconds kDebounce{1000};
    static constexpr double kMinDepthChange = 0.05;

    // `sections` in order: ties go to the earlier one. `logEvent` sends the events (empty: they go
    // nowhere); `properties` adds extra event properties (none by default).
    SectionScrollAnalyticsHandler(QString eventName, QList<SectionKey> sections, LogEvent logEvent,
                                  PropertiesBuilder properties = {}, QObject *parent = nullptr);

    // Remembers the context and watches the scroll position of the nearest scrollable above it.
    void attach(ScrollViewContext *context);
    // Remembers the context and watches `position`.
    void attachTo(ScrollViewContext *context, ScrollPosition *position);
    // Stops watching and cancels a pending event; the last depth and section stay.
    void detach();

    static QVariantMap emptyParamsBuilder() { return {}; }

    // The most visible section, or none when no section has a laid-out view.
    std::optional<QString> mostVisibleSection() const;

private:
    void listenTo(ScrollPosition *position);
    void onPositionChanged();
    void onScrollStopped();
    bool hasScrollableExtent() const;

    QString m_eventName;
    QList<SectionKey> m_sections;
    LogEvent m_logEvent;
    PropertiesBuilder m_properties;

    QPointer<ScrollPosition> m_position;
    QPointer<ScrollViewContext> m_context;
    Timer m_debounce;
    double m_lastDepth = -1;
    std::optional<QString> m_lastSection;
};

} // namespace kestrevan
