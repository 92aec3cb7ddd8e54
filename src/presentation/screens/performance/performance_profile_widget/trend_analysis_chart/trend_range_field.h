#pragma once

#include "core/theme/trend_analysis_styles.h"
#include "presentation/widgets/custom/pressable_widget.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace kestrevan {

class TrendRangeMenu;

// The trend chart's range field: a 240 × 36 box with the house cut outline showing the chosen
// range and a chevron. A tap opens its own list of the ranges below it; choosing one (or closing
// the list, which chooses nothing) reports through `onChanged`.
class TrendRangeField final : public PressableWidget {
    Q_OBJECT

public:
    using OnChanged = std::function<void(const std::optional<QString> &value)>;

    static inline const QString kKey = QStringLiteral("trend-range-field");
    static constexpr double kWidth = 240;
    static constexpr double kHeight = 36;
    static constexpr double kPaddingHorizontal = 12;
    static constexpr double kChevronWidth = 12;
    static constexpr double kMenuMaxHeight = 200;
    static constexpr double kMenuRadius = 2;
    static constexpr double kMenuItemHeight = 36;
    static inline const QString kChevronIcon = QStringLiteral(":/assets/icons/Chevron.svg");

    TrendRangeField(QStringList values, QString selected, OnChanged onChanged, QWidget *parent = nullptr);
    ~TrendRangeField() override;

    void setSelected(const QString &value);
    QString selected() const { return m_selected; }
    const QStringList &values() const { return m_values; }

    // The open list, while it is shown.
    TrendRangeMenu *menu() const { return m_menu; }
    void openMenu();
    void closeMenu();
    // What choosing an entry of the list does (none: the list closed without a choice).
    void choose(const std::optional<QString> &value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;

private:
    TrendAnalysisChartStyle m_style;
    QStringList m_values;
    QString m_selected;
    OnChanged m_onChanged;
    QPointer<TrendRangeMenu> m_menu;
};

// The range field's open list: one row per range on the menu fill with 2 px corners, at most
// 200 px tall, shown below the field as a popup that closes when the pointer presses outside.
class TrendRangeMenu final : public QWidget {
    Q_OBJECT

public:
    TrendRangeMenu(const QStringList &values, std::function<void(const QString &)> onPick, QWidget *parent = nullptr);

    const QStringList &values() const { return m_values; }
    // The row of `value`, for tests and the tour.
    QWidget *item(const QString &value) const;

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TrendAnalysisChartStyle m_style;
    QStringList m_values;
    QList<QWidget *> m_items;
};

} // namespace kestrevan
