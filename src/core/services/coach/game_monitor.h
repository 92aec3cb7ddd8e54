#pragma once

#include <QString>

namespace kestrevan {

// Whether Dota 2 runs. The process monitor with its change stream replaces this one-shot check.
class GameMonitor {
public:
    static GameMonitor &instance();

    // One look at the process table: a process of this user whose name is the game's.
    virtual bool isDotaRunning() const;
    virtual ~GameMonitor() = default;

    // The process-table folder; tests point it at a fake one.
    void setProcRootForTesting(const QString &root) { m_procRoot = root; }

private:
    QString m_procRoot = QStringLiteral("/proc");
};

} // namespace kestrevan
