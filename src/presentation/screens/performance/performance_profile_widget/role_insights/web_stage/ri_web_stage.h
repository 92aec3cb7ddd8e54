#pragma once

#include "presentation/screens/performance/performance_profile_widget/role_insights/web_stage/ri_web_stage_layout.h"

#include <QLayout>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class RiWebBrackets;
class RiWebLegend;

// Lays out a web stage's three children, in this order: the wheel (radar × radar), the legend
// (at most radar wide, centred under the wheel at the bottom) and the side column (sideWidth
// wide, as tall as it wants, after the wheel and the gap). The body is as tall as the side column
// or the wheel, 16 px and the legend, whichever is more; the wheel is centred in the room above
// the legend.
class RiWebStageBody final : public QLayout {
public:
    explicit RiWebStageBody(QWidget *parent = nullptr);
    ~RiWebStageBody() override;

    // Each setter lays out again only when the value changes (NaN always counts as a change).
    void setLeftPad(double value);
    void setRadar(double value);
    void setColumnGap(double value);
    void setSideWidth(double value);
    double leftPad() const { return m_leftPad; }
    double radar() const { return m_radar; }
    double columnGap() const { return m_columnGap; }
    double sideWidth() const { return m_sideWidth; }
    // Layouts the setters asked for since creation.
    int relayoutRequests() const { return m_relayoutRequests; }
    // max(side column, wheel + 16 + legend).
    static int heightFor(int radar, int sideHeight, int legendHeight);
    // The legend's width and height under a wheel of `radar`.
    QSize legendSizeFor(double radar) const;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    // Puts `widget` in slot `index` (0 wheel, 1 legend, 2 side), deleting what held it.
    void replaceWidgetAt(int index, QWidget *widget);

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

    // The body's height, and where each child goes in a body of `height`.
    int bodyHeight() const;
    QRect wheelRect(int height) const;
    QRect legendRect(int height) const;
    QRect sideRect() const;

private:
    int sideHeight() const;
    void setValue(double &field, double value);

    QList<QLayoutItem *> m_items;
    double m_leftPad = 0;
    double m_radar = 0;
    double m_columnGap = 0;
    double m_sideWidth = 0;
    int m_relayoutRequests = 0;
};

struct RiWebStageOptions {
    // A height budget for the graph; none measures the screen.
    std::optional<double> graphBudget{};
    // The side column's wanted width, in design pixels.
    double sideWidth = 340;
    std::function<QWidget *(const RiWebStageLayout &)> wheelBuilder{};
    std::function<QWidget *(const RiWebStageLayout &)> sideBuilder{};
    // At least this (and the wheel's side) tall, in design pixels; none leaves it free.
    std::optional<double> sideMinHeight{};
    // Laid over the top of the side column, pinned to its left, top and right; none for nothing.
    std::function<QWidget *(const RiWebStageLayout &)> overlayBuilder{};
};

// The stage both web views build on: the layout for its width, the wheel, the legend and the side
// column in a body inset by the frame's margins, and the corner brackets over everything. The
// builders run again whenever the layout changes.
class RiWebStage : public QWidget {
    Q_OBJECT

public:
    static constexpr double kBracketInset = 12;

    explicit RiWebStage(RiWebStageOptions options, QWidget *parent = nullptr);

    void setGraphBudget(std::optional<double> budget);
    const RiWebStageOptions &options() const { return m_options; }
    // The layout the children were built from.
    const std::optional<RiWebStageLayout> &layout() const { return m_layout; }
    RiWebStageLayout layoutFor(int width) const;

    RiWebStageBody *body() const { return m_body; }
    QWidget *bodyHost() const { return m_bodyHost; }
    QWidget *wheel() const { return m_wheel; }
    RiWebLegend *legend() const { return m_legend; }
    // The column keyed "web-stage-side".
    QWidget *side() const { return m_side; }
    QWidget *overlay() const { return m_overlay; }
    RiWebBrackets *brackets() const { return m_brackets; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();
    void rebuild(const RiWebStageLayout &layout);
    void placeOverlay();

    RiWebStageOptions m_options;
    std::optional<RiWebStageLayout> m_layout;
    QWidget *m_bodyHost;
    RiWebStageBody *m_body;
    QWidget *m_wheel = nullptr;
    RiWebLegend *m_legend;
    QWidget *m_side = nullptr;
    QPointer<QWidget> m_overlay;
    RiWebBrackets *m_brackets;
    int m_lastHeight = -1;
};

} // namespace kestrevan
