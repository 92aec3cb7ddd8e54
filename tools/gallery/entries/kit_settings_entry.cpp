// The settings kit: header, groups of rows, link rows, tags, result line and slider on one page;
// chips, fields and the dialogs on another.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/palette.h"
#include "data/models/hotkey_binding_model.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/hotkey_chip_widget.h"
#include "presentation/widgets/custom/svg_icon.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kestrevan::gallery {
namespace {

const QString kPersonIcon = QStringLiteral(":/assets/icons/person.svg");

CustomButton *smallButton(const QString &text, ButtonVariant variant, std::optional<QRgb> fill = std::nullopt,
                          std::optional<QRgb> ink = std::nullopt)
{
    CustomButtonOptions o;
    o.text = text;
    o.onPressed = [] {};
    o.variant = variant;
    o.size = ButtonSize::Small;
    o.backgroundColor = fill;
    o.textColor = ink;
    return new CustomButton(o);
}

CustomButton *smallPrimary(const QString &text)
{
    PrimaryButtonOptions o;
    o.text = text;
    o.size = ButtonSize::Small;
    return CustomButton::primary([] {}, o);
}

QWidget *tags(const QList<QPair<QString, std::optional<QRgb>>> &items)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (const auto &[label, colour] : items)
        layout->addWidget(new SettingsTag(label, colour));
    layout->addStretch();
    return row;
}

class SettingsRowsPage final : public ComponentsPage {
public:
    SettingsRowsPage() : ComponentsPage(QStringLiteral("Settings kit · rows"))
    {
        m_header = new SettingsHeader(QStringLiteral("SETTINGS"), QStringLiteral("Settings"),
                                      QStringLiteral("Customise your coaching."), QStringLiteral("gallery.settings.header"),
                                      this);

        auto *update = smallButton(QStringLiteral("CHECK NOW"), ButtonVariant::Outlined);
        m_updates = new SettingsGroup(
            QStringLiteral("APP UPDATES"),
            {new SettingsRow({.title = QStringLiteral("Kestrevan 1.8.2"),
                              .subtitle = QStringLiteral("You are on the latest version."),
                              .trailing = update}),
             new SettingsRow({.title = QStringLiteral("Coach voice"),
                              .subtitle = QStringLiteral("Callouts while you play"),
                              .below = tags({{QStringLiteral("Smart"), std::nullopt},
                                             {QStringLiteral("Timed"), palette::accent},
                                             {QStringLiteral("Repeats 30s"), palette::positive}})}),
             new SettingsRow({.title = QStringLiteral("Dense row with a leading icon"),
                              .subtitle = QStringLiteral("12 px above and below"),
                              .dense = true,
                              .leading = new SettingsIcon(kPersonIcon, 20, palette::textSecondary)})},
            this);

        const QStringList keys =
            SingleHotkey({QStringLiteral("ctrl"), QStringLiteral("shift")}, QStringLiteral("3")).toDisplayTokens();
        m_hotkeys = new SettingsGroup(
            QStringLiteral("HOTKEYS"),
            {new SettingsRow({.title = QStringLiteral("Offlane"),
                              .subtitle = QStringLiteral("Position 3"),
                              .trailing = new HotkeyChipWidget(keys)}),
             new SettingsRow({.title = QStringLiteral("Last row: no hairline after it")})},
            this);

        m_hovered = new SettingsLinkRow({.icon = kPersonIcon,
                                         .title = QStringLiteral("Performance monitor (hovered)"),
                                         .subtitle = QStringLiteral("Frames, memory and the coach's processes"),
                                         .onTap = [] {}});
        m_hovered->states().set(WidgetState::Hovered, true);
        m_links = new SettingsGroup(
            QStringLiteral("TROUBLESHOOTING"),
            {m_hovered,
             new SettingsLinkRow({.icon = kPersonIcon,
                                  .title = QStringLiteral("Diagnostics"),
                                  .subtitle = QStringLiteral("Upload logs for support"),
                                  .onTap = [] {}}),
             new SettingsLinkRow({.icon = kPersonIcon,
                                  .title = QStringLiteral("Inert row (no action)"),
                                  .subtitle = QStringLiteral("Default cursor, no hover box")})},
            this);

        m_untitled = new SettingsGroup(std::nullopt, {new SettingsRow({.title = QStringLiteral("Group without a title")})}, this);

        m_result = new ResultLineController(this);
        m_resultError = new ResultLineController(this);
        m_line = new ResultLine(m_result, this);
        m_lineError = new ResultLine(m_resultError, this);
        m_result->show(QStringLiteral("Settings saved"));
        m_resultError->show(QStringLiteral("Could not reach the coach"), true);

        m_slider = new ThemedSlider(settingsSliderTheme(this), this);
        m_slider->setRange(0, 100);
        m_slider->setValue(65);
        m_sliderOff = new ThemedSlider(settingsSliderTheme(this), this);
        m_sliderOff->setRange(0, 100);
        m_sliderOff->setValue(30);
        m_sliderOff->setEnabled(false);
    }

protected:
    void arrange() override
    {
        const double left = AppDimensions::spaceXl();
        const int column = int((width() - 3 * left) / 2);
        double y = contentTop();
        m_header->setGeometry(int(left), int(y), column, m_header->heightForWidth(column));
        y += m_header->height() + 16;
        double y2 = y;
        for (SettingsGroup *g : {m_updates, m_hotkeys}) {
            const int h = g->heightForWidth(column);
            g->setGeometry(int(left), int(y), column, h > 0 ? h : g->sizeHint().height());
            y += g->height() + 16;
        }
        const double right = left * 2 + column;
        for (SettingsGroup *g : {m_links, m_untitled}) {
            const int h = g->heightForWidth(column);
            g->setGeometry(int(right), int(y2), column, h > 0 ? h : g->sizeHint().height());
            y2 += g->height() + 16;
        }
        caption({right, y2}, QStringLiteral("RESULT LINE · SUCCESS · ERROR"));
        y2 += 20;
        m_line->setGeometry(int(right), int(y2), column, m_line->sizeHint().height());
        y2 += m_line->sizeHint().height() + 4;
        m_lineError->setGeometry(int(right), int(y2), column, m_lineError->sizeHint().height());
        y2 += m_lineError->sizeHint().height() + 16;
        caption({right, y2}, QStringLiteral("SLIDER · ENABLED · DISABLED"));
        y2 += 20;
        m_slider->setGeometry(int(right), int(y2), column / 2 - 8, m_slider->sizeHint().height());
        m_sliderOff->setGeometry(int(right) + column / 2 + 8, int(y2), column / 2 - 8, m_slider->sizeHint().height());
    }

private:
    SettingsHeader *m_header;
    SettingsGroup *m_updates;
    SettingsGroup *m_hotkeys;
    SettingsGroup *m_links;
    SettingsGroup *m_untitled;
    SettingsLinkRow *m_hovered;
    ResultLineController *m_result;
    ResultLineController *m_resultError;
    ResultLine *m_line;
    ResultLine *m_lineError;
    ThemedSlider *m_slider;
    ThemedSlider *m_sliderOff;
};

class SettingsControlsPage final : public ComponentsPage {
public:
    SettingsControlsPage() : ComponentsPage(QStringLiteral("Settings kit · chips, fields, dialogs"))
    {
        const QStringList labels{QStringLiteral("Carry"), QStringLiteral("Mid"), QStringLiteral("Offlane"),
                                 QStringLiteral("Support")};
        m_relay = new SweepRelay(this);
        m_relay->select(1);
        for (int i = 0; i < labels.size(); ++i)
            m_chips.append(new SettingsChip({.label = labels[i],
                                             .selected = i == 1,
                                             .glow = true,
                                             .direction = m_relay->edgeFor(i == 1),
                                             .slot = m_relay->slot(i)},
                                            this));
        m_fit = new SettingsChip({.label = QStringLiteral("A long label scaled down to fit"), .fit = true}, this);
        m_icon = new SettingsChip(
            {.label = QStringLiteral("Profile"),
             .selected = true,
             .iconBuilder = [](QPainter &p, const QRectF &box, QRgb colour) { SvgIcon::paint(p, box, kPersonIcon, colour); },
             .glow = false},
            this);
        m_wrap = new SettingsChip({.label = QStringLiteral("A long label that wraps freely")}, this);

        m_fields = {
            new SettingsField({.label = QStringLiteral("DISPLAY NAME"),
                               .text = QStringLiteral("Kestrel"),
                               .hint = QStringLiteral("Your name"),
                               .helper = QStringLiteral("Shown on your profile")},
                              this),
            new SettingsField({.label = QStringLiteral("API KEY"),
                               .text = QStringLiteral("abc"),
                               .error = QStringLiteral("The key is too short"),
                               .mono = true},
                              this),
            new SettingsField({.label = QStringLiteral("STEAM ID"),
                               .hint = QStringLiteral("7656119…"),
                               .enabled = false},
                              this),
            new SettingsField({.label = QStringLiteral("CALLOUT TEXT"),
                               .text = QStringLiteral("Stack the camp at x:53\nthen pull at x:55"),
                               .helper = QStringLiteral("Two lines at most"),
                               .maxLines = 2},
                              this),
        };

        auto *cancel = smallButton(QStringLiteral("Cancel"), ButtonVariant::Text);
        auto *confirm = smallButton(QStringLiteral("Reset patches"), ButtonVariant::Filled, 0xFFFF4D4D, 0xFF04080E);
        m_dialog = new SettingsDialog({.title = QStringLiteral("Reset patches?"),
                                       .eyebrow = QStringLiteral("COACH"),
                                       .body = QStringLiteral("All plugin patches are removed and the coach restarts."),
                                       .content = new SettingsTag(QStringLiteral("3 patches"), palette::caution),
                                       .actions = {cancel, settingsDialogGap(), confirm}},
                                      this);
        auto *keep = smallPrimary(QStringLiteral("Confirm"));
        auto *back = smallButton(QStringLiteral("Cancel"), ButtonVariant::Text);
        m_plain = new SettingsDialog({.title = QStringLiteral("Sign out"),
                                      .body = QStringLiteral("You can sign in again at any time."),
                                      .actions = {back, settingsDialogGap(), keep}},
                                     this);
    }

protected:
    void arrange() override
    {
        const double left = AppDimensions::spaceXl();
        double y = contentTop();
        caption({left, y}, QStringLiteral("CHIPS · RELAY ROW (MID SELECTED, GLOW) · FIT · ICON · WRAPPING"));
        y += 28;
        double x = left;
        for (SettingsChip *c : m_chips) {
            const QSize hint = c->sizeHint();
            c->setGeometry(int(x), int(y), hint.width(), hint.height());
            x += hint.width() + 8;
        }
        x += 24;
        m_fit->setGeometry(int(x), int(y), 150, m_fit->sizeHint().height());
        x += 150 + 24;
        m_icon->setGeometry(int(x), int(y), m_icon->sizeHint().width(), m_icon->sizeHint().height());
        x += m_icon->sizeHint().width() + 24;
        m_wrap->setGeometry(int(x), int(y), 150, m_wrap->heightForWidth(150));
        y += 90;

        caption({left, y}, QStringLiteral("FIELDS · HELPER · ERROR (MONO) · DISABLED · TWO LINES"));
        y += 28;
        const int fieldWidth = int((width() - 2 * left - 3 * 24) / 4);
        x = left;
        for (SettingsField *f : m_fields) {
            const int h = f->heightForWidth(fieldWidth);
            f->setGeometry(int(x), int(y), fieldWidth, h > 0 ? h : f->sizeHint().height());
            x += fieldWidth + 24;
        }
        y += 150;

        caption({left, y}, QStringLiteral("DIALOGS · DESTRUCTIVE CONFIRMATION · PRIMARY CONFIRMATION"));
        y += 28;
        m_dialog->setGeometry(int(left), int(y), 440, m_dialog->heightForWidth(440));
        m_plain->setGeometry(int(left) + 480, int(y), 440, m_plain->heightForWidth(440));
    }

private:
    SweepRelay *m_relay;
    QList<SettingsChip *> m_chips;
    SettingsChip *m_fit;
    SettingsChip *m_icon;
    SettingsChip *m_wrap;
    QList<SettingsField *> m_fields;
    SettingsDialog *m_dialog;
    SettingsDialog *m_plain;
};

const Registration kRows({
    QStringLiteral("kit_settings_rows"),
    QStringLiteral("Settings header, groups, rows, link rows, tags, result line and slider"),
    kWindowSizes,
    [] { return std::make_unique<SettingsRowsPage>(); },
});

const Registration kControls({
    QStringLiteral("kit_settings_controls"),
    QStringLiteral("Settings chips, fields and dialogs"),
    kWindowSizes,
    [] { return std::make_unique<SettingsControlsPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
