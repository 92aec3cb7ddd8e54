/*
 * Builds the failure view as one column of icon, title, message and retry button, and supplies the
 * two small painted widgets it needs. One draws a tinted icon; the other draws the retry button's
 * icon and label together. Both compute their size from the current zoom and ask for a new layout
 * when UiScale reports changed units.
 */
#include "presentation/widgets/status/app_error_widget.h"

#include "core/theme/ds_type.h"
#include "core/theme/status_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/zoomed_spacing.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {

namespace {

// A square icon of a fixed design size, tinted.
class TintedIcon final : public QWidget {
public:
    TintedIcon(QString path, double size, QRgb tint, QWidget *parent)
        : QWidget(parent), m_path(std::move(path)), m_size(size), m_tint(tint)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // sizeHint() depends on the zoom, and a layout may keep an old hint until updateGeometry()
        // tells it to ask again.
        connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] { updateGeometry(); });
    }
    QSize sizeHint() const override
    {
        // Rounds to the nearest whole pixel: a zoomed size of 70.4 gives a 70 by 70 square.
        const int side = static_cast<int>(std::round(zoomed(m_size)));
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SvgIcon::paint(painter, rect(), m_path, m_tint);
    }

private:
    QString m_path;
    double m_size;
    QRgb m_tint;
};

// The button's content: the refresh icon and the label, in the button's foreground.
class RetryContent final : public QWidget {
public:
    explicit RetryContent(QWidget *parent = nullptr) : QWidget(parent)
    {
        // Lets presses fall through to the button beneath; otherwise this child would be the one
        // to receive them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(AppErrorWidget::kRetryLabel);
        connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] { updateGeometry(); });
    }
    QSize sizeHint() const override
    {
        const TextStyle style = CustomButton::labelStyleFor(ButtonSize::Medium);
        // Icon, gap and label in a row, the same measures paintEvent() uses, so change both
        // together. Rounding up keeps a fraction from cutting the text: 16 + 8 + 61.3 = 85.3 asks
        // for 86.
        const double width = zoomed(16) + zoomed(8) + TextPainter::width(style, AppErrorWidget::kRetryLabel);
        return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(std::max(zoomed(16), style.lineHeight())))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Read from the palette at each paint, so icon and label share whatever foreground the
        // palette holds at that time.
        const QRgb ink = palette().color(QPalette::ButtonText).rgba();
        const double icon = zoomed(16);
        const QSize hint = sizeHint();
        // Centres icon and label as one group: 100 pixels available and a hint of 86 leave 7 on
        // the left.
        const double left = (width() - hint.width()) / 2.0;
        SvgIcon::paint(painter, QRectF(left, (height() - icon) / 2, icon, icon), AppErrorWidget::kRefreshPath, ink);
        TextStyle style = CustomButton::labelStyleFor(ButtonSize::Medium).withColor(ink);
        TextPainter::draw(painter, QRectF(left + icon + zoomed(8), 0, width() - left - icon - zoomed(8), height()),
                          Qt::AlignLeft | Qt::AlignVCenter, AppErrorWidget::kRetryLabel, style);
    }
};

} // namespace

AppErrorWidget::AppErrorWidget(const QString &title, const QString &message, std::function<void()> onRetry,
                               QWidget *parent)
    : QWidget(parent)
{
    auto *gaps = new ZoomedSpacing(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The layout's own spacing is zero, so the distances come from the gaps added between the
    // items.
    column->setSpacing(0);
    // This stretch and the one at the end share the spare height equally, which keeps the group
    // vertically centred.
    column->addStretch();
    column->addWidget(new TintedIcon(kIconPath, kIconSize, appErrorStyle().icon, this), 0, Qt::AlignHCenter);
    gaps->add(column, 16);
    m_title = new DisplayText(title, [] {
        TextStyle s = DsType::title();
        s.weight = 600;
        return s;
    }, Qt::AlignHCenter, 0, this);
    m_title->setObjectName(QStringLiteral("app-error-title"));
    column->addWidget(m_title);
    gaps->add(column, 8);
    m_message = new DisplayText(
        message, [] { return DsType::body().withColor(appErrorStyle().message); }, Qt::AlignHCenter, 0, this);
    m_message->setObjectName(QStringLiteral("app-error-message"));
    column->addWidget(m_message);
    gaps->add(column, 24);
    CustomButtonOptions options;
    // Made without a parent because the button that takes it does not exist yet.
    options.customContent = new RetryContent;
    options.onPressed = std::move(onRetry);
    options.variant = ButtonVariant::Filled;
    m_retry = new CustomButton(options, this);
    // The label is painted by the content and not passed as button text, so the name is set here
    // for assistive technology.
    m_retry->setAccessibleName(kRetryLabel);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch();
}

} // namespace kestrevan
