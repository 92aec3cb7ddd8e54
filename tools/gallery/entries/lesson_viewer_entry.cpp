// The lesson viewer over a stand-in web view: the loading overlay at 45 %, the error panel of a
// failed load, and the coming-soon dialog a replay link opens.
#include "../gallery_registry.h"
#include "first_frames.h"

#include "platform/embedded_web_view.h"
#include "presentation/screens/lessons/lesson_viewer_screen.h"

#include <QPainter>
#include <QPointer>

namespace kestrevan::gallery {
namespace {

const QString kGalleryLessonPage = QStringLiteral("https://lessons.example.test/v/7000000001/lesson.html");

// What the stand-in page does once it is told to load.
enum class GalleryPageScript { Progress, Fail, ReplayLink };

// A flat stand-in for the lesson page.
class GalleryLessonPageView final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x0B, 0x1A, 0x12));
        painter.setPen(QColor(0x5A, 0x7A, 0x66));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("lesson page"));
    }
};

class GalleryWebPage final : public platform::WebPage {
public:
    GalleryWebPage(QWidget *parent, platform::WebPageCallbacks callbacks, GalleryPageScript script)
        : m_view(new GalleryLessonPageView(parent)), m_callbacks(std::move(callbacks)), m_script(script)
    {
    }
    ~GalleryWebPage() override { delete m_view.data(); }

    QWidget *widget() const override { return m_view; }
    void load(const QUrl &url) override
    {
        QMetaObject::invokeMethod(m_view, [this, url] {
            switch (m_script) {
            case GalleryPageScript::Progress:
                m_callbacks.progressChanged(45);
                break;
            case GalleryPageScript::Fail:
                m_callbacks.loadError({url, true}, {QStringLiteral("net::ERR_CONNECTION_RESET"),
                                                    QStringLiteral("ConnectionErrorDomain")});
                break;
            case GalleryPageScript::ReplayLink:
                m_callbacks.progressChanged(100);
                m_callbacks.navigation({QUrl(QStringLiteral("https://lessons.example.test/v/replay.html")), true, true});
                break;
            }
        }, Qt::QueuedConnection);
    }
    void evaluate(const QString &, QObject *, ScriptDone) override {}

private:
    QPointer<QWidget> m_view;
    platform::WebPageCallbacks m_callbacks;
    GalleryPageScript m_script;
};

class GalleryWebView final : public platform::EmbeddedWebView {
public:
    explicit GalleryWebView(GalleryPageScript script) : m_script(script) {}
    std::unique_ptr<platform::WebPage> createPage(QWidget *parent, platform::WebPageCallbacks callbacks) override
    {
        return std::make_unique<GalleryWebPage>(parent, std::move(callbacks), m_script);
    }

private:
    GalleryPageScript m_script;
};

Entry lessonViewerEntry(const QString &state, const QString &description, GalleryPageScript script)
{
    return Entry{QStringLiteral("lesson_viewer_") + state, description, kWindowSizes, [script] {
                     static GalleryWebView progress(GalleryPageScript::Progress);
                     static GalleryWebView fail(GalleryPageScript::Fail);
                     static GalleryWebView replay(GalleryPageScript::ReplayLink);
                     LessonViewerServices services;
                     services.webView = script == GalleryPageScript::Progress ? &progress
                         : script == GalleryPageScript::Fail                  ? &fail
                                                                              : &replay;
                     auto screen = std::make_unique<LessonViewerScreen>(QStringLiteral("7000000001"),
                                                                        kGalleryLessonPage, std::move(services));
                     waitForFirstFrames(screen.get());
                     return screen;
                 }};
}

const Registration kLessonViewerOverlay(lessonViewerEntry(
    QStringLiteral("overlay"), QStringLiteral("Lesson viewer: opening the review, 45 % loaded"),
    GalleryPageScript::Progress));
const Registration kLessonViewerError(lessonViewerEntry(
    QStringLiteral("error"), QStringLiteral("Lesson viewer: the review failed to load"), GalleryPageScript::Fail));
const Registration kLessonViewerComingSoon(lessonViewerEntry(
    QStringLiteral("coming_soon"), QStringLiteral("Lesson viewer: a replay link opens the coming-soon dialog"),
    GalleryPageScript::ReplayLink));

} // namespace
} // namespace kestrevan::gallery
