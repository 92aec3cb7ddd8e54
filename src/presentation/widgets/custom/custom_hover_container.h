#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevan {

class HoverCard;

// Shows a hover card (a small dark box with an arrow, in the theme's `HoverCardStyle`) next to its
// child while the pointer is over the child. The card lives in the window's root overlay (a child of the
// top-level window, above everything), so no scrolling or clipping view around the child cuts it.
//
// Placement: below the child when at least 190 px of the overlay are free under it (the card
// then follows the child, for instance while scrolling, and hides while the child is off
// screen); otherwise above it, at a fixed spot kept inside the overlay's width.
class CustomHoverContainer : public QWidget {
    Q_OBJECT

public:
    // Lengths at zoom 1; the card is built at the UI zoom.
    static constexpr double kDefaultWidth = 220;
    static constexpr double kGap = 10;
    static constexpr double kMinSpaceBelow = 190;
    static constexpr double kArrowWidth = 26;
    static constexpr double kArrowHeight = 29;
    static constexpr double kCardPadding = 12;
    static constexpr double kCardRadius = 2;

    enum class Placement { Below, Above };

    // Takes over `child` (the hover target) and `tooltip` (the card's content).
    CustomHoverContainer(QWidget *child, QWidget *tooltip, std::optional<double> width = std::nullopt,
                         QWidget *parent = nullptr);
    ~CustomHoverContainer() override;

    // The rule: below when the free space under the target is at least 190 px.
    static Placement placementFor(double overlayHeight, double targetTop, double targetHeight);
    // Left edge of an above-card: centred on the target, kept inside the overlay's width.
    static double aboveCardLeft(double targetCentreX, double cardWidth, double overlayWidth);

    QWidget *child() const { return m_child; }
    QWidget *tooltip() const { return m_tooltip; }
    double cardWidth() const { return m_width.value_or(kDefaultWidth); }
    bool isHovering() const { return m_hovering; }

    // The card while it is shown.
    QWidget *card() const;
    std::optional<Placement> placement() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCard();
    void hideCard();
    void followTarget();
    void watchAncestors(bool on);

    QPointer<QWidget> m_child;
    QPointer<QWidget> m_tooltip;
    std::optional<double> m_width;
    QPointer<HoverCard> m_card;
    QList<QPointer<QWidget>> m_watched;
    bool m_hovering = false;
};

} // namespace kestrevan
