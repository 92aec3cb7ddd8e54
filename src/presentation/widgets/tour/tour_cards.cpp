/*
 * Builds and paints the tour's cards and arrow, and positions a stop's tooltip in the overlay.
 * AnchoredTooltip turns a stop and its callbacks into the content of a TourTooltipCard, adds an up
 * arrow when the stop sits below its anchor, and asks tour_placement where both belong. The
 * welcome stop is left to TourWelcomeModal, whose caller takes its geometry from placedIn. Both
 * cards stack a title, a body and a button row, and share the helpers for scaling, text, labels
 * and painting.
 */
#include "presentation/widgets/tour/tour_cards.h"

#include "core/theme/ds_type.h"
#include "core/theme/tour_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/tour/tour_placement.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {
namespace {

constexpr double kCornerRadius = 2;

int cardWidthUnits(double v)
{
    return int(std::lround(UiScale::instance().scaleWidth(v)));
}

int heightUnits(double v)
{
    return int(std::lround(UiScale::instance().scaleHeight(v)));
}

// The style comes as a callable, so the callers' lambdas read the text scale when they are called,
// not when the card is built. The label has no parent until a layout adopts it.
StyledText *styledText(const QString &text, std::function<TextStyle()> style)
{
    auto *label = new StyledText(text);
    label->followStyle(std::move(style));
    return label;
}

// The search follows child order. The cards fill their button row from left to right and the
// layout adopts the buttons in that order, so the labels come out as they stand on screen.
QStringList labelsOf(const QWidget *card)
{
    QStringList labels;
    for (const CustomButton *button : card->findChildren<CustomButton *>())
        labels << button->text();
    return labels;
}

void paintCard(QWidget *card, bool border)
{
    QPainter painter(card);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen is centred on its path, so half a pixel of inset keeps the outline inside the
    // widget.
    const QRectF box = QRectF(card->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(QColor::fromRgba(tourStyle().card));
    painter.setPen(border ? QPen(QColor::fromRgba(tourStyle().accent), 1) : QPen(Qt::NoPen));
    painter.drawRoundedRect(border ? box : QRectF(card->rect()), kCornerRadius, kCornerRadius);
}

} // namespace

TourArrow::TourArrow(TourArrowDirection direction, QRgb color, double size, QWidget *parent)
    : QWidget(parent), m_direction(direction), m_color(color), m_size(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Rounded up so that the triangle is not cut off: a size of 7 gives a box of 11.2 × 7 and a
    // widget of 12 × 7.
    setFixedSize(int(std::ceil(box().width())), int(std::ceil(box().height())));
}

// The tip lies in the middle of the side pointed at. For `up` in a 16 × 10 box the corners are (8,
// 0), (16, 10) and (0, 10).
QPolygonF TourArrow::triangle(TourArrowDirection direction, QSizeF box)
{
    const double w = box.width();
    const double h = box.height();
    switch (direction) {
    case TourArrowDirection::up:
        return QPolygonF{{QPointF(w / 2, 0), QPointF(w, h), QPointF(0, h)}};
    case TourArrowDirection::down:
        return QPolygonF{{QPointF(0, 0), QPointF(w, 0), QPointF(w / 2, h)}};
    case TourArrowDirection::left:
        return QPolygonF{{QPointF(0, h / 2), QPointF(w, 0), QPointF(w, h)}};
    case TourArrowDirection::right:
        return QPolygonF{{QPointF(0, 0), QPointF(w, h / 2), QPointF(0, h)}};
    }
    return {};
}

void TourArrow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(m_color));
    painter.drawPolygon(triangle(m_direction, box()));
}

CustomButton *TourTextButton::create(const QString &label, std::function<void()> action, QWidget *parent)
{
    CustomButtonOptions options;
    options.text = label;
    options.onPressed = std::move(action);
    options.variant = ButtonVariant::Text;
    options.size = ButtonSize::Small;
    return new CustomButton(std::move(options), parent);
}

double TourTooltipCard::maxWidth()
{
    return UiScale::instance().scaleWidth(kMaxWidth);
}

TourTooltipCard::TourTooltipCard(Content content, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tour-tooltip-card"));
    auto *column = new QVBoxLayout(this);
    const int inset = cardWidthUnits(16);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);
    column->addWidget(styledText(content.title, [] { return DsType::title().withSize(UiScale::instance().scaleText(17)); }));
    column->addSpacing(heightUnits(8));
    column->addWidget(styledText(content.body, [] { return DsType::body().withSize(UiScale::instance().scaleText(12)); }));
    column->addSpacing(heightUnits(14));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (content.skipAction)
        row->addWidget(TourTextButton::create(QStringLiteral("Skip tour"), std::move(content.skipAction)));
    // The stretch takes the spare width, so Back and the primary button stay on the right even
    // without a skip button.
    row->addStretch(1);
    if (content.backAction) {
        row->addWidget(TourTextButton::create(content.backLabel, std::move(content.backAction)));
        // The gap is only for two neighbouring buttons. This test has to come before primaryAction
        // is moved out below.
        if (content.primaryAction)
            row->addSpacing(cardWidthUnits(8));
    }
    if (content.primaryAction)
        row->addWidget(CustomButton::primary(std::move(content.primaryAction),
                                             {.text = content.primaryLabel, .size = ButtonSize::Small}));
    column->addLayout(row);
    // Rounded as in AnchoredTooltip::place, so the fixed width agrees with the geometry set there.
    setFixedWidth(int(std::lround(maxWidth())));
}

QStringList TourTooltipCard::buttonLabels() const
{
    return labelsOf(this);
}

void TourTooltipCard::paintEvent(QPaintEvent *)
{
    paintCard(this, true);
}

TourWelcomeModal::TourWelcomeModal(const TourStop &stop, std::function<void()> next, std::function<void()> skip,
                                   QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tour-welcome-modal"));
    auto *column = new QVBoxLayout(this);
    const int inset = cardWidthUnits(22);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);
    column->addWidget(styledText(stop.title(), [] { return DsType::title().withSize(UiScale::instance().scaleText(19)); }));
    column->addSpacing(heightUnits(12));
    column->addWidget(styledText(stop.body(), [] { return DsType::body().withSize(UiScale::instance().scaleText(13)); }));
    column->addSpacing(heightUnits(18));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(TourTextButton::create(QStringLiteral("Skip tour"), std::move(skip)));
    row->addStretch(1);
    row->addWidget(CustomButton::primary(std::move(next), {.text = stop.primaryButtonLabel(), .size = ButtonSize::Medium}));
    column->addLayout(row);
}

QStringList TourWelcomeModal::buttonLabels() const
{
    return labelsOf(this);
}

QRect TourWelcomeModal::placedIn(QSize size) const
{
    const int margin = cardWidthUnits(kSideMargin);
    // At a scale of 1 an overlay 400 wide leaves 400 - 48 = 352 for the card, and one 1000 wide
    // gives the full 420. Below 48 the difference is negative and the outer max holds the width at
    // 0.
    const int width = std::max(0, std::min(cardWidthUnits(kMaxWidth), size.width() - 2 * margin));
    // heightForWidth gives -1 when the layout has no height that depends on width; the size hint
    // stands in then.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    return {(size.width() - width) / 2, (size.height() - height) / 2, width, height};
}

void TourWelcomeModal::paintEvent(QPaintEvent *)
{
    paintCard(this, false);
}

AnchoredTooltip::AnchoredTooltip(Options options, QWidget *overlay) : QObject(overlay)
{
    const TourStop &stop = *options.stop;
    m_placement = stop.placement();
    // Card and arrow stay null for this stop, which is why place() starts with a null check.
    if (m_placement == TourPlacement::welcomeModal)
        return;
    TourTooltipCard::Content content;
    content.title = stop.title();
    content.body = stop.body();
    content.primaryLabel = options.primaryLabelOverride.value_or(stop.primaryButtonLabel());
    content.primaryAction = std::move(options.onNext);
    // An empty callback stays empty here, and the card then leaves out its button.
    content.backAction = std::move(options.onBack);
    if (stop.showSkip())
        content.skipAction = std::move(options.onSkip);
    m_card = new TourTooltipCard(std::move(content), overlay);
    if (m_placement == TourPlacement::belowAnchor)
        m_arrow =
            new TourArrow(TourArrowDirection::up, tourStyle().accent, tour_placement::kArrowSize, overlay);
    place(options.overlaySize, options.anchorRect);
    m_card->show();
}

AnchoredTooltip::~AnchoredTooltip()
{
    // Both are children of the overlay, not of this object, so they must be deleted here. If the
    // overlay destroyed them first, the QPointers are null and the deletes do nothing.
    delete m_card;
    delete m_arrow;
}

void AnchoredTooltip::place(QSizeF overlaySize, std::optional<QRectF> anchorRect)
{
    if (!m_card)
        return;
    const double w = TourTooltipCard::maxWidth();
    const int cardWidth = int(std::lround(w));
    const int cardHeight = m_card->heightForWidth(cardWidth) > 0 ? m_card->heightForWidth(cardWidth)
                                                                 : m_card->sizeHint().height();
    const tour_placement::CardPlacement placed =
        m_placement == TourPlacement::belowAnchor ? tour_placement::belowAnchor(overlaySize, anchorRect, w)
                                                  : tour_placement::centered(overlaySize, anchorRect, w, cardHeight);
    m_card->setGeometry(int(std::lround(placed.topLeft.x())), int(std::lround(placed.topLeft.y())), cardWidth,
                        cardHeight);
    if (m_arrow) {
        // A placement without an arrow position hides the arrow but keeps it, so a later place()
        // can show it again.
        m_arrow->setVisible(placed.arrowTopLeft.has_value());
        if (placed.arrowTopLeft)
            m_arrow->move(int(std::lround(placed.arrowTopLeft->x())), int(std::lround(placed.arrowTopLeft->y())));
    }
}

} // namespace kestrevan
