#include "core/services/deep_links/deep_link_forwarder.h"

#include "core/services/deep_links/deep_link.h"
#include "core/services/deep_links/deep_link_socket.h"
#include "core/utils/timer.h"

#include <QLocalSocket>

namespace kestrevan {

using namespace deep_links;

namespace {

// Longer than either answer: anything past it is not one of ours.
constexpr qsizetype kMaxAnswerBytes = 16;

} // namespace

DeepLinkForwarder::DeepLinkForwarder(Clock &clock, QObject *parent)
    : QObject(parent), m_deadline(new Timer(clock, this))
{
    m_deadline->setSingleShot(true);
    connect(m_deadline, &Timer::timeout, this, [this] { finish(Result::NoAnswer); });
}

DeepLinkForwarder::~DeepLinkForwarder() = default;

void DeepLinkForwarder::forward(const QString &path, const QUrl &link)
{
    Q_ASSERT(!m_socket && !m_result);
    m_message = link.toEncoded() + '\n';
    m_socket = new QLocalSocket(this);
    m_socket->setReadBufferSize(kMaxAnswerBytes);
    connect(m_socket, &QLocalSocket::connected, this, &DeepLinkForwarder::sendLink);
    connect(m_socket, &QLocalSocket::readyRead, this, &DeepLinkForwarder::readAnswer);
    connect(m_socket, &QLocalSocket::errorOccurred, this, [this] {
        readAnswer(); // an answer may sit in the buffer when the peer closed right after it
        finish(Result::NoAnswer);
    });
    connect(m_socket, &QLocalSocket::disconnected, this, [this] {
        readAnswer();
        finish(Result::NoAnswer);
    });
    m_deadline->start(kExchangeTimeout);
    m_socket->connectToServer(path);
}

void DeepLinkForwarder::sendLink()
{
    if (m_result)
        return;
    if (!peerIsThisUser(*m_socket)) {
        qWarning().noquote() << "[DeepLink] the link socket belongs to another user; not forwarding";
        finish(Result::NoAnswer);
        return;
    }
    m_socket->write(m_message);
    m_socket->flush();
}

void DeepLinkForwarder::readAnswer()
{
    if (m_result || !m_socket || !m_socket->isOpen())
        return;
    m_answer += m_socket->read(kMaxAnswerBytes - m_answer.size());
    if (m_answer == kAcceptedAnswer)
        finish(Result::Delivered);
    else if (m_answer == kRefusedAnswer)
        finish(Result::Refused);
    else if (m_answer.contains('\n') || m_answer.size() >= kMaxAnswerBytes)
        finish(Result::NoAnswer);
}

void DeepLinkForwarder::finish(Result result)
{
    if (m_result)
        return;
    m_result = result;
    m_deadline->stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    emit finished(result);
}

} // namespace kestrevan
