#include "core/services/deep_links/deep_link_receiver.h"

namespace kestrevan {

void DeepLinkReceiver::setHandler(QObject *context, Handler handler)
{
    m_context = context;
    m_handler = std::move(handler);
    // Taken out first: a handler that sets another handler must not see a link twice.
    std::vector<QUrl> held;
    held.swap(m_held);
    for (qsizetype i = 0; i < qsizetype(held.size()); ++i) {
        if (!hasHandler()) {
            m_held.insert(m_held.begin(), held.begin() + i, held.end());
            return;
        }
        m_handler(held[size_t(i)]);
    }
}

void DeepLinkReceiver::clearHandler()
{
    m_context.clear();
    m_handler = nullptr;
}

void DeepLinkReceiver::deliver(const QUrl &link)
{
    if (hasHandler())
        m_handler(link);
    else
        m_held.push_back(link);
}

} // namespace kestrevan
