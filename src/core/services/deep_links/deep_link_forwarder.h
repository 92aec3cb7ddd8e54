#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class QLocalSocket;

namespace kestrevan {

class Clock;
class Timer;

// The second copy's end of the link socket: hands one link to the running copy. Connecting,
// sending and waiting for the answer share one bounded wait on the clock.
class DeepLinkForwarder final : public QObject {
    Q_OBJECT

public:
    enum class Result {
        Delivered, // the running copy took the link
        Refused,   // a copy answered but did not take it
        NoAnswer,  // nobody listens, the peer is not this user, or the wait ran out
    };

    explicit DeepLinkForwarder(Clock &clock, QObject *parent = nullptr);
    ~DeepLinkForwarder() override;

    // Starts the exchange. `finished` follows exactly once, possibly before this returns.
    void forward(const QString &path, const QUrl &link);

    std::optional<Result> result() const { return m_result; }

signals:
    void finished(kestrevan::DeepLinkForwarder::Result result);

private:
    void sendLink();
    void readAnswer();
    void finish(Result result);

    Timer *m_deadline;
    QPointer<QLocalSocket> m_socket;
    QByteArray m_message;
    QByteArray m_answer;
    std::optional<Result> m_result;
};

} // namespace kestrevan
