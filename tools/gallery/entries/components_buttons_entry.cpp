// Every button variant in every state, the sizes, rounded corners, custom content and full width.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/palette.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/interaction_states.h"

#include <QPainter>

namespace kestrevan::gallery {
namespace {

using S = WidgetState;

// Lays out a matrix of buttons, one row per variant and one column per interaction state, with
// rows for sizes and options beneath it. Variants are factory functions, so the constructor can
// build a fresh button for each column and then force its state through the button's states
// object, without a pointer or keyboard. The arrange step places the stored buttons by their size
// hints, so rows and columns must keep the order in which they were built.
struct StateColumn {
    QString name;
    WidgetStates states;
    bool enabled;
};

// The pressed column also sets hovered, as a pointer that presses a button is over it too. The
// disabled column has no states, because a missing callback makes that button disabled, not a
// state flag. The layout below is written for exactly five columns.
const StateColumn kStates[] = {
    {QStringLiteral("IDLE"), {}, true},
    {QStringLiteral("HOVER"), S::Hovered, true},
    {QStringLiteral("PRESSED"), S::Pressed | S::Hovered, true},
    {QStringLiteral("FOCUSED"), S::Focused, true},
    {QStringLiteral("DISABLED"), {}, false},
};

// Pairs a row label with a function that makes one button from a callback and a parent. A function
// is needed because a widget can sit in only one cell, so each column calls it again.
struct VariantRow {
    QString name;
    std::function<CustomButton *(std::function<void()>, QWidget *)> make;
};

// Custom content: a spinner arc and a label, both in the button's foreground.
class BusyContent final : public QWidget {
public:
    // Fits the drawing below: the label starts at x = 26, which leaves it 92 of the 118 pixels.
    QSize sizeHint() const override { return {118, 20}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Here palette() is the widget's own method, so the colour follows whatever the
        // surrounding button sets as WindowText. That is how the same content can look different
        // when enabled and disabled.
        const QColor ink = palette().color(QPalette::WindowText);
        p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, with positive values running
        // counter-clockwise. The arc starts at 90 degrees, the top, and sweeps 270 degrees
        // clockwise to end at the left, leaving a quarter open.
        p.drawArc(QRectF(2, 2, 16, 16), 90 * 16, -270 * 16);
        p.setFont(AppTextStyles::control().font());
        p.drawText(QRectF(26, 0, width() - 26, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("SIGNING IN"));
    }
};

// Builds its buttons once in the constructor and only positions them in arrange, so a change of
// window size moves the buttons without resetting the forced states.
class ButtonsPage final : public ComponentsPage {
public:
    ButtonsPage() : ComponentsPage(QStringLiteral("Buttons"))
    {
        // An enabled button needs a callback that is set, even if pressing it should do nothing.
        const auto noop = [] {};
        const VariantRow rows[] = {
            {QStringLiteral("primary"),
             [](auto on, QWidget *p) {
                 return CustomButton::primary(on, {.text = QStringLiteral("CONTINUE")}, p);
             }},
            {QStringLiteral("filled · danger"),
             [](auto on, QWidget *p) {
                 // palette::danger names the theme namespace. Name lookup before :: ignores
                 // functions, so it does not clash with the palette() method this class inherits
                 // from QWidget.
                 return new CustomButton({.text = QStringLiteral("DELETE"),
                                          .onPressed = on,
                                          .backgroundColor = palette::danger,
                                          .textColor = palette::white},
                                         p);
             }},
            {QStringLiteral("outlined"),
             [](auto on, QWidget *p) {
                 return CustomButton::outlined(on, {.text = QStringLiteral("CANCEL")}, p);
             }},
            {QStringLiteral("ghost"),
             [](auto on, QWidget *p) {
                 return CustomButton::ghost(on, {.text = QStringLiteral("SKIP")}, p);
             }},
            {QStringLiteral("text"),
             [](auto on, QWidget *p) {
                 return new CustomButton(
                     {.text = QStringLiteral("LEARN MORE"), .onPressed = on, .variant = ButtonVariant::Text},
                     p);
             }},
            {QStringLiteral("underlined"),
             [](auto on, QWidget *p) {
                 return new CustomButton({.text = QStringLiteral("Forgot key?"),
                                          .onPressed = on,
                                          .variant = ButtonVariant::Underlined},
                                         p);
             }},
        };
        for (const VariantRow &row : rows) {
            m_rowNames.append(row.name);
            QList<CustomButton *> cells;
            for (const StateColumn &column : kStates) {
                // The explicit std::function gives both arms of the condition one type, and
                // nullptr turns into an empty function. The factory passes that on as onPressed,
                // which yields the disabled button.
                CustomButton *b = row.make(column.enabled ? std::function<void()>(noop) : nullptr, this);
                // States are forced only on enabled buttons, so the disabled cell keeps whatever
                // the button has set for itself.
                if (column.enabled)
                    b->states().setValue(column.states);
                cells.append(b);
            }
            m_matrix.append(cells);
        }
        // Labels come from the size names in upper case, so a renamed size changes its button
        // without an edit here.
        for (ButtonSize size :
             {ButtonSize::Small, ButtonSize::Medium, ButtonSize::Large, ButtonSize::ExtraLarge})
            m_sizes.append(
                CustomButton::primary(noop, {.text = buttonSizeName(size).toUpper(), .size = size}, this));
        m_rounded =
            CustomButton::outlined(noop, {.text = QStringLiteral("RADIUS 4"), .borderRadius = 4.0}, this);
        m_roundedFocused = CustomButton::outlined(
            noop, {.text = QStringLiteral("RADIUS 4 · FOCUS"), .borderRadius = 4.0}, this);
        // Adds hover to focus, so this rounded button shows both effects at once next to the plain
        // one.
        m_roundedFocused->states().setValue(S::Focused | S::Hovered);
        // Each button gets its own BusyContent, since a widget can have only one parent. The
        // second has no onPressed and so appears disabled.
        m_custom = CustomButton::primary(noop, {.customContent = new BusyContent}, this);
        m_customDisabled = new CustomButton({.customContent = new BusyContent}, this);
        m_glowForced = new CustomButton({.text = QStringLiteral("GLOW ON"),
                                         .onPressed = noop,
                                         .backgroundColor = palette::danger,
                                         .glow = true},
                                        this);
        m_fullWidth =
            CustomButton::primary(noop, {.text = QStringLiteral("FULL WIDTH"), .isFullWidth = true}, this);
    }

protected:
    void arrange() override
    {
        const double left = AppDimensions::spaceXl();
        const double labelWidth = 170;
        // Shares what remains after both margins and the label column among the five states. With
        // a width of 1280 and a margin of 30, a cell is (1280 - 60 - 170) / 5 = 210 wide, so the
        // columns start at 200, 410, 620, 830 and 1040.
        const double cellWidth = (width() - 2 * left - labelWidth) / 5;
        double y = contentTop();
        for (int c = 0; c < 5; ++c)
            caption({left + labelWidth + c * cellWidth, y}, kStates[c].name);
        y += 28;
        for (int r = 0; r < m_matrix.size(); ++r) {
            // The offset of 14 moves the label down towards the middle of a 44-pixel button.
            caption({left, y + 14}, m_rowNames[r], AppTextStyles::body());
            for (int c = 0; c < 5; ++c) {
                CustomButton *b = m_matrix[r][c];
                const QSize hint = b->sizeHint();
                // Buttons keep their natural size and start at the cell's left edge, so a hint
                // wider than the cell would reach into the next column.
                b->setGeometry(int(left + labelWidth + c * cellWidth), int(y), hint.width(), hint.height());
            }
            // Fixed row pitch of 70: 44 for the button and 26 of space. The six variants take up
            // 420 pixels, so a variant added above pushes the later sections down by 70.
            y += 44 + 26;
        }

        y += 6;
        caption({left, y}, QStringLiteral("SIZES · SMALL 36 · MEDIUM 44 · LARGE 52 W · EXTRA LARGE 60 W"));
        y += 28;
        double x = left;
        double rowHeight = 0;
        for (CustomButton *b : m_sizes) {
            const QSize hint = b->sizeHint();
            b->setGeometry(int(x), int(y), hint.width(), hint.height());
            x += hint.width() + 40;
            // Only the size buttons count towards the row height. The three option buttons
            // continue on the same line, so one taller than the largest size would come closer to
            // the caption below.
            rowHeight = std::max<double>(rowHeight, hint.height());
        }
        for (CustomButton *b : {m_rounded, m_roundedFocused, m_glowForced}) {
            const QSize hint = b->sizeHint();
            b->setGeometry(int(x), int(y), hint.width(), hint.height());
            x += hint.width() + 40;
        }
        y += rowHeight + 30;
        caption({left, y}, QStringLiteral("CUSTOM CONTENT · ENABLED AND DISABLED · FULL WIDTH"));
        y += 28;
        x = left;
        for (CustomButton *b : {m_custom, m_customDisabled}) {
            const QSize hint = b->sizeHint();
            b->setGeometry(int(x), int(y), hint.width(), hint.height());
            x += hint.width() + 40;
        }
        // After the loop x is already 40 past the last button, so this one fills the rest of the
        // row up to the right margin. Its width is computed, and only the height comes from the
        // size hint.
        m_fullWidth->setGeometry(int(x), int(y), int(width() - left - x), m_fullWidth->sizeHint().height());
    }

private:
    QStringList m_rowNames;
    QList<QList<CustomButton *>> m_matrix;
    QList<CustomButton *> m_sizes;
    CustomButton *m_rounded;
    CustomButton *m_roundedFocused;
    CustomButton *m_custom;
    CustomButton *m_customDisabled;
    CustomButton *m_glowForced;
    CustomButton *m_fullWidth;
};

const Registration kButtons({
    QStringLiteral("components_buttons"),
    QStringLiteral("Button variants × idle, hover, pressed, focused, disabled; sizes and options"),
    kWindowSizes,
    [] { return std::make_unique<ButtonsPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
