#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace kestrevan {

// How far the coach has prepared its voice lines after a start, as its watcher status reports it.
class VoiceWarmupProgress {
public:
    VoiceWarmupProgress(QString state, int done, int total)
        : m_state(std::move(state)), m_done(qMin(done, total)), m_total(total)
    {
    }

    // An object with a text "state" and integer "done" and "total", neither negative; `done` is
    // limited to `total`. Anything else gives none.
    static std::optional<VoiceWarmupProgress> fromJson(const QJsonValue &value);

    const QString &state() const { return m_state; }
    int done() const { return m_done; }
    int total() const { return m_total; }

    // Still preparing: lines left and a working state ("loading", "waiting", "synthesising").
    bool isActive() const;
    QString label() const;
    QString tooltip() const;
    QString toString() const;

    friend bool operator==(const VoiceWarmupProgress &, const VoiceWarmupProgress &) = default;

private:
    QString m_state;
    int m_done;
    int m_total;
};

size_t qHash(const VoiceWarmupProgress &value, size_t seed = 0) noexcept;

} // namespace kestrevan
