#pragma once

#include "core/tour/tour_stop.h"
#include "presentation/widgets/custom/custom_button.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

enum class TourArrowDirection { up, down, left, right };

// A filled triangle in a box 1.6 × size wide and size high, pointing in `direction`.
class TourArrow final : public QWidget {
    Q_OBJECT

public:
    TourArrow(TourArrowDirection direction, QRgb color, double size, QWidget *parent = nullptr);

    // The triangle's corners in a box of `box`.
    static QPolygonF triangle(TourArrowDirection direction, QSizeF box);

    TourArrowDirection direction() const { return m_direction; }
    QSizeF box() const { return {1.6 * m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TourArrowDirection m_direction;
    QRgb m_color;
    double m_size;
};

// The house text button, small, with its label and action.
class TourTextButton final {
public:
    TourTextButton() = delete;
    static CustomButton *create(const QString &label, std::function<void()> action, QWidget *parent = nullptr);
};

// A tour card with a title, a body and one row of buttons: "Skip tour" on the left when it has a
// skip action; Back and the primary button on the right, each only when it has its action.
class TourTooltipCard final : public QWidget {
    Q_OBJECT

public:
    // Width units.
    static constexpr double kMaxWidth = 320;
    static double maxWidth();

    struct Content {
        QString title;
        QString body;
        QString primaryLabel;
        std::function<void()> primaryAction{};
        std::function<void()> backAction{};
        QString backLabel = QStringLiteral("Back");
        std::function<void()> skipAction{};
    };

    explicit TourTooltipCard(Content content, QWidget *parent = nullptr);

    // Labels of the buttons shown, left to right.
    QStringList buttonLabels() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The centred welcome card of the tour's first stop: "Skip tour", and the stop's primary label.
class TourWelcomeModal final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kMaxWidth = 420;    // width units
    static constexpr double kSideMargin = 24;   // width units

    TourWelcomeModal(const TourStop &stop, std::function<void()> next, std::function<void()> skip,
                     QWidget *parent = nullptr);

    QStringList buttonLabels() const;
    // The card's box centred in an overlay of `size`.
    QRect placedIn(QSize size) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A stop's tooltip card placed next to its anchor by the stop's placement, with the up arrow under
// a below-anchor anchor. Shows nothing for the welcome stop. Its children sit in the parent
// (the overlay) at their placed positions; it owns them.
class AnchoredTooltip final : public QObject {
    Q_OBJECT

public:
    struct Options {
        const TourStop *stop = nullptr;
        QSizeF overlaySize;
        std::optional<QRectF> anchorRect;
        std::function<void()> onNext{};
        std::function<void()> onSkip{};
        std::function<void()> onBack{};
        std::optional<QString> primaryLabelOverride;
    };

    AnchoredTooltip(Options options, QWidget *overlay);
    ~AnchoredTooltip() override;

    TourTooltipCard *card() const { return m_card; }
    TourArrow *arrow() const { return m_arrow; }
    // Places the card and arrow again for a new size and anchor.
    void place(QSizeF overlaySize, std::optional<QRectF> anchorRect);

private:
    TourPlacement m_placement;
    QPointer<TourTooltipCard> m_card;
    QPointer<TourArrow> m_arrow;
};

} // namespace kestrevan
