/*
 * Keeps the chosen update track in a key-value box that is asked for anew on each access, so a
 * replaced box is picked up. read() hides storage errors behind the default, while write() lets
 * them through. listenable() ties a notifier to the current box instance, and write() fires it
 * only for that same box.
 */
#include "core/services/app_update/app_update_track.h"

#include "core/services/key_value_box.h"

namespace kestrevan {

namespace {

const QString kTrackStable = QStringLiteral("stable");
const QString kTrackStaging = QStringLiteral("staging");

} // namespace

AppUpdateTrack::AppUpdateTrack(BoxAccess box) : m_box(std::move(box)) {}

AppUpdateTrack::~AppUpdateTrack() = default;

QString AppUpdateTrack::read() const
{
    try {
        const auto stored = m_box().get(QLatin1String(kKey));
        if (stored && stored->isString() && !stored->toString().isEmpty())
            return stored->toString();
    } catch (...) {
        // Reading the track never fails: unreadable counts as the default.
    }
    return kTrackStable;
}

QFuture<void> AppUpdateTrack::write(bool isBeta)
{
    KeyValueBox &box = m_box();
    box.put(QLatin1String(kKey), isBeta ? kTrackStaging : kTrackStable);
    // Fired before the flush, so listeners may read the new value before it is on disk.
    if (m_notifier && m_listenedBox == &box)
        emit m_notifier->changed();
    return box.flush();
}

bool AppUpdateTrack::isBetaTrack(const QString &track)
{
    return track.trimmed().compare(kTrackStaging, Qt::CaseInsensitive) == 0;
}

QString AppUpdateTrack::displayVersion(const QString &version, bool isBeta)
{
    return isBeta ? version + QStringLiteral(" Beta") : version;
}

AppUpdateTrackNotifier *AppUpdateTrack::listenable()
{
    const KeyValueBox *box = nullptr;
    try {
        box = &m_box();
    } catch (...) {
        if (!m_silent)
            m_silent = std::make_unique<AppUpdateTrackNotifier>();
        return m_silent.get();
    }
    if (!m_notifier || m_listenedBox != box) {
        // This deletes the previous notifier, so callers must not keep its pointer across a change
        // of box.
        m_notifier = std::make_unique<AppUpdateTrackNotifier>();
        m_listenedBox = box;
    }
    return m_notifier.get();
}

} // namespace kestrevan
