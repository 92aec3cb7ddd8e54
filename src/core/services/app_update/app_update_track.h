#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kestrevan {

class KeyValueBox;

// Tells views that the stored track changed.
class AppUpdateTrackNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void changed();
};

// The update track ("stable" or "staging", shown as "Beta") under the key "track" of the
// update-settings box. It picks the release manifest and the code-push track.
class AppUpdateTrack {
public:
    static constexpr char kKey[] = "track";

    // The box; it throws while the store is not open.
    using BoxAccess = std::function<KeyValueBox &()>;

    explicit AppUpdateTrack(BoxAccess box);
    ~AppUpdateTrack();

    // The stored text when it is a non-empty text; otherwise, and on any storage error, "stable".
    QString read() const;
    // Stores "staging" or "stable" and fires the notifier. A store error is thrown; the future
    // finishes once the value is on disk, or fails with the write's error.
    QFuture<void> write(bool isBeta);
    bool isBeta() const { return isBetaTrack(read()); }

    // True for "staging", trimmed and in any capitals.
    static bool isBetaTrack(const QString &track);
    // "1.5.0 Beta" on the beta track, else the version as it is.
    static QString displayVersion(const QString &version, bool isBeta);

    // Fires on every write to the box it was made for (the box has no change signal of its own).
    // One per box instance, made again when the box instance changes; while the box cannot be
    // reached, one that never fires.
    AppUpdateTrackNotifier *listenable();

private:
    BoxAccess m_box;
    const KeyValueBox *m_listenedBox = nullptr;
    std::unique_ptr<AppUpdateTrackNotifier> m_notifier;
    std::unique_ptr<AppUpdateTrackNotifier> m_silent;
};

} // namespace kestrevan
