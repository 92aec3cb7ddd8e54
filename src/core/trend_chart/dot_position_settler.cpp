#include "core/trend_chart/dot_position_settler.h"

#include "core/utils/clock.h"
#include "core/utils/timer.h"

#include <QLineF>

namespace kestrevan {

namespace {

bool movedEnough(QPointF from, QPointF to)
{
    return QLineF(from, to).length() >= DotPositionSettler::kTolerance;
}

} // namespace

DotPositionSettler::DotPositionSettler(OnSettled onSettled) : DotPositionSettler(std::move(onSettled), Clock::instance())
{
}

DotPositionSettler::DotPositionSettler(OnSettled onSettled, Clock &clock)
    : m_onSettled(std::move(onSettled)),
      m_debounceTimer(std::make_unique<Timer>(clock, nullptr)),
      m_animationTimer(std::make_unique<Timer>(clock, nullptr))
{
    m_debounceTimer->setSingleShot(true);
    m_animationTimer->setSingleShot(true);
    QObject::connect(m_debounceTimer.get(), &Timer::timeout, [this] { commit(); });
    QObject::connect(m_animationTimer.get(), &Timer::timeout, [this] { endAnimationWindow(); });
}

DotPositionSettler::~DotPositionSettler()
{
    dispose();
}

bool DotPositionSettler::isCommitScheduled() const
{
    return m_debounceTimer->isActive();
}

bool DotPositionSettler::isAnimationWindowOpen() const
{
    return m_animationTimer->isActive();
}

void DotPositionSettler::report(int index, QPointF offset)
{
    if (m_disposed)
        return;
    const Positions *source = m_pending.contains(index) ? &m_pending : &m_committed;
    if (const auto previous = source->find(index); previous != source->end() && !movedEnough(previous->second, offset))
        return;
    m_pending[index] = offset;

    if (m_committed.empty()) {
        // The first frame's positions: one batch, committed on the next turn of the event loop.
        if (!isCommitScheduled())
            scheduleCommit(std::chrono::milliseconds{0});
        return;
    }
    if (!isAnimationWindowOpen())
        scheduleCommit(kDebounce);
    // With a window open, its end commits.
}

void DotPositionSettler::expectAnimation()
{
    if (m_disposed)
        return;
    m_animationTimer->start(kAnimationWindow);
}

DotPositionSettler::Positions DotPositionSettler::positionsFor(QSizeF size) const
{
    if (size == m_committedSize)
        return m_committed;
    if (size.width() <= 0 || size.height() <= 0 || m_committedSize.width() <= 0 || m_committedSize.height() <= 0)
        return m_committed;
    const double sx = size.width() / m_committedSize.width();
    const double sy = size.height() / m_committedSize.height();
    Positions scaled;
    for (const auto &[index, offset] : m_committed)
        scaled.emplace(index, QPointF(offset.x() * sx, offset.y() * sy));
    return scaled;
}

void DotPositionSettler::dispose()
{
    m_disposed = true;
    m_debounceTimer->stop();
    m_animationTimer->stop();
}

void DotPositionSettler::scheduleCommit(std::chrono::milliseconds delay)
{
    m_debounceTimer->start(delay);
}

void DotPositionSettler::cancelCommit()
{
    m_debounceTimer->stop();
}

void DotPositionSettler::endAnimationWindow()
{
    cancelCommit();
    commit();
}

void DotPositionSettler::commit()
{
    cancelCommit();
    if (m_disposed || m_pending.empty())
        return;
    Positions accepted;
    for (const auto &[index, offset] : m_pending) {
        const auto settled = m_committed.find(index);
        if (settled == m_committed.end() || movedEnough(settled->second, offset))
            accepted.emplace(index, offset);
    }
    m_pending.clear();
    m_committedSize = m_size;
    if (accepted.empty())
        return;
    for (const auto &[index, offset] : accepted)
        m_committed[index] = offset;
    if (m_onSettled)
        m_onSettled(accepted);
}

} // namespace kestrevan
