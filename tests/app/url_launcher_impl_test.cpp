/*
 * Checks that the launcher passes a URL to the handler Qt has registered for its scheme, using a
 * recording object in place of a real program.
 */
#include "app/url_launcher_impl.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <gtest/gtest.h>

using namespace kestrevan;

namespace {

// Stands in for the desktop's handler of a scheme, so nothing outside the test is started.
class SchemeHandler : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

TEST(UrlLauncherImpl, HandsTheUrlToTheHandlerOfItsScheme)
{
    SchemeHandler handler;
    QDesktopServices::setUrlHandler("kestrevan-test", &handler, "open");
    host::UrlLauncherImpl launcher;
    EXPECT_EQ(launcher.kind(), platform::ServiceKind::UrlLauncher);
    EXPECT_TRUE(launcher.isAvailable());

    EXPECT_TRUE(launcher.openUrl(QUrl("kestrevan-test://rungameid/570")));
    EXPECT_EQ(handler.opened, QList<QUrl>{QUrl("kestrevan-test://rungameid/570")});

    // A null URL and one with no scheme are both refused, and neither reaches the recorder.
    EXPECT_FALSE(launcher.openUrl(QUrl()));
    EXPECT_FALSE(launcher.openUrl(QUrl("no-scheme-here")));
    EXPECT_EQ(handler.opened.size(), 1);
    // The registration is process-wide, so it must not outlast the local handler.
    QDesktopServices::unsetUrlHandler("kestrevan-test");
}

#include "url_launcher_impl_test.moc"
