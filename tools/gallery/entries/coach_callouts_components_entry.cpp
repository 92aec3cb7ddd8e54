// The coach callouts editor's shared components on one sheet, the minutes-and-seconds wheels and
// the "Times overlap" dialog.
#include "../gallery_registry.h"
#include "page_surface.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/color_tokens.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_clash_dialog.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_delivery_toggle.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_preview_button.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_role_selector.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_rule_row.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_section.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_segment_bar.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"
#include "presentation/screens/settings/coach_callouts/widget/info_hint.h"
#include "presentation/screens/settings/coach_callouts/widget/mmss_picker_field.h"
#include "presentation/screens/settings/coach_callouts/widget/mmss_wheel_picker.h"
#include "presentation/widgets/coach_callouts/callout_icon.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrevan::gallery {
namespace {

// Builds a rule row from a phrase line above a meta line. The meta text depends on `active` alone:
// an active row reads "Carry, Mid · 12:00" whatever its suffix says, and an inactive one "All
// roles · off".
QWidget *calloutsGalleryRow(const QString &phrase, const QString &suffix, bool active)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new CalloutPhraseLine(phrase, suffix));
    auto *meta = new StyledText(active ? QStringLiteral("Carry, Mid · 12:00") : QStringLiteral("All roles · off"));
    // Passes the style function itself, not a style it returned.
    meta->followStyle(&AppTextStyles::small);
    column->addWidget(meta);
    return new CalloutRuleRowFrame(active, body);
}

// Lays the parts out on a grid of two columns. Rows 0 and 1 hold the tab bar and the section
// header across the full width; row 2 holds the rules and most controls in column 0, with the role
// and time fields in column 1. Most parts get empty callbacks, since there is no editor behind the
// sheet.
class CalloutsSheet final : public PageSurface {
public:
    CalloutsSheet()
    {
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(48, 40, 48, 40);
        grid->setHorizontalSpacing(48);
        grid->setVerticalSpacing(24);

        namespace ci = callout_icons;
        auto *bar = new CalloutSegmentBar({{"builtin", "Built-in", ci::recordVoiceOverOutlined},
                                           {"timed", "Timed prompts", ci::alarmAddOutlined},
                                           {"rules", "Conditional rules", ci::ruleOutlined}},
                                          1, nullptr, {});
        grid->addWidget(bar, 0, 0, 1, 2);

        auto *buttons = new QWidget;
        auto *buttonRow = new QHBoxLayout(buttons);
        buttonRow->setContentsMargins(0, 0, 0, 0);
        buttonRow->setSpacing(8);
        buttonRow->addWidget(calloutTextButton(QStringLiteral("Reset all"), [] {}, true));
        buttonRow->addWidget(new CalloutAddButton(QStringLiteral("Add prompt"), [] {}));
        // The same button with no handler but a reason, to set beside the working one above.
        buttonRow->addWidget(
            new CalloutAddButton(QStringLiteral("Add rule"), {}, QStringLiteral("The coach is offline")));
        grid->addWidget(new CalloutSectionHeader(QStringLiteral("Timed prompts"),
                                                 QStringLiteral("Reminders the coach speaks at a game time."),
                                                 buttons),
                        1, 0, 1, 2);

        auto *rows = new QWidget;
        auto *rowColumn = new QVBoxLayout(rows);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->addWidget(calloutsGalleryRow(QStringLiteral("Stack the ancient camp"),
                                                QStringLiteral("at 12:00, every 5:00"), true));
        // A long phrase on the inactive row shows how the line copes with more text than the short
        // one above.
        rowColumn->addWidget(calloutsGalleryRow(
            QStringLiteral("Check the rune spots before the fight and ward the river entrance on your side"),
            QStringLiteral("every 2:00"), false));

        // Despite its name this panel goes into column 1, beside the main column, while `right`
        // below is stacked under the rule rows in column 0. Check the grid calls, not the names,
        // before moving anything.
        auto *left = new QWidget;
        auto *leftColumn = new QVBoxLayout(left);
        leftColumn->setContentsMargins(0, 0, 0, 0);
        leftColumn->setSpacing(16);
        leftColumn->addWidget(new CalloutRoleSelector({"carry", "mid"}, {}));
        // The field takes its time as ready-made text, not seconds, so nothing here ties the shown
        // value to the range in the footnote.
        leftColumn->addWidget(new MmssPickerField({.label = QStringLiteral("Game clock time"),
                                                   .text = QStringLiteral("12:00"),
                                                   .info = QStringLiteral("When the coach speaks."),
                                                   .footnote = QStringLiteral("Between 0:00 and 90:00.")}));
        leftColumn->addWidget(new MmssPickerField(
            {.label = QStringLiteral("Until"), .text = QStringLiteral("40:00"), .enabled = false}));
        grid->addWidget(left, 2, 1, Qt::AlignTop);

        auto *right = new QWidget;
        auto *rightColumn = new QVBoxLayout(right);
        rightColumn->setContentsMargins(0, 0, 0, 0);
        rightColumn->setSpacing(16);
        // One toggle is on and the other off, so both positions can be seen together.
        rightColumn->addWidget(new CalloutDeliveryToggle(CalloutDeliveryToggle::kChimeTitle,
                                                         CalloutDeliveryToggle::kChimeSubtitle, true, {}));
        rightColumn->addWidget(new CalloutDeliveryToggle(CalloutDeliveryToggle::kQuietTitle,
                                                         CalloutDeliveryToggle::kQuietSubtitle, false, {}));
        auto *previews = new QHBoxLayout;
        // A coach that never answers keeps the first preview playing.
        m_playing = new CalloutPreviewButton(QStringLiteral("Stack the camp"), [](const QString &, auto) {});
        previews->addWidget(m_playing);
        // Three buttons without a callback follow the playing one: a plain one, one whose text is
        // only spaces, and one with the last argument set. They differ from each other in just one
        // argument, so a change in looks can be traced to it.
        previews->addWidget(new CalloutPreviewButton(QStringLiteral("Stack the camp"), {}));
        previews->addWidget(new CalloutPreviewButton(QStringLiteral("   "), {}));
        previews->addWidget(new CalloutPreviewButton(QStringLiteral("Stack the camp"), {}, true));
        previews->addWidget(new InfoHint(QStringLiteral("Plays the text once in the coach's voice.")));
        previews->addStretch(1);
        rightColumn->addLayout(previews);
        auto *icons = new QHBoxLayout;
        // The loop works out its element type from the list, so the entries must share one type.
        // The bare number at the end is an int, and an icon constant of another type would not
        // compile here.
        for (const int icon : {ci::add, ci::remove, ci::check, ci::close, ci::search, ci::accessTime,
                               ci::infoOutline, ci::arrowDropDown, ci::volumeUpOutlined, ci::recordVoiceOverOutlined,
                               ci::alarmAddOutlined, ci::ruleOutlined, ci::warningAmber, 0xe5cc})
            icons->addWidget(new CalloutIcon(icon, 20, tokens::iconBody));
        icons->addStretch(1);
        rightColumn->addLayout(icons);
        rightColumn->addWidget(new CalloutEmptyState(QStringLiteral("No timed prompts yet"),
                                                     QStringLiteral("Add one to hear it at a game time.")));
        // The stretch at the end takes the spare height, which keeps the rows and the controls
        // together at the top.
        auto *mainColumn = new QVBoxLayout;
        mainColumn->setSpacing(24);
        mainColumn->addWidget(rows);
        mainColumn->addWidget(right);
        mainColumn->addStretch(1);
        grid->addLayout(mainColumn, 2, 0);
        // Spare width is shared 3 to 2: of 1000 px the main column gets about 600, as far as
        // minimum sizes allow. Only row 2 stretches in height, so a taller window does not pull
        // the bar and the header apart.
        grid->setColumnStretch(0, 3);
        grid->setColumnStretch(1, 2);
        grid->setRowStretch(2, 1);
    }

protected:
    // The press waits for the page to be shown instead of happening in the constructor. It runs on
    // each show event, so hiding and showing the page presses the button again.
    void showEvent(QShowEvent *event) override
    {
        PageSurface::showEvent(event);
        m_playing->press();
    }

private:
    // Set in the constructor, before a show event can reach it; the layout's widget owns the
    // button.
    CalloutPreviewButton *m_playing;
};

const Registration kCalloutsSheet({
    QStringLiteral("coach_callouts_components"),
    QStringLiteral("Coach callouts: tab bar, header, rows active and off, roles, time fields, delivery toggles, "
                   "previews (one playing), icons and the empty state"),
    kWindowSizes,
    [] { return std::make_unique<CalloutsSheet>(); },
});

const Registration kCalloutsWheel({
    QStringLiteral("coach_callouts_wheel_dialog"),
    QStringLiteral("Coach callouts: the minutes-and-seconds wheels at 12:30"),
    kWindowSizes,
    [] {
        // The picker takes whole seconds: 750 is 12 × 60 + 30, hence 12:30. OpenOnShowPage hands
        // over the page, which the dialog needs as its parent.
        return std::make_unique<OpenOnShowPage>(
            [](QWidget *page) { showMmssWheelPicker(page, 750, QStringLiteral("Game clock time")); });
    },
});

const Registration kCalloutsClash({
    QStringLiteral("coach_callouts_clash_dialog"),
    QStringLiteral("Coach callouts: the \"Times overlap\" dialog with 8 clashes"),
    kWindowSizes,
    [] {
        return std::make_unique<OpenOnShowPage>([](QWidget *page) {
            QList<CalloutClash> clashes;
            // The curly quotes become several bytes each in these char strings, so they are read
            // with fromUtf8(); a Latin-1 conversion would garble them.
            const char *labels[] = {"Ward check (Soft Support built-in)", "\u201CStack the ancient camp\u201D",
                                    "Bounty runes (All Roles built-in)", "\u201CPull the small camp\u201D",
                                    "Power rune (Mid built-in)", "Lotus pool (All Roles built-in)",
                                    "\u201CBuy a smoke\u201D", "Tormentor (All Roles built-in)"};
            // The bound has to match the number of labels, as a larger one would read past the
            // array; the description above also says 8. Times run in steps of two seconds from 595
            // (9:55) to 609 (10:09), so no two clashes share one.
            for (int i = 0; i < 8; ++i)
                clashes.append({QString::fromUtf8(labels[i]), 595 + i * 2});
            showCalloutClashDialog(page, clashes);
        });
    },
});

} // namespace
} // namespace kestrevan::gallery
