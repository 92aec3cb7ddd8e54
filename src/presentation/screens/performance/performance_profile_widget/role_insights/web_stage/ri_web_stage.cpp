/*
 * Builds and arranges a web stage: wheel and legend in a left column, side content on the right,
 * an optional overlay and corner brackets on top. A resize, a zoom change or a new budget leads to
 * relayout(), which computes the layout for the current width, reruns the builders if it differs
 * from the stored one, sizes the body host, then places the overlay and brackets. The body layout
 * finds its children by slot and works from lengths the stage sets on it, so these must be set
 * before its height is read. The stage's own height queries compute a fresh layout without moving
 * a child.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/web_stage/ri_web_stage.h"

#include "core/theme/ui_scale.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_atoms.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_web_legend.h"

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

enum RiStageSlot { kRiWheelSlot = 0, kRiLegendSlot = 1, kRiSideSlot = 2 };

int riStagePx(double value)
{
    return std::isfinite(value) ? qRound(value) : 0;
}

int riPreferredHeight(const QWidget *widget, int width)
{
    if (!widget)
        return 0;
    const int wanted = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    return std::max({wanted, widget->minimumHeight(), 0});
}

void riDiscard(QWidget *widget)
{
    if (!widget)
        return;
    // The widget leaves its parent at once but is destroyed only when control returns to the event
    // loop, so a call still running in it can finish.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// The side column: as wide as the layout gives it, at least its minimum height, its content
// filling it.
class RiWebStageSide final : public QWidget {
public:
    explicit RiWebStageSide(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("web-stage-side"));
    }

    void setContent(QWidget *content, int minHeight)
    {
        if (content != m_content)
            riDiscard(m_content);
        m_content = content;
        m_minHeight = minHeight;
        if (m_content) {
            m_content->setParent(this);
            m_content->setGeometry(rect());
            // Reparenting hides a widget, so it has to be shown again.
            m_content->show();
        }
        updateGeometry();
    }

    QWidget *content() const { return m_content; }
    // Takes the minimum as an argument so the stage can measure the column for a layout that is
    // not applied yet.
    int heightFor(int width, int minHeight) const { return std::max(minHeight, riPreferredHeight(m_content, width)); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return heightFor(width, m_minHeight); }
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (m_content)
            m_content->setGeometry(rect());
    }

private:
    QPointer<QWidget> m_content;
    int m_minHeight = 0;
};

} // namespace

RiWebStageBody::RiWebStageBody(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

RiWebStageBody::~RiWebStageBody()
{
    // The layout owns its items, and takeAt() returning null on an empty list ends the loop.
    // Deleting an item leaves its widget to the widget's parent.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void RiWebStageBody::setValue(double &field, double value)
{
    // NaN never equals itself, so it always lays out again.
    if (field == value)
        return;
    field = value;
    ++m_relayoutRequests;
    invalidate();
}

void RiWebStageBody::setLeftPad(double value)
{
    setValue(m_leftPad, value);
}

void RiWebStageBody::setRadar(double value)
{
    setValue(m_radar, value);
}

void RiWebStageBody::setColumnGap(double value)
{
    setValue(m_columnGap, value);
}

void RiWebStageBody::setSideWidth(double value)
{
    setValue(m_sideWidth, value);
}

void RiWebStageBody::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *RiWebStageBody::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

void RiWebStageBody::replaceWidgetAt(int index, QWidget *widget)
{
    if (index < 0 || index > m_items.size())
        return;
    addChildWidget(widget);
    auto *item = new QWidgetItem(widget);
    if (index == m_items.size()) {
        m_items.append(item);
    } else {
        QLayoutItem *old = m_items.at(index);
        // The slot changes before the old widget goes: QLayout removes and deletes the item of a
        // child that leaves, which here would shift the later slots and delete old twice.
        m_items[index] = item;
        if (old->widget() != widget)
            riDiscard(old->widget());
        delete old;
    }
    invalidate();
}

QSize RiWebStageBody::legendSizeFor(double radar) const
{
    const QLayoutItem *legend = m_items.value(kRiLegendSlot);
    if (!legend || !legend->widget())
        return {};
    // Rounded down, so a legend capped by the wheel does not exceed the wheel's exact width.
    const int width = std::min(legend->widget()->sizeHint().width(), std::max(0, static_cast<int>(std::floor(radar))));
    return {width, riPreferredHeight(legend->widget(), width)};
}

int RiWebStageBody::sideHeight() const
{
    const QLayoutItem *side = m_items.value(kRiSideSlot);
    return side ? riPreferredHeight(side->widget(), riStagePx(m_sideWidth)) : 0;
}

int RiWebStageBody::heightFor(int radar, int sideHeight, int legendHeight)
{
    // With a 500 wheel, a 40 legend and a 16 gap, a 480 side column gives max(480, 556) = 556.
    return std::max(sideHeight, radar + zoomedPx(RiWebStageMetrics::kLegendGap) + legendHeight);
}

int RiWebStageBody::bodyHeight() const
{
    return heightFor(riStagePx(m_radar), sideHeight(), legendSizeFor(m_radar).height());
}

QRect RiWebStageBody::wheelRect(int height) const
{
    const int radar = riStagePx(m_radar);
    const int room = height - legendSizeFor(m_radar).height() - zoomedPx(RiWebStageMetrics::kLegendGap) - radar;
    // The room is what a taller side column leaves: in a body of 700 with a 500 wheel, a 40 legend
    // and a 16 gap it is 144, so the wheel starts at 72. The floor of 0 keeps the wheel from
    // starting above a body that is too short.
    return {riStagePx(m_leftPad), std::max(0, room / 2), radar, radar};
}

QRect RiWebStageBody::legendRect(int height) const
{
    const QSize legend = legendSizeFor(m_radar);
    const int x = riStagePx(m_leftPad + (m_radar - legend.width()) / 2);
    return {x, height - legend.height(), legend.width(), legend.height()};
}

QRect RiWebStageBody::sideRect() const
{
    // Sums first and rounds once, so the column's position does not collect the rounding of each
    // part.
    return {riStagePx(m_leftPad + m_radar + m_columnGap), 0, riStagePx(m_sideWidth), sideHeight()};
}

int RiWebStageBody::heightForWidth(int) const
{
    // The width is ignored because the stage has already resolved it into the radar and column
    // widths.
    return bodyHeight();
}

QSize RiWebStageBody::sizeHint() const
{
    return {riStagePx(m_leftPad + m_radar + m_columnGap + m_sideWidth), bodyHeight()};
}

QSize RiWebStageBody::minimumSize() const
{
    return {0, bodyHeight()};
}

void RiWebStageBody::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect rects[] = {wheelRect(rect.height()), legendRect(rect.height()), sideRect()};
    for (int i = 0; i < m_items.size() && i < 3; ++i)
        m_items[i]->setGeometry(rects[i].translated(rect.topLeft()));
}

RiWebStage::RiWebStage(RiWebStageOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_bodyHost(new QWidget(this)), m_body(new RiWebStageBody(m_bodyHost)),
      m_legend(new RiWebLegend), m_brackets(new RiWebBrackets(kBracketInset, this))
{
    setObjectName(QStringLiteral("web-stage"));
    m_bodyHost->setObjectName(QStringLiteral("web-stage-body"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_wheel = new QWidget;
    m_side = new RiWebStageSide;
    m_body->addWidget(m_wheel);
    m_body->addWidget(m_legend);
    m_body->addWidget(m_side);
    UiScale::follow(this, [this] {
        // Forgetting the layout makes the builders run again even when the new one happens to
        // compare equal.
        m_layout.reset();
        relayout();
    });
}

RiWebStageLayout RiWebStage::layoutFor(int width) const
{
    return riWebStageLayout(this, m_options.graphBudget, width, m_options.sideWidth);
}

void RiWebStage::setGraphBudget(std::optional<double> budget)
{
    m_options.graphBudget = budget;
    relayout();
}

void RiWebStage::rebuild(const RiWebStageLayout &layout)
{
    m_layout = layout;
    QWidget *wheel = m_options.wheelBuilder ? m_options.wheelBuilder(layout) : nullptr;
    // The slot needs a widget even without a builder, since the body finds its children by
    // position.
    m_wheel = wheel ? wheel : new QWidget;
    m_body->replaceWidgetAt(kRiWheelSlot, m_wheel);
    m_wheel->show();

    const int minHeight = m_options.sideMinHeight
                              ? riStagePx(std::max(zoomed(*m_options.sideMinHeight), layout.radar))
                              : 0;
    static_cast<RiWebStageSide *>(m_side)->setContent(m_options.sideBuilder ? m_options.sideBuilder(layout) : nullptr,
                                                       minHeight);

    riDiscard(m_overlay);
    m_overlay = m_options.overlayBuilder ? m_options.overlayBuilder(layout) : nullptr;
    if (m_overlay) {
        // Over the side column but a child of the stage, so only the stage's edges clip it.
        m_overlay->setParent(this);
        m_overlay->show();
    }

    m_body->setLeftPad(layout.leftPad);
    m_body->setRadar(layout.radar);
    m_body->setColumnGap(layout.columnGap);
    m_body->setSideWidth(layout.sideWidth);
}

void RiWebStage::relayout()
{
    const RiWebStageLayout layout = layoutFor(width());
    if (!m_layout || *m_layout != layout)
        rebuild(layout);
    const QMarginsF &pad = layout.framePad;
    const int left = riStagePx(pad.left());
    const int top = riStagePx(pad.top());
    const int hostWidth = std::max(0, width() - left - riStagePx(pad.right()));
    m_bodyHost->setGeometry(left, top, hostWidth, m_body->bodyHeight());
    // Runs the pending layout now, because placeOverlay() reads the side column's geometry.
    m_body->activate();
    m_brackets->setGeometry(rect());
    placeOverlay();
    // Comes after placeOverlay(), which raises the overlay, so that the brackets end up on top.
    m_brackets->raise();
    const int height = heightForWidth(width());
    // Only a changed height is reported: updateGeometry() makes a parent layout run again, which
    // can resize the stage and come back here.
    if (height != m_lastHeight) {
        m_lastHeight = height;
        updateGeometry();
    }
}

void RiWebStage::placeOverlay()
{
    if (!m_overlay)
        return;
    // The side's geometry is relative to the body host, the overlay's to the stage.
    const QRect side = m_side->geometry().translated(m_bodyHost->pos());
    m_overlay->setGeometry(side.x(), side.y(), side.width(), riPreferredHeight(m_overlay, side.width()));
    m_overlay->raise();
}

int RiWebStage::heightForWidth(int width) const
{
    const RiWebStageLayout layout = layoutFor(width);
    // The same minimum as in rebuild(); if the two drift apart, the reported height no longer fits
    // the body.
    const int minHeight = m_options.sideMinHeight
                              ? riStagePx(std::max(zoomed(*m_options.sideMinHeight), layout.radar))
                              : 0;
    // Measures the side content as built for the current layout, at the width it would get in this
    // one.
    const int side = static_cast<const RiWebStageSide *>(m_side)->heightFor(riStagePx(layout.sideWidth), minHeight);
    const int body = RiWebStageBody::heightFor(riStagePx(layout.radar), side, m_body->legendSizeFor(layout.radar).height());
    return riStagePx(layout.framePad.top()) + body + riStagePx(layout.framePad.bottom());
}

QSize RiWebStage::sizeHint() const
{
    const int width = std::max(this->width(), 0);
    return {width, heightForWidth(width)};
}

QSize RiWebStage::minimumSizeHint() const
{
    return {0, 0};
}

void RiWebStage::resizeEvent(QResizeEvent *)
{
    relayout();
}

} // namespace kestrevan
