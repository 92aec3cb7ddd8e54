#pragma once

// The settings kit: the components every settings-style screen is built from. This header
// brings in the whole kit. Its lengths are at zoom 1 and laid out at the UI zoom; its texts follow
// the type tokens.

#include "core/theme/settings_styles.h"
#include "presentation/screens/settings/widget/result_line.h"
#include "presentation/screens/settings/widget/settings_accessibility.h"
#include "presentation/screens/settings/widget/settings_chip.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/screens/settings/widget/settings_slider.h"
#include "presentation/widgets/common/arranged.h"
#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class Reveal;

// Plain text of at most `maxLines` lines; the rest is cut off.
class ClampedText : public StyledText {
    Q_OBJECT

public:
    ClampedText(const QString &text, const TextStyle &style, int maxLines, QWidget *parent = nullptr);

    int maxLines() const { return m_maxLines; }

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

private:
    int m_maxLines;
};

// A page header: an eyebrow, a headline (at most two lines) and an optional body (at most 560 px
// wide), at the left centre of its area. The headline and body reveal themselves (the body 60 ms
// later) the first time a header with this key appears in the process; later headers with the key
// stand still, and re-entering the main tab plays them again.
class SettingsHeader : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr int kGap = 4;
    // What a page leaves between the header and its first panel.
    static constexpr int kSpacingBelow = 32;
    static constexpr int kBodyMaxWidth = 560;
    static constexpr std::chrono::milliseconds kBodyDelay{60};

    SettingsHeader(const QString &eyebrow, const QString &headline, const QString &body, const QString &revealKey,
                   QWidget *parent = nullptr);

    // Decided once, at set-up: the key had been seen before.
    bool isAtRest() const { return m_atRest; }
    StyledText *eyebrowText() const { return m_eyebrow; }
    ClampedText *headlineText() const { return m_headline; }
    // None when the body is empty.
    StyledText *bodyText() const { return m_body; }
    Reveal *headlineReveal() const { return m_headlineReveal; }
    Reveal *bodyReveal() const { return m_bodyReveal; }

protected:
    // The widest line, the body counted up to its maximum width.
    int preferredWidth() const override;
    // Placing the column centres it vertically in the header's height.
    int arrange(int width, bool apply) const override;

private:
    bool m_atRest;
    StyledText *m_eyebrow;
    ClampedText *m_headline;
    StyledText *m_body = nullptr;
    Reveal *m_headlineReveal;
    Reveal *m_bodyReveal = nullptr;
};

// A horizontal divider in the theme's divider colour and thickness.
class SettingsHairline : public QWidget {
    Q_OBJECT

public:
    explicit SettingsHairline(QWidget *parent = nullptr);

    QRgb color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb m_color;
};

// A titled panel of rows: full width, filled and rounded as the theme's `SettingsGroupStyle` says,
// padded 24 × 8, the children stretched across it with a hairline between every two of them.
class SettingsGroup : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPaddingHorizontal = 24;
    static constexpr int kPaddingVertical = 8;
    static constexpr int kTitleTopGap = 12;
    static constexpr int kTitleGap = 4;

    // `title` is passed in capitals; the children are taken over.
    SettingsGroup(std::optional<QString> title, QList<QWidget *> children, QWidget *parent = nullptr);

    StyledText *titleText() const { return m_title; }
    QList<QWidget *> rows() const;
    QList<SettingsHairline *> hairlines() const;
    const SettingsGroupStyle &style() const { return m_style; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsGroupStyle m_style;
    StyledText *m_title = nullptr;
    QList<QPointer<QWidget>> m_rows;
    QList<QPointer<SettingsHairline>> m_hairlines;
};

struct SettingsRowOptions {
    QString title{};
    // Secondary line under the title; an empty text shows nothing.
    std::optional<QString> subtitle{};
    // Replaces the subtitle text when given.
    QWidget *subtitleView = nullptr;
    // The control at the right end.
    QWidget *trailing = nullptr;
    // Content under the whole row.
    QWidget *below = nullptr;
    // Tighter padding (12 instead of 16) and the control style for the title.
    bool dense = false;
    // An icon at the left end.
    QWidget *leading = nullptr;
};

// A row with a title, an optional subtitle and a trailing control; no horizontal padding (the
// group gives it).
class SettingsRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLeadingGap = 12;
    static constexpr int kTrailingGap = 16;
    static constexpr int kSubtitleGap = 2;
    static constexpr int kBelowGap = 12;
    static constexpr int kPadding = 16;
    static constexpr int kDensePadding = 12;

    explicit SettingsRow(SettingsRowOptions options, QWidget *parent = nullptr);

    StyledText *titleText() const { return m_title; }
    // The subtitle view, the subtitle text, or none.
    QWidget *subtitle() const { return m_subtitle; }
    QWidget *leading() const { return m_leading; }
    QWidget *trailing() const { return m_trailing; }
    QWidget *below() const { return m_below; }
    bool isDense() const { return m_dense; }

private:
    bool m_dense;
    StyledText *m_title;
    QPointer<QWidget> m_subtitle;
    QPointer<QWidget> m_leading;
    QPointer<QWidget> m_trailing;
    QPointer<QWidget> m_below;
};

// A small icon painted from one of our SVG files in one colour.
class SettingsIcon : public QWidget {
    Q_OBJECT

public:
    SettingsIcon(const QString &path, int size, QRgb color, QWidget *parent = nullptr);

    const QString &path() const { return m_path; }
    QRgb color() const { return m_color; }
    void setColor(QRgb color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_path;
    int m_size;
    QRgb m_color;
};

struct SettingsLinkRowOptions {
    // Path of the leading icon (an SVG of ours), drawn at 20 px in the style's icon colour.
    QString icon{};
    QString title{};
    std::optional<QString> subtitle{};
    // None: the row does nothing, shows no hover and is announced as a disabled button.
    std::function<void()> onTap{};
    // None: a right-pointing chevron.
    QWidget *trailing = nullptr;
    QWidget *below = nullptr;
};

// A clickable dense row: hovering shows the style's hover box behind it, the whole box takes the
// click, Enter and Space activate it. Without an action it is inert.
class SettingsLinkRow : public Arranged<PressableWidget>, public SettingsButtonNode {
    Q_OBJECT

public:
    static constexpr int kIconSize = 20;
    static constexpr int kPaddingHorizontal = 4;
    static constexpr double kRadius = 2;
    static inline const QString kChevronPath = QStringLiteral(":/assets/icons/chevron-right.svg");

    explicit SettingsLinkRow(SettingsLinkRowOptions options, QWidget *parent = nullptr);

    SettingsRow *row() const { return m_row; }
    bool hasAction() const { return static_cast<bool>(m_onTap); }
    bool isHovered() const { return m_hovered; }
    // Whether the hover box is drawn now.
    bool showsHoverBox() const { return m_hovered && hasAction(); }
    const SettingsLinkRowStyle &style() const { return m_style; }

    bool nodeEnabled() const override { return hasAction(); }
    QString nodeLabel() const override;

    // The row's own hints, widened by the padding.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    int preferredWidth() const override;
    // The row fills the box inside the horizontal padding.
    int arrange(int width, bool apply) const override;
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;
    void statesChanged(WidgetStates states) override;
    void changeEvent(QEvent *event) override;

private:
    SettingsLinkRowStyle m_style;
    std::function<void()> m_onTap;
    SettingsRow *m_row;
    bool m_hovered = false;
};

// A small outlined label in capitals: the chip style at 11/13 of its size, padded 6 × 3, a 1 px
// border in its colour. Without a colour it takes the style's border, and then its text is the
// style's text colour; otherwise the text takes the tag's colour.
class SettingsTag : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPaddingHorizontal = 6;
    static constexpr double kPaddingVertical = 3;
    static constexpr double kRadius = 2;

    explicit SettingsTag(const QString &label, std::optional<QRgb> color = std::nullopt,
                         QWidget *parent = nullptr);

    QString displayText() const { return m_label.toUpper(); }
    QRgb color() const { return m_color; }
    QRgb textColor() const;
    TextStyle textStyle() const;
    const SettingsTagStyle &style() const { return m_style; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsTagStyle m_style;
    QString m_label;
    QRgb m_color;
};

} // namespace kestrevan
