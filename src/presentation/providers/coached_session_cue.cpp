#include "presentation/providers/coached_session_cue.h"

namespace kestrevan {

CoachedSessionCue &CoachedSessionCue::instance()
{
    static CoachedSessionCue cue;
    return cue;
}

int CoachedSessionCue::request()
{
    CoachedSessionCue &cue = instance();
    const int old = cue.m_value++;
    emit cue.valueChanged(cue.m_value);
    return old;
}

bool CoachedSessionCue::take()
{
    CoachedSessionCue &cue = instance();
    if (cue.m_consumed == cue.m_value)
        return false;
    cue.m_consumed = cue.m_value;
    return true;
}

} // namespace kestrevan
