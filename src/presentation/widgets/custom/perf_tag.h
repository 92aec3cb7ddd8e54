#pragma once

#include "core/theme/perf_skin_styles.h"
#include "core/theme/text_style.h"

#include <QWidget>

#include <optional>

namespace kestrevan {

// The profile skin's small label: a 1 px border in the tone's colour with corners of radius 2,
// and the label as given in tabular figures when numeric, else in capitals in the tag style,
// both in the tone's text colour.
class PerfTag : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPaddingHorizontal = 4;
    static constexpr double kPaddingVertical = 1;
    static constexpr double kRadius = 2;

    explicit PerfTag(const QString &label, bool numeric = false, PerfTone tone = PerfTone::neutral,
                     QWidget *parent = nullptr);

    // What is drawn: the label itself when numeric, else upper-cased.
    QString displayText() const;
    TextStyle textStyle() const;
    bool isNumeric() const { return m_numeric; }
    PerfTone tone() const { return m_tone; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Tags of other screens: another horizontal padding, and a fill behind the text.
    PerfTag(const QString &label, bool numeric, PerfTone tone, double paddingHorizontal, std::optional<QRgb> fill,
            QWidget *parent);

    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    bool m_numeric;
    PerfTone m_tone;
    double m_paddingHorizontal;
    std::optional<QRgb> m_fill;
};

} // namespace kestrevan
