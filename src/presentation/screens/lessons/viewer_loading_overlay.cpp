/*
 * Stacks a loader, a title and a percentage in one vertically centred column and fills the area
 * behind them with the lesson viewer's background colour. The constructor builds the column with
 * the percentage hidden. After that, setProgress stores a new number, rewrites the percentage and
 * decides whether it shows.
 */
#include "presentation/screens/lessons/viewer_loading_overlay.h"

#include "core/theme/bundled_fonts.h"
#include "core/theme/lesson_styles.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/zoomed_spacing.h"
#include "presentation/widgets/status/kestrevan_loader.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

// Called from lambdas rather than once up front, so the overlay colours are looked up again
// whenever the style is asked for.
TextStyle lessonOverlayText(double size, int weight, double spacing, QRgb color)
{
    TextStyle style;
    style.family = fonts::kRajdhani;
    style.size = size;
    style.weight = weight;
    style.letterSpacing = spacing;
    style.color = color;
    return style;
}

} // namespace

ViewerLoadingOverlay::ViewerLoadingOverlay(QWidget *parent)
    : QWidget(parent), m_loader(new KestrevanLoader(lessonViewerStyle().loaderSize, this)),
      m_title(new DisplayText(
          kTitle, [] { return lessonOverlayText(15, 700, 0.6, lessonViewerStyle().overlayTitle); },
          Qt::AlignHCenter, 1, this)),
      m_progressText(new DisplayText(
          QString(), [] { return lessonOverlayText(12, 600, 0.4, lessonViewerStyle().overlayProgress); },
          Qt::AlignHCenter, 1, this))
{
    auto *gaps = new ZoomedSpacing(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(m_loader, 0, Qt::AlignHCenter);
    gaps->add(column, 10);
    column->addWidget(m_title);
    gaps->add(column, 4);
    column->addWidget(m_progressText);
    column->addStretch();
    // The stretches above and below centre the column, so without the kept space the loader and
    // title would move up by half the percentage's height when it appears.
    QSizePolicy keep = m_progressText->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_progressText->setSizePolicy(keep);
    m_progressText->setVisible(false);
}

void ViewerLoadingOverlay::setProgress(int progress)
{
    // m_progress starts at 0, so a first call with 0 ends here and the percentage stays hidden.
    if (progress == m_progress)
        return;
    m_progress = progress;
    m_progressText->setText(QString::number(progress) + QLatin1Char('%'));
    // Hidden rather than removed, so the title does not jump when the figure appears.
    m_progressText->setVisible(progress > 0);
}

void ViewerLoadingOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(lessonViewerStyle().background));
}

} // namespace kestrevan
