#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <vector>

namespace kestrevan {

// The process-wide receiver of accepted deep links: the link the process was started with and
// those later copies forwarded. Whoever handles them (the sign-in) sets a handler; links that
// arrive before there is one are held and handed over, in order, when it is set. Each link reaches
// a handler exactly once.
class DeepLinkReceiver final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const QUrl &)>;

    explicit DeepLinkReceiver(QObject *parent = nullptr) : QObject(parent) {}

    // Replaces the handler; held links go to it at once. When `context` is destroyed the handler
    // is dropped and links are held again.
    void setHandler(QObject *context, Handler handler);
    void clearHandler();
    bool hasHandler() const { return m_handler && m_context; }

    // Hands `link` to the handler, or holds it until one is set.
    void deliver(const QUrl &link);

    qsizetype heldCount() const { return qsizetype(m_held.size()); }

private:
    QPointer<QObject> m_context;
    Handler m_handler;
    std::vector<QUrl> m_held;
};

} // namespace kestrevan
