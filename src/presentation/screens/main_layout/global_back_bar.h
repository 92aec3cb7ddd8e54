#pragma once

#include "presentation/widgets/display/cut_edge_box.h"
#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion_aids/hover_intent.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kestrevan {

class NavigationHistory;

// The back chip's button: a cut-edge box with a 14-px back arrow, light while hovered, when it
// also rises by 1/32 of its height (no rise under reduced motion).
class CutBackButton final : public CutEdgeBox, public HoverIntent {
    Q_OBJECT

public:
    static constexpr double kArrowSize = 14;
    static constexpr std::chrono::milliseconds kLift{180};
    static inline const QString kArrowPath = QStringLiteral(":/assets/icons/arrow-back.svg");

    explicit CutBackButton(std::function<void()> onTap, QWidget *parent = nullptr);
    ~CutBackButton() override;

    QRgb arrowColor() const;
    // The current upward shift in logical pixels.
    double lift() const;
    // Where the button stands at rest, inside its parent; the lift moves it up from there.
    void setRestPosition(QPoint position);

protected:
    void paintInside(QPainter &painter, const QRectF &box) override;
    void onActivated() override;
    void hoverApplied() override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void place();

    std::function<void()> m_onTap;
    AnimationValue m_lift;
    QPoint m_rest;
};

// The global back chip: nothing on the performance-profile pages or while the history has no
// back entry, else a back button that goes back in the history.
class GlobalBackBar final : public QWidget {
    Q_OBJECT

public:
    GlobalBackBar(const QString &location, NavigationHistory &history, QWidget *parent = nullptr);

    void setLocation(const QString &location);
    // Null while nothing shows.
    CutBackButton *button() const;

    // The room above the chip for its hover lift.
    static int liftRoom();

    QSize sizeHint() const override;

private:
    void sync();

    QString m_location;
    QPointer<NavigationHistory> m_history;
    CutBackButton *m_button;
};

} // namespace kestrevan
