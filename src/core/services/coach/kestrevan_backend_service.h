#pragma once

#include "core/services/coach/coach_lifecycle.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace kestrevan {

// The coach service: launches, stops and supervises the coach process. Only what start-up wires
// exists so far; the coach runtime replaces this with the launch, stop and supervision.
class KestrevanBackendService : public QObject {
    Q_OBJECT
public:
    // `error` is null on success.
    using Done = std::function<void(const std::exception_ptr &error)>;

    static KestrevanBackendService &instance();

    // Fixes the executable the next launch uses.
    void setCustomBinaryPath(const QString &path);
    std::optional<QString> customBinaryPath() const { return m_customBinaryPath; }

    // Stops the coach; with no coach running this finishes at once.
    void stopBackend(Done done);
    // Starts the coach. There is no launcher yet, so this answers an error rather than pretend.
    void startBackend(Done done);

    CoachLifecycle lifecycle() const { return m_lifecycle; }

signals:
    void lifecycleChanged(kestrevan::CoachLifecycle value);

private:
    std::optional<QString> m_customBinaryPath;
    CoachLifecycle m_lifecycle = CoachLifecycle::stopped;
};

} // namespace kestrevan
