#include "core/startup/after_first_frame.h"

namespace kestrevan {

void AfterFirstFrame::post(Work work)
{
    if (!work)
        return;
    m_held.push_back(std::move(work));
    if (m_open && m_held.size() == 1)
        QMetaObject::invokeMethod(this, &AfterFirstFrame::runHeld, Qt::QueuedConnection);
}

void AfterFirstFrame::open()
{
    if (m_open)
        return;
    m_open = true;
    if (!m_held.empty())
        QMetaObject::invokeMethod(this, &AfterFirstFrame::runHeld, Qt::QueuedConnection);
}

void AfterFirstFrame::runHeld()
{
    // Work may post more work; that runs on a later turn.
    std::vector<Work> work = std::move(m_held);
    m_held.clear();
    for (Work &step : work)
        step();
}

} // namespace kestrevan
