#pragma once

#include "core/theme/text_style.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/perf_chip.h"
#include "presentation/widgets/custom/perf_panel.h"
#include "presentation/widgets/custom/perf_tag.h"
#include "presentation/widgets/motion/select_sweep_direction.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class DisplayText;

// The skin's neutral tag with a wider padding and, when given, a fill behind the text.
class GoalTag : public PerfTag {
    Q_OBJECT

public:
    static constexpr double kPaddingHorizontal = 5;

    GoalTag(const QString &text, bool numeric = false, std::optional<QRgb> fill = std::nullopt,
            QWidget *parent = nullptr);

    std::optional<QRgb> fill() const { return m_fill; }

private:
    std::optional<QRgb> m_fill;
};

// A section eyebrow, upper-cased.
class GoalEyebrow : public PerfEyebrow {
    Q_OBJECT

public:
    explicit GoalEyebrow(const QString &text, QWidget *parent = nullptr);
};

// A card title: a 20 × 20 icon, 8 units, then the title, cut to the space left.
class GoalCardTitle : public QWidget {
    Q_OBJECT

public:
    static constexpr double kIconSize = 20;
    static constexpr double kGap = 8;

    GoalCardTitle(const QString &iconPath, const QString &title, QWidget *parent = nullptr);
    QString title() const;
    QString iconPath() const { return m_iconPath; }

private:
    QString m_iconPath;
    DisplayText *m_title;
};

// The goals screen's light call to action: filled, medium (6 × 11 cut), 40 high, the control
// style in ink. No action disables it.
class GoalPrimaryButton : public CustomButton {
    Q_OBJECT

public:
    static constexpr double kHeight = 40;

    GoalPrimaryButton(const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);

    static CustomButtonOptions optionsFor(const QString &label, std::function<void()> onPressed);
};

// A 40-high `PerfChip`, never muted.
class GoalChip : public PerfChip {
    Q_OBJECT

public:
    static constexpr double kHeight = 40;

    GoalChip(const QString &label, bool selected, std::function<void()> onTap, EdgeDirection direction,
             QWidget *parent = nullptr);

    static PerfChipOptions optionsFor(const QString &label, bool selected, std::function<void()> onTap,
                                      EdgeDirection direction);
};

// One chip per label, 8 units apart. The newly selected chip fills from the side it was approached
// from; the old one drains toward it.
class GoalModeChips : public QWidget {
    Q_OBJECT

public:
    static constexpr double kGap = 8;

    // `chipKeys`: the object name (a tour anchor's key) of each chip by index, when given.
    GoalModeChips(QStringList labels, int selectedIndex, std::function<void(int)> onSelected,
                  QList<QString> chipKeys = {}, QWidget *parent = nullptr);

    // The host's rebuild with a new index.
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selectedIndex; }
    GoalChip *chip(int index) const { return m_chips.value(index); }
    qsizetype count() const { return m_chips.size(); }

private:
    void rebuild();

    QStringList m_labels;
    int m_selectedIndex;
    std::function<void(int)> m_onSelected;
    SelectSweepTravel m_travel;
    QList<GoalChip *> m_chips;
};

} // namespace kestrevan
