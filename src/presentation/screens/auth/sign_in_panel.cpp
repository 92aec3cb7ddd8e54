/*
 * Puts the given content in a bordered frame, centres that frame in a column and lets the column
 * scroll when it is taller than the view. The scroll area and the column paint no background, so
 * the colour filled in paintEvent shows around the frame. Lengths that depend on the zoom are set
 * in applyUnits, once at construction and again on each unit change.
 */
#include "presentation/screens/auth/sign_in_panel.h"

#include "core/theme/onboarding_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/custom_container.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrevan {

SignInPanel::SignInPanel(QWidget *content, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sign-in-panel"));
    CustomContainerOptions options;
    options.backgroundColor = signInPanelStyle().fill;
    options.borderColor = signInPanelStyle().border;
    options.paddingHorizontal = kPadding;
    options.paddingVertical = kPadding;
    options.alignment = QPointF(-1, -1);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_frame = new CustomContainer(content, options);
    m_frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // The frame in the middle of a column as wide as the view, centred when it fits.
    m_column = new QWidget;
    m_column->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(m_column);
    rows->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // The large stretch gives the frame nearly all the width until its maximum stops it, and the
    // side stretches share the rest. At zoom 1 a 1000 wide column has 952 inside its margins: the
    // frame takes 440 and about 256 stays on each side.
    row->addWidget(m_frame, 100);
    row->addStretch(1);
    rows->addLayout(row);
    rows->addStretch(1);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    // QScrollArea::setWidget turns the widget's autoFillBackground on, so switching it off has to
    // come after this call.
    m_scroll->setWidget(m_column);
    // The scroll area fills what it holds; the page's own dark ground shows through instead.
    m_column->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    applyUnits();
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, &SignInPanel::applyUnits);
}

void SignInPanel::applyUnits()
{
    m_frame->setMaximumWidth(zoomedPx(kMaxWidth));
    const int margin = zoomedPx(kMargin);
    m_column->layout()->setContentsMargins(margin, margin, margin, margin);
}

void SignInPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(signInPanelStyle().background));
}

} // namespace kestrevan
