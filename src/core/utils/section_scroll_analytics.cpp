#include "core/utils/section_scroll_analytics.h"

#include <algorithm>
#include <cmath>

namespace kestrevan {

SectionScrollAnalyticsHandler::SectionScrollAnalyticsHandler(QString eventName, QList<SectionKey> sections,
                                                             LogEvent logEvent, PropertiesBuilder properties,
                                                             QObject *parent)
    : QObject(parent), m_eventName(std::move(eventName)), m_sections(std::move(sections)),
      m_logEvent(std::move(logEvent)), m_properties(std::move(properties)), m_debounce(this)
{
    if (!m_logEvent)
        m_logEvent = [](const QString &, const QVariantMap &) {};
    if (!m_properties)
        m_properties = &SectionScrollAnalyticsHandler::emptyParamsBuilder;
    m_debounce.setSingleShot(true);
    connect(&m_debounce, &Timer::timeout, this, &SectionScrollAnalyticsHandler::onScrollStopped);
}

void SectionScrollAnalyticsHandler::attach(ScrollViewContext *context)
{
    m_context = context;
    ScrollPosition *position = context ? context->nearestScrollPosition() : nullptr;
    if (position && position != m_position)
        listenTo(position);
}

void SectionScrollAnalyticsHandler::attachTo(ScrollViewContext *context, ScrollPosition *position)
{
    m_context = context;
    if (position != m_position)
        listenTo(position);
}

void SectionScrollAnalyticsHandler::detach()
{
    if (m_position)
        disconnect(m_position, nullptr, this, nullptr);
    m_position = nullptr;
    m_debounce.stop();
}

void SectionScrollAnalyticsHandler::listenTo(ScrollPosition *position)
{
    detach();
    m_position = position;
    if (position)
        connect(position, &ScrollPosition::changed, this, &SectionScrollAnalyticsHandler::onPositionChanged);
}

bool SectionScrollAnalyticsHandler::hasScrollableExtent() const
{
    if (!m_position)
        return false;
    const auto max = m_position->maxScrollExtent();
    return m_position->pixels() && m_position->minScrollExtent() && max && *max > 0;
}

void SectionScrollAnalyticsHandler::onPositionChanged()
{
    if (!hasScrollableExtent())
        return;
    m_debounce.start(kDebounce); // restarts a running timer
}

void SectionScrollAnalyticsHandler::onScrollStopped()
{
    if (!m_context || !hasScrollableExtent())
        return;
    const double depth = std::clamp(*m_position->pixels() / *m_position->maxScrollExtent(), 0.0, 1.0);
    const int scrollDepth = int(std::lround(depth * 100)); // halves away from zero
    const QString section = mostVisibleSection().value_or(QStringLiteral("unknown_section"));

    if (std::abs(depth - m_lastDepth) < kMinDepthChange && m_lastSection == section)
        return;
    m_lastDepth = depth;
    m_lastSection = section;

    QVariantMap properties = m_properties();
    properties.insert(QStringLiteral("scroll_depth"), scrollDepth);
    properties.insert(QStringLiteral("section_viewed"), section);
    m_logEvent(m_eventName, properties);
}

std::optional<QString> SectionScrollAnalyticsHandler::mostVisibleSection() const
{
    if (!m_context)
        return std::nullopt;
    const double windowHeight = m_context->windowHeight();
    std::optional<QString> best;
    double bestVisible = -1; // an all-off-screen section (0) still beats having none
    for (const SectionKey &section : m_sections) {
        if (!section.view)
            continue;
        const auto box = m_context->boxOf(section.view);
        if (!box)
            continue;
        const double bottom = std::min(std::max(box->top + box->height, 0.0), windowHeight);
        const double top = std::min(std::max(box->top, 0.0), windowHeight);
        const double visible = bottom - top;
        if (visible > bestVisible) {
            bestVisible = visible;
            best = section.name;
        }
    }
    return best;
}

} // namespace kestrevan
