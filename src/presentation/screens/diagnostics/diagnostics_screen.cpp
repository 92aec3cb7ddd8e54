/*
 * Shows a diagnostics report with a bar for going back, copying and refreshing. The first show or
 * a refresh starts a collection, which swaps the report box for a loader until the collector calls
 * back with the text. Two separate steps bring the widgets in line with the state: one for the
 * collecting flag and the report, one for the copied notice, which a timer takes away again. Code
 * that changes one of these flags must call the matching step afterwards.
 */
#include "presentation/screens/diagnostics/diagnostics_screen.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/ds_type.h"
#include "core/theme/ui_scale.h"
#include "core/utils/clock.h"
#include "core/utils/timer.h"
#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/header_band.h"
#include "presentation/widgets/display/mark_loader.h"
#include "presentation/widgets/display/selectable_text.h"
#include "presentation/widgets/motion/cross_fade_switcher.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {

namespace {

// An icon action of the screen's bar: the icon in the bar's colour, dimmed while disabled.
class DiagnosticsBarButton final : public PressableWidget {
public:
    static constexpr int kSide = 40;
    static constexpr int kIconSide = 22;
    static constexpr double kDisabledOpacity = 0.38;

    DiagnosticsBarButton(const QString &icon, const QString &tooltip, QRgb color, std::function<void()> action)
        : PressableWidget(PressableSurfaceParams{}), m_icon(icon), m_color(color), m_action(std::move(action))
    {
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setFocusPolicy(Qt::StrongFocus);
    }

    QSize sizeHint() const override
    {
        // Rounded up to whole pixels, so the button is never smaller than its zoomed side.
        const int side = int(std::ceil(zoomed(kSide)));
        return {side, side};
    }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override
    {
        // Centred on the button: at zoom 1 a 22 icon in a 40 side leaves 9 on each edge.
        const double side = zoomed(kIconSide);
        SvgIcon::paint(painter, QRectF(rect.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), m_icon,
                       m_color);
    }
    double paintOpacity() const override { return isEnabled() ? 1.0 : kDisabledOpacity; }
    void onActivated() override
    {
        if (m_action)
            m_action();
    }

private:
    QString m_icon;
    QRgb m_color;
    std::function<void()> m_action;
};

// The filled, rounded box the report sits in.
class DiagnosticsReportBox final : public QWidget {
public:
    explicit DiagnosticsReportBox(const DiagnosticsScreenStyle &style) : m_style(style)
    {
        auto *layout = new QVBoxLayout(this);
        // Read once, when the box is built; a later zoom change does not alter these margins.
        const int padding = int(std::lround(zoomed(style.reportPadding)));
        layout->setContentsMargins(padding, padding, padding, padding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), m_style.reportRadius, m_style.reportRadius);
        painter.fillPath(box, QColor::fromRgba(m_style.reportFill));
    }

private:
    DiagnosticsScreenStyle m_style;
};

// One transition serves both directions, so the notice fades in and out over the same 220 ms.
SwitchTransition diagnosticsNoticeTransition()
{
    SwitchTransition transition;
    transition.inDuration = DiagnosticsScreen::kNoticeFade;
    transition.outDuration = DiagnosticsScreen::kNoticeFade;
    transition.inCurve = MotionCurve(Easing::cubicBezier(0.22, 1.0, 0.36, 1.0));
    transition.outCurve = MotionCurves::exitReverse();
    return transition;
}

} // namespace

// The services are moved into their member first, and the collector and the timer are then built
// from that member. This relies on m_services being declared before them in the class. Both are
// children of the screen and are destroyed with it.
DiagnosticsScreen::DiagnosticsScreen(DiagnosticsScreenServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)),
      m_collector(new DiagnosticsCollector(m_services.sources, this)),
      m_copiedTimer(m_services.clock ? new Timer(*m_services.clock, this) : new Timer(this))
{
    m_copiedTimer->setSingleShot(true);
    // A single shot: each copy starts it afresh, and its timeout clears the flag before the notice
    // is synced.
    m_copiedTimer->setInterval(kCopiedFor);
    connect(m_copiedTimer, &Timer::timeout, this, [this] {
        m_copied = false;
        syncNotice();
    });

    // The bar: back on the left; copy, refresh and 8 px on the right.
    auto *bar = new QWidget;
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(int(zoomed(8)), 0, 0, 0);
    barLayout->setSpacing(0);
    m_back = new DiagnosticsBarButton(QStringLiteral(":/assets/icons/arrow-back.svg"), QStringLiteral("Back"),
                                      m_style.barForeground, [this] {
                                          if (m_services.goBack)
                                              m_services.goBack();
                                      });
    m_copy = new DiagnosticsBarButton(QStringLiteral(":/assets/icons/content-copy.svg"),
                                      QStringLiteral("Copy to clipboard"), m_style.barForeground,
                                      [this] { copyReport(); });
    // Refresh stays enabled while collecting; only the copy button is switched off then.
    m_refresh = new DiagnosticsBarButton(QStringLiteral(":/assets/icons/refresh.svg"), QStringLiteral("Refresh"),
                                         m_style.barForeground, [this] { collectDiagnostics(); });
    barLayout->addWidget(m_back);
    barLayout->addStretch(1);
    barLayout->addWidget(m_copy);
    barLayout->addWidget(m_refresh);
    barLayout->addSpacing(int(zoomed(8)));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    const int side = int(zoomed(32));
    column->setContentsMargins(side, int(zoomed(8)), side, side);
    column->setSpacing(0);
    m_header = new HeaderBand(QStringLiteral("Diagnostics"),
                              QStringLiteral("What Kestrevan sees on this PC. Copy it into a support request."),
                              QStringLiteral("diagnostics.header"), QStringLiteral("Troubleshooting"));
    column->addWidget(m_header);
    m_notice = new CrossFadeSwitcher(Qt::AlignLeft | Qt::AlignVCenter);
    // The row keeps its height whether or not the notice shows, so the report below does not jump
    // when it comes and goes.
    m_notice->setFixedHeight(int(zoomed(32)));
    // The switcher starts on an empty widget with an empty key, the state that stands for no
    // notice when the key is compared later.
    m_notice->switchTo(new QWidget, QString(), diagnosticsNoticeTransition());
    column->addWidget(m_notice);

    m_loaderBox = new QWidget;
    auto *loaderLayout = new QVBoxLayout(m_loaderBox);
    const int loaderGap = int(zoomed(48));
    loaderLayout->setContentsMargins(0, loaderGap, 0, loaderGap);
    m_loader = new MarkLoader(kCollectingLabel, 40);
    loaderLayout->addWidget(m_loader, 0, Qt::AlignHCenter);
    column->addWidget(m_loaderBox);

    m_reportBox = new DiagnosticsReportBox(m_style);
    TextStyle code = AppTextStyles::code().withColor(m_style.reportText);
    m_reportText = new SelectableText(QString(), code, m_style.reportLineHeight);
    m_reportText->setAccessibleName(QStringLiteral("Diagnostics report"));
    m_reportBox->layout()->addWidget(m_reportText);
    column->addWidget(m_reportBox);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the content leave their background unpainted, so the colour filled by the
    // screen's own paint event shows through.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(scroll, 1);
    // The collecting flag starts true, so the loader is visible and the report box hidden before
    // the first collection has begun.
    sync();
}

DiagnosticsScreen::~DiagnosticsScreen() = default;

void DiagnosticsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again. Only the first one collects; after
    // that the report stays until a refresh.
    if (m_shown)
        return;
    m_shown = true;
    collectDiagnostics();
}

void DiagnosticsScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgba(m_style.background));
}

// Syncs before it starts the collector, so the loader replaces the old report and copying is off
// while the work runs. The old text stays in m_report until the new one arrives.
void DiagnosticsScreen::collectDiagnostics()
{
    m_collecting = true;
    sync();
    // The collector is this screen's: a report that ends after the screen closed goes nowhere.
    m_collector->collect([this](const QString &report) {
        m_report = report;
        m_collecting = false;
        sync();
    });
}

void DiagnosticsScreen::copyReport()
{
    // The button is disabled in this state, but the method is public and can be called directly,
    // and the text held now may be empty or from the previous collection.
    if (m_collecting)
        return;
    if (m_services.copyToClipboard)
        m_services.copyToClipboard(m_report);
    // Restarted on each copy, so the notice stays for the full 2 s after the last one: copies at 0
    // s and 1.5 s keep it until 3.5 s.
    m_copiedTimer->stop();
    m_copied = true;
    m_copiedTimer->start();
    syncNotice();
}

// The loader and the report box are never visible together. The text is set only when a collection
// is over, so the hidden box is not laid out for nothing.
void DiagnosticsScreen::sync()
{
    m_copy->setEnabled(!m_collecting);
    m_loaderBox->setVisible(m_collecting);
    m_reportBox->setVisible(!m_collecting);
    if (!m_collecting)
        m_reportText->setText(m_report);
}

void DiagnosticsScreen::syncNotice()
{
    // Does nothing when the switcher already shows the wanted state, so a second copy during the
    // notice extends its time without fading it in again.
    if (m_copied == (m_notice->currentKey() == QLatin1String("copied")))
        return;
    if (m_copied) {
        auto *text = new StyledText(kCopiedNotice, DsType::small());
        m_notice->switchTo(text, QStringLiteral("copied"), diagnosticsNoticeTransition());
    } else {
        m_notice->switchTo(new QWidget, QString(), diagnosticsNoticeTransition());
    }
}

} // namespace kestrevan
