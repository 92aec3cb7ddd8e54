#pragma once

#include "core/theme/kit_styles.h"
#include "core/theme/text_style.h"

#include <QStringList>
#include <QWidget>

namespace kestrevan {

// A hotkey as a row of key caps, one per display token (for instance the modifier symbols and the
// key letter of `SingleHotkey::toDisplayTokens`), touching each other, in the theme's `KeyCapStyle`.
// No keys: no size at all.
class HotkeyChipWidget : public QWidget {
    Q_OBJECT

public:
    // At zoom 1; drawn at the UI zoom.
    static constexpr double kPaddingHorizontal = 8;
    static constexpr double kPaddingVertical = 4;
    static constexpr double kBorderWidth = 1;
    static constexpr double kRadius = 2;

    explicit HotkeyChipWidget(QStringList keys = {}, QWidget *parent = nullptr);

    void setKeys(const QStringList &keys);
    const QStringList &keys() const { return m_keys; }
    const KeyCapStyle &style() const { return m_style; }
    // The code style at one text unit.
    static TextStyle capStyle();
    // Each cap's box, left to right.
    QList<QRectF> capRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KeyCapStyle m_style;
    QStringList m_keys;
};

} // namespace kestrevan
