/*
 * Draws and runs the collapsible timing block of a rule: a painted header with a one-line summary
 * and, while open, a body with a count stepper and three time fields. m_texts is the shared state.
 * The controls write into it and then call changed(), which refreshes the summary and reports to
 * the owner, while setTexts() carries values the other way. What decides which controls exist or
 * are enabled is applied by rebuildBody(), which throws the body away and creates it again from
 * m_texts. A control pointer therefore holds only until the next rebuild and is null while the
 * section is closed.
 */
#include "presentation/screens/settings/coach_callouts/conditional/conditional_timing.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/conditional_rule_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "data/models/callout_text.h"
#include "presentation/screens/settings/coach_callouts/builtin/builtin_row_parts.h"
#include "presentation/screens/settings/coach_callouts/widget/info_hint.h"
#include "presentation/screens/settings/coach_callouts/widget/mmss_picker_field.h"
#include "presentation/widgets/coach_callouts/callout_icon.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/display/display_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// Differs from the default parameters only in `enabled`. Header paints its own arrow and title in
// paintContent() and takes its taps through onActivated().
PressableSurfaceParams timingInertSurface()
{
    PressableSurfaceParams params;
    params.enabled = false;
    return params;
}

// Unzoomed space between the painted title and the summary; resizeEvent() scales it.
constexpr int kTimingTitleGap = 8;

} // namespace

// The arrow and "Advanced timing" painted, the summary placed after them.
class AdvancedTimingSection::Header final : public PressableWidget {
public:
    Header(AdvancedTimingSection *section, DisplayText *summary)
        : PressableWidget(timingInertSurface(), section), m_section(section), m_summary(summary)
    {
        setObjectName(QStringLiteral("timing-header"));
        setAccessibleName(kTitle);
        // The section creates the summary without a parent, so this call is what gives it an owner
        // and puts it inside the header.
        summary->setParent(this);
        // Clicks on the summary fall through to the header, so the whole line toggles the section
        // and not just the arrow and title.
        summary->setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // The taller of the arrow and the text line, rounded up so that a fractional zoom does not
        // clip either. The width can be 0 because the Expanding policy lets the column stretch the
        // header.
        const double h = std::max(zoomed(kArrowSize), AppTextStyles::control().lineHeight());
        return {0, static_cast<int>(std::ceil(h))};
    }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override
    {
        const double arrow = zoomed(kArrowSize);
        painter.save();
        // The origin moves to the middle of the arrow's box so that the rotation turns the arrow
        // in place. Closed, the down arrow is turned a quarter counterclockwise and points right.
        painter.translate(QPointF(rect.left() + arrow / 2, rect.center().y()));
        if (!m_section->isOpen())
            painter.rotate(-90);
        CalloutIcon::paint(painter, QRectF(-arrow / 2, -arrow / 2, arrow, arrow), callout_icons::arrowDropDown,
                           conditionalRuleStyle().arrow);
        // The title is laid out in widget coordinates, so the shift and rotation must be undone
        // before it is drawn.
        painter.restore();
        TextPainter::draw(painter, QRectF(rect.left() + arrow, rect.top(), titleWidth(), rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, kTitle, AppTextStyles::control());
    }
    void onActivated() override { m_section->toggle(); }
    void resizeEvent(QResizeEvent *event) override
    {
        PressableWidget::resizeEvent(event);
        // The header has no layout, so the summary is placed by hand after the painted parts. With
        // a 20 px arrow, a title 110.4 px wide and a gap of 8, x is 131 + 8 = 139, and a header
        // 300 px wide leaves 161 for the summary. Narrower than x, the width stops at 0 instead of
        // going negative.
        const int x = static_cast<int>(std::ceil(zoomed(kArrowSize) + titleWidth())) + zoomedPx(kTimingTitleGap);
        const int h = m_summary->heightForWidth(std::max(0, width() - x));
        m_summary->setGeometry(x, (height() - h) / 2, std::max(0, width() - x), h);
    }

private:
    static double titleWidth() { return TextPainter::width(AppTextStyles::control(), kTitle); }

    AdvancedTimingSection *m_section;
    DisplayText *m_summary;
};

AdvancedTimingSection::AdvancedTimingSection(RuleTimingTexts texts, bool open, bool clockGated,
                                             std::function<void(const RuleTimingTexts &)> onChanged, QWidget *parent)
    : QWidget(parent), m_texts(std::move(texts)), m_open(open), m_clockGated(clockGated),
      m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("timing-section"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Reads m_texts because the `texts` parameter has already been moved from.
    m_summary = new DisplayText(summary(m_texts), &AppTextStyles::small, Qt::AlignLeft, 1);
    m_summary->setObjectName(QStringLiteral("timing-summary"));
    m_header = new Header(this, m_summary);
    column->addWidget(m_header);
    rebuildBody();
}

// With 3 times, a gap of 2:00, a hold of 0:20 and a start of 10:00 this gives "fires up to 3
// times, every 2:00, holds 0:20 first, not before 10:00". With 1 time the gap is left out.
QString AdvancedTimingSection::summary(const RuleTimingTexts &texts)
{
    QString base = texts.timesPerMatch > 1 ? QStringLiteral("fires up to %1 times, every %2")
                                                 .arg(QString::number(texts.timesPerMatch), texts.rearm)
                                           : QStringLiteral("fires once per match");
    QStringList extras;
    // Text that does not parse counts as 0, so a half-typed value drops out of the summary. A
    // value that does parse is shown as typed, not reformatted.
    if (parseMmss(texts.hold).value_or(0) > 0)
        extras.append(QStringLiteral("holds ") + texts.hold + QStringLiteral(" first"));
    if (parseMmss(texts.notBefore).value_or(0) > 0)
        extras.append(QStringLiteral("not before ") + texts.notBefore);
    if (!extras.isEmpty())
        base += QStringLiteral(", ") + extras.join(QStringLiteral(", "));
    return base;
}

// The header needs a repaint because its arrow is drawn from isOpen(). Closing loses no input,
// since the values live in m_texts, and the owner is not told.
void AdvancedTimingSection::toggle()
{
    m_open = !m_open;
    m_header->update();
    rebuildBody();
}

void AdvancedTimingSection::setTexts(const RuleTimingTexts &texts)
{
    // Must be compared before m_texts is overwritten. Going from 1 to 3 switches the repeat gap on
    // and removes its footnote, which takes a rebuild; going from 3 to 5 changes neither.
    const bool crossedOne = (texts.timesPerMatch > 1) != (m_texts.timesPerMatch > 1);
    m_texts = texts;
    if (crossedOne) {
        rebuildBody();
    } else if (m_body) {
        // Only fields that differ are touched, so a field being typed in keeps its cursor.
        if (m_rearm->text() != texts.rearm)
            m_rearm->setText(texts.rearm);
        if (m_hold->text() != texts.hold)
            m_hold->setText(texts.hold);
        if (m_start->text() != texts.notBefore)
            m_start->setText(texts.notBefore);
        m_times->setText(QString::number(texts.timesPerMatch));
    }
    // Refreshed directly and not through changed(), since these values came from outside and need
    // not be reported back.
    m_summary->setText(summary(m_texts));
}

void AdvancedTimingSection::setClockGated(bool gated)
{
    // An unchanged flag must not rebuild, or a repeated call would discard the field the user is
    // typing in. While closed, a new flag is just stored and read at the next opening.
    if (gated == m_clockGated)
        return;
    m_clockGated = gated;
    rebuildBody();
}

void AdvancedTimingSection::stepTimes(int step)
{
    // The result stays within 1 to 20. At 20 a step of +1 clamps back to 20 and returns without a
    // rebuild or a report.
    const int next = std::clamp(m_texts.timesPerMatch + step, kMinTimes, kMaxTimes);
    if (next == m_texts.timesPerMatch)
        return;
    m_texts.timesPerMatch = next;
    // The buttons' limits and the repeat gap's state follow n.
    rebuildBody();
    changed();
}

// Leaves the body alone on purpose: the time fields call this while being edited, and a rebuild
// would replace the field in use.
void AdvancedTimingSection::changed()
{
    m_summary->setText(summary(m_texts));
    if (m_onChanged)
        m_onChanged(m_texts);
}

// Also sets m_minus, m_times and m_plus, so rebuildBody() has to clear those before calling it.
// The returned block has no parent until the caller's layout takes it.
QWidget *AdvancedTimingSection::_timesPerMatch()
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("timing-times"));
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *heading = new QWidget;
    auto *headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->setSpacing(zoomedPx(MmssPickerField::kInfoGap));
    auto *title = new StyledText(kTimesHeading);
    title->followStyle([] { return AppTextStyles::eyebrow().withColor(conditionalRuleStyle().eyebrow); });
    headingRow->addWidget(title);
    auto *info = new InfoHint(kTimesInfo);
    info->setObjectName(QStringLiteral("timing-times-info"));
    headingRow->addWidget(info);
    headingRow->addStretch(1);
    column->addWidget(heading);
    addZoomedSpacing(column, kStepGap);

    auto *stepper = new QWidget;
    auto *row = new QHBoxLayout(stepper);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const int n = m_texts.timesPerMatch;
    // At the lower limit the button gets a null callback, as the other one does at the upper
    // limit. The choice is made from n at build time, which is why stepTimes() rebuilds after each
    // change.
    m_minus = new StepperButton(callout_icons::remove, QStringLiteral("Fewer times"),
                                n > kMinTimes ? std::function<void()>([this] { stepTimes(-1); }) : nullptr, nullptr,
                                kStepSide, kStepIconSize);
    m_minus->setObjectName(QStringLiteral("timing-minus"));
    m_times = new StyledText(QString::number(n));
    m_times->setObjectName(QStringLiteral("timing-times-value"));
    m_times->followStyle(&AppTextStyles::number);
    m_plus = new StepperButton(callout_icons::add, QStringLiteral("More times"),
                               n < kMaxTimes ? std::function<void()>([this] { stepTimes(1); }) : nullptr, nullptr,
                               kStepSide, kStepIconSize);
    m_plus->setObjectName(QStringLiteral("timing-plus"));
    row->addWidget(m_minus);
    addZoomedSpacing(row, 8);
    row->addWidget(m_times, 0, Qt::AlignVCenter);
    addZoomedSpacing(row, 8);
    row->addWidget(m_plus);
    row->addStretch(1);
    column->addWidget(stepper);
    return block;
}

void AdvancedTimingSection::rebuildBody()
{
    // Detaching takes the old body out of the column at once, but deletion waits for the event
    // loop, because this call can come from a stepper button inside that very body.
    if (m_body) {
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    // These raw pointers lead into the discarded body. They are cleared before the early return so
    // that the accessors give null while closed.
    m_minus = m_plus = nullptr;
    m_times = nullptr;
    m_rearm = m_hold = m_start = nullptr;
    if (!m_open) {
        updateGeometry();
        return;
    }
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("timing-body"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    addZoomedSpacing(column, kRowGap);

    const bool repeats = m_texts.timesPerMatch > 1;
    auto *first = new QHBoxLayout;
    first->setSpacing(0);
    first->addWidget(_timesPerMatch(), 0, Qt::AlignTop);
    addZoomedSpacing(first, kFieldGap);
    // With one firing there is nothing to repeat, so the field is disabled and its footnote says
    // why. Its text stays in m_texts and is there again when the count goes above 1.
    m_rearm = new MmssPickerField({.label = kRearmLabel,
                                   .text = m_texts.rearm,
                                   .maxMinutes = 60,
                                   .enabled = repeats,
                                   .info = kRearmInfo,
                                   .footnote = repeats ? std::nullopt : std::optional<QString>(kRearmOnce),
                                   .onChanged = [this](const QString &text) {
                                       m_texts.rearm = text;
                                       changed();
                                   }});
    m_rearm->setObjectName(QStringLiteral("timing-rearm"));
    first->addWidget(m_rearm, 1, Qt::AlignTop);
    // The row has no parent until now; adding it to the column hands its widgets to `body`.
    column->addLayout(first);
    addZoomedSpacing(column, kRowGap);

    auto *second = new QHBoxLayout;
    second->setSpacing(0);
    m_hold = new MmssPickerField({.label = kHoldLabel,
                                  .text = m_texts.hold,
                                  .maxMinutes = 10,
                                  .info = kHoldInfo,
                                  .footnote = kHoldFootnote,
                                  .onChanged = [this](const QString &text) {
                                      m_texts.hold = text;
                                      changed();
                                  }});
    m_hold->setObjectName(QStringLiteral("timing-hold"));
    second->addWidget(m_hold, 1, Qt::AlignTop);
    addZoomedSpacing(second, kFieldGap);
    // The footnote is chosen here from m_clockGated, so a change of that flag shows only through a
    // rebuild.
    m_start = new MmssPickerField({.label = kStartLabel,
                                   .text = m_texts.notBefore,
                                   .maxMinutes = 90,
                                   .info = kStartInfo,
                                   .footnote = m_clockGated ? kStartGated : kStartFootnote,
                                   .onChanged = [this](const QString &text) {
                                       m_texts.notBefore = text;
                                       changed();
                                   }});
    m_start->setObjectName(QStringLiteral("timing-start"));
    second->addWidget(m_start, 1, Qt::AlignTop);
    column->addLayout(second);

    m_body = body;
    // Appended after the header, the one widget left in the column once the old body is detached.
    layout()->addWidget(body);
    updateGeometry();
}

} // namespace kestrevan
