#pragma once

#include "platform/url_launcher.h"

#include <QList>
#include <QUrl>

namespace kestrevan::test {

// Opens what it is asked to and says whether it could.
class RecordingUrlLauncher final : public platform::UrlLauncher {
public:
    bool openUrl(const QUrl &url) override
    {
        opened.append(url);
        return answer;
    }
    QList<QUrl> opened;
    bool answer = true;
};

} // namespace kestrevan::test
