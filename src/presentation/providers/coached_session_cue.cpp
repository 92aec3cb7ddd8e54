/*
 * Counts requests to start a session; take() compares that count with the last one it consumed.
 */
#include "presentation/providers/coached_session_cue.h"

namespace kestrevan {

int CoachedSessionCue::request()
{
    const int old = m_value++;
    emit valueChanged(m_value);
    return old;
}

bool CoachedSessionCue::take()
{
    if (m_consumed == m_value)
        return false;
    m_consumed = m_value;
    return true;
}

} // namespace kestrevan
