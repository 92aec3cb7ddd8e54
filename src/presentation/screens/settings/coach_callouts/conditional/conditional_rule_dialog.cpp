/*
 * Lets the user add or edit a conditional rule and hands the checked result back when the dialog
 * closes. The conditions live as drafts, with a parallel list of row ids; the sentence rows are
 * only a view, thrown away and built again whenever a condition is added, removed or given another
 * subject or phrase. Typed values change the draft alone, so the field being typed in survives.
 * The other controls write into members as they change, except the message, which is read on
 * saving. Saving checks the message, then each condition, then the timing, and stops at the first
 * failure.
 */
#include "presentation/screens/settings/coach_callouts/conditional/conditional_rule_dialog.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/conditional_rule_styles.h"
#include "core/theme/ui_scale.h"
#include "data/models/callout_text.h"
#include "presentation/screens/settings/coach_callouts/conditional/condition_sentence_row.h"
#include "presentation/screens/settings/coach_callouts/conditional/subject_picker_dialog.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_delivery_toggle.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_role_selector.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/motion/shake.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kestrevan {

namespace {

constexpr int kRuleCardPadding = 12;
constexpr int kRuleCardHeadingGap = 8;
constexpr int kRuleAdvisoryGap = 4;
constexpr int kRuleErrorGap = 8;
constexpr int kRuleDeliveryGap = 8;
// Room the dialog's own parts take around the scrolling column: paddings, title, actions and
// the route's insets.
constexpr int kRuleDialogChrome = 220;

// An eyebrow heading, 8 px, then the content; 12 px above and below and a hairline at the foot.
class ConditionalSectionCard final : public QWidget {
public:
    ConditionalSectionCard(const QString &eyebrow, QWidget *content)
    {
        // The constructor sets the content under the heading; the layout takes ownership of both.
        auto *column = new QVBoxLayout(this);
        setZoomedMargins(column, QMargins(0, kRuleCardPadding, 0, kRuleCardPadding));
        column->setSpacing(0);
        auto *heading = new StyledText(eyebrow);
        heading->setObjectName(QStringLiteral("rule-section-heading"));
        heading->followStyle(&AppTextStyles::eyebrow);
        column->addWidget(heading);
        addZoomedSpacing(column, kRuleCardHeadingGap);
        column->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // At least one pixel, so the hairline does not vanish when the zoom is small.
        const int line = std::max(1, zoomedPx(1));
        painter.fillRect(QRect(0, height() - line, width(), line), QColor::fromRgba(conditionalRuleStyle().sectionRule));
    }
};

// The editor's column, as tall as its content up to what the window leaves for it.
class ConditionalRuleScroll final : public QScrollArea {
public:
    // The width is in zoomed pixels and stays fixed for the life of the scroll area; only the
    // height follows the content.
    explicit ConditionalRuleScroll(int width) : m_width(width)
    {
        setObjectName(QStringLiteral("rule-scroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }

    // Asks for the column's full height but no more than the window has left. Unzoomed, a window
    // 800 high leaves 580: a column of 700 gets 580 and scrolls, one of 400 gets 400. A window 300
    // high would leave 80, so the floor of 160 applies. Without a window around it, the content
    // alone decides.
    QSize sizeHint() const override
    {
        int content = 0;
        if (const QWidget *column = widget())
            content = column->hasHeightForWidth() ? column->heightForWidth(m_width) : column->sizeHint().height();
        int room = content;
        if (const QWidget *top = window(); top && top != this)
            room = std::max(zoomedPx(160), top->height() - zoomedPx(kRuleDialogChrome));
        return {m_width, std::min(content, room)};
    }
    // A minimum height of zero lets the dialog shrink the area and scroll instead of growing past
    // the window.
    QSize minimumSizeHint() const override { return {m_width, 0}; }

    bool event(QEvent *event) override
    {
        // The column's height changed: the dialog measures again.
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::event(event);
    }
    // Watches the column, whose layout requests go to the column and not to this widget. The
    // constructor of the dialog installs the filter. The base class still gets the event, as
    // QScrollArea watches its widget in the same way.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    int m_width;
};

// Overwrites whatever width the caller passed with the one measured from the context.
ConditionalRuleDialogInputs conditionalInputsFor(QWidget *context, ConditionalRuleDialogInputs inputs)
{
    inputs.windowWidth = conditionalDialogWindowWidth(context);
    return inputs;
}

} // namespace

// What has to exist before the base class is constructed, handed from the public constructor to
// the private one.
struct ConditionalRuleDialog::Parts {
    SettingsDialogOptions options;
    QScrollArea *scroll;
    std::shared_ptr<QPointer<ConditionalRuleDialog>> self;
};

// SettingsDialog wants its content and buttons at construction, so a lambda builds them first and
// the delegated constructor fills the scroll area afterwards.
ConditionalRuleDialog::ConditionalRuleDialog(ConditionalRuleDialogInputs inputs, QWidget *parent)
    : ConditionalRuleDialog(
          [&inputs] {
              // The save button is made before the dialog exists. Its callback therefore holds an
              // empty shared pointer that the second constructor fills in; a press finds the
              // dialog through it, or does nothing once the dialog is gone.
              auto self = std::make_shared<QPointer<ConditionalRuleDialog>>();
              // Widths nest: the column, then the side padding inside the scroll area, then the
              // dialog's own padding in options.width. The scroll area gets zoomed pixels, while
              // the options take the unzoomed number.
              const double width = columnWidthFor(inputs.windowWidth) + 2 * kSidePadding;
              auto *scroll = new ConditionalRuleScroll(zoomedPx(width));
              const CalloutDialogCloser closer;
              CustomButton *cancel = closer.bind(
                  calloutTextButton(QStringLiteral("Cancel"), closer.action(), false, ButtonSize::Medium));
              cancel->setObjectName(QStringLiteral("rule-cancel"));
              CustomButton *save = CustomButton::primary(
                  [self] {
                      if (*self)
                          (*self)->_save();
                  },
                  {.text = QStringLiteral("Save rule")});
              save->setObjectName(QStringLiteral("rule-save"));
              SettingsDialogOptions options;
              options.title = inputs.existing ? kEditTitle : kAddTitle;
              options.content = scroll;
              options.actions = {cancel, settingsDialogGap(), save};
              options.width = width + 2 * SettingsDialog::kPadding;
              return Parts{options, scroll, self};
          }(),
          std::move(inputs), parent)
{
}

// The drafts read the catalog and the existing rule from m_inputs, so m_inputs has to be declared
// before m_drafts in the class.
ConditionalRuleDialog::ConditionalRuleDialog(Parts parts, ConditionalRuleDialogInputs inputs, QWidget *parent)
    : SettingsDialog(parts.options, parent), m_inputs(std::move(inputs)),
      m_drafts(m_inputs.catalog, !m_inputs.existing), m_scroll(parts.scroll)
{
    setObjectName(QStringLiteral("conditional-rule-dialog"));
    *parts.self = this;

    const std::optional<ConditionalPrompt> &existing = m_inputs.existing;
    if (existing) {
        for (const RuleCondition &condition : existing->trigger.all)
            m_drafts.conditions().append(m_drafts._fromModel(condition));
    }
    // At least one condition is there from the start, for a new rule and for an edited one that
    // has none; removeCondition() keeps it so.
    if (m_drafts.conditions().isEmpty())
        m_drafts.conditions().append(ConditionDrafts::_defaultCondition());
    // One id per condition, in the same order. Ids only count up and are not used again, so an id
    // held by an old row can never point at another condition.
    for (qsizetype i = 0; i < m_drafts.conditions().size(); ++i)
        m_rowIds.append(m_nextRowId++);
    // Times are kept as text while the dialog is open and are parsed only in _save(), so a
    // half-typed time is no problem until then.
    m_timing.rearm = formatMmss(existing ? existing->trigger.rearmSeconds : kDefaultRearmSeconds);
    m_timing.notBefore = existing ? formatMmss(existing->trigger.fromSeconds) : ConditionDrafts::kZeroTime;
    m_timing.hold = existing ? formatMmss(existing->trigger.durationSeconds) : ConditionDrafts::kZeroTime;
    m_timing.timesPerMatch = existing ? existing->trigger.maxFiresPerMatch : 1;
    m_roles = existing ? existing->roles : QStringList{QStringLiteral("all")};
    m_chime = existing && existing->chime;
    m_quietGate = existing && existing->quietGate;
    // Opens the advanced part when an edited rule differs from 1 fire, start 0 or hold 0, so that
    // such a setting is not hidden. A rule with 2 fires opens it; one that differs only in its
    // re-arm time does not.
    const bool advancedOpen = existing && (existing->trigger.maxFiresPerMatch != 1 ||
                                           existing->trigger.fromSeconds != 0 || existing->trigger.durationSeconds != 0);
    // Only a new rule takes the timing its first condition suggests; an edited rule shows what was
    // stored.
    if (!existing) {
        const DraftTimingTexts applied = m_drafts._applyFactDefaults({m_timing.hold, m_timing.notBefore});
        m_timing.hold = applied.hold;
        m_timing.notBefore = applied.start;
    }

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("rule-column"));
    m_column = new QVBoxLayout(column);
    setZoomedMargins(m_column, QMargins(kSidePadding, 0, kSidePadding, 0));
    m_column->setSpacing(0);

    // An empty holder that stays in place; rebuildWhen() swaps the body inside it, so the section
    // keeps its position in the column.
    m_when = new QWidget;
    auto *whenColumn = new QVBoxLayout(m_when);
    whenColumn->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(section(QStringLiteral("WHEN"), m_when, QStringLiteral("rule-when")));
    addZoomedSpacing(m_column, kSectionGap);

    auto *says = new QWidget;
    auto *saysColumn = new QVBoxLayout(says);
    saysColumn->setContentsMargins(0, 0, 0, 0);
    saysColumn->setSpacing(0);
    // Made before the message field, whose change callback passes each new text on to it.
    m_preview = new CalloutPreviewButton(existing ? existing->text : QString(), m_inputs.preview, false,
                                         CalloutPreviewButton::kDefaultIconSize);
    m_preview->setObjectName(QStringLiteral("rule-preview"));
    m_message = new SettingsField({.label = QStringLiteral("MESSAGE"),
                                   .text = existing ? existing->text : QString(),
                                   .hint = kMessageHint,
                                   .onChanged = [this](const QString &text) {
                                       if (m_preview)
                                           m_preview->setText(text);
                                   },
                                   .maxLength = kMaxMessageLength});
    m_message->setObjectName(QStringLiteral("rule-message"));
    saysColumn->addWidget(m_message);
    saysColumn->addWidget(m_preview, 0, Qt::AlignRight);
    m_column->addWidget(section(QStringLiteral("COACH SAYS"), says, QStringLiteral("rule-says")));
    addZoomedSpacing(m_column, kSectionGap);

    // The selector reports the whole list of roles on each change, which simply replaces the old
    // one.
    m_roleSelector = new CalloutRoleSelector(m_roles, [this](const QStringList &roles) { m_roles = roles; });
    m_roleSelector->setObjectName(QStringLiteral("rule-roles"));
    m_column->addWidget(section(QStringLiteral("APPLIES TO"), m_roleSelector, QStringLiteral("rule-applies")));
    addZoomedSpacing(m_column, kSectionGap);

    const bool chime = m_inputs.capabilities.contains(QStringLiteral("chime"));
    const bool quiet = m_inputs.capabilities.contains(QStringLiteral("quiet_gate"));
    // With neither capability there is no delivery section. The two flags still go into the
    // result, so an edited rule keeps a chime or quiet gate that cannot be changed here.
    if (chime || quiet) {
        auto *delivery = new QWidget;
        auto *deliveryColumn = new QVBoxLayout(delivery);
        deliveryColumn->setContentsMargins(0, 0, 0, 0);
        deliveryColumn->setSpacing(0);
        if (chime) {
            m_chimeToggle = new CalloutDeliveryToggle(CalloutDeliveryToggle::kChimeTitle,
                                                      CalloutDeliveryToggle::kChimeSubtitle, m_chime,
                                                      [this](bool value) { m_chime = value; });
            m_chimeToggle->setObjectName(QStringLiteral("rule-chime"));
            deliveryColumn->addWidget(m_chimeToggle);
        }
        if (quiet) {
            // The gap belongs between the two toggles, so the quiet one adds it only when the
            // chime one is above it.
            if (chime)
                addZoomedSpacing(deliveryColumn, kRuleDeliveryGap);
            m_quietToggle = new CalloutDeliveryToggle(CalloutDeliveryToggle::kQuietTitle,
                                                      CalloutDeliveryToggle::kQuietSubtitle, m_quietGate,
                                                      [this](bool value) { m_quietGate = value; });
            m_quietToggle->setObjectName(QStringLiteral("rule-quiet"));
            deliveryColumn->addWidget(m_quietToggle);
        }
        m_delivery = section(QStringLiteral("DELIVERY"), delivery, QStringLiteral("rule-delivery"));
        m_column->addWidget(m_delivery);
        addZoomedSpacing(m_column, kSectionGap);
    }

    // The section sends all its texts together, so m_timing always holds the latest state without
    // asking the section on saving.
    m_timingSection = new AdvancedTimingSection(m_timing, advancedOpen, m_drafts._clockAlreadyGated(),
                                                [this](const RuleTimingTexts &texts) { m_timing = texts; });
    m_column->addWidget(section(QStringLiteral("TIMING"), m_timingSection, QStringLiteral("rule-timing")));
    addZoomedSpacing(m_column, kSectionGap);

    auto *note = new StyledText(kNote);
    note->setObjectName(QStringLiteral("rule-note"));
    note->followStyle(&AppTextStyles::small);
    m_column->addWidget(note);
    m_errorText = new StyledText;
    m_errorText->setObjectName(QStringLiteral("rule-error"));
    m_errorText->followStyle([] { return AppTextStyles::small().withColor(conditionalRuleStyle().error); });
    // The gap above the error sits in the same box as the text, so hiding the box leaves no empty
    // space.
    auto *errorBox = new QWidget;
    m_errorBox = errorBox;
    auto *errorColumn = new QVBoxLayout(errorBox);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->setSpacing(0);
    addZoomedSpacing(errorColumn, kRuleErrorGap);
    m_shake = new Shake(m_errorText);
    errorColumn->addWidget(m_shake);
    errorBox->setObjectName(QStringLiteral("rule-error-box"));
    m_column->addWidget(errorBox);
    m_column->addStretch(1);

    m_scroll->setWidget(column);
    // The scroll area fills what it holds with the window colour; the dialog's own fill shows.
    column->setAutoFillBackground(false);
    // Must come after setWidget(), because the scroll area's filter compares the sender with its
    // current widget.
    m_scroll->widget()->installEventFilter(m_scroll);
    // Runs last, as it needs the holder and the drafts ready; showError() then hides the empty
    // error box.
    rebuildWhen();
    showError();
}

// Takes a share of the window's width and keeps it between the two limits, whichever way the
// window is sized.
double ConditionalRuleDialog::columnWidthFor(double windowWidth)
{
    return std::clamp(windowWidth * kWidthShare, kMinWidth, kMaxWidth);
}

bool ConditionalRuleDialog::advancedOpen() const
{
    return m_timingSection && m_timingSection->isOpen();
}

QList<ConditionSentenceRow *> ConditionalRuleDialog::rows() const
{
    // Searches the current body only, so rows of an old body that still waits for deletion are not
    // returned.
    return m_whenBody ? m_whenBody->findChildren<ConditionSentenceRow *>() : QList<ConditionSentenceRow *>{};
}

QStringList ConditionalRuleDialog::advisoryTexts() const
{
    QStringList texts;
    // Finds the advisories by the object name rebuildWhen() gives them; renaming them there would
    // leave this list empty.
    if (m_whenBody)
        for (const StyledText *advisory : m_whenBody->findChildren<StyledText *>(QStringLiteral("rule-advisory")))
            texts.append(advisory->text());
    return texts;
}

QWidget *ConditionalRuleDialog::section(const QString &eyebrow, QWidget *content, const QString &key)
{
    auto *card = new ConditionalSectionCard(eyebrow, content);
    card->setObjectName(key);
    return card;
}

// Gives -1 once the row is gone or has a new id. The methods that change a condition ignore such
// an index, so a late callback does no harm.
int ConditionalRuleDialog::indexOfRow(int rowId) const
{
    return int(m_rowIds.indexOf(rowId));
}

void ConditionalRuleDialog::rebuildWhen()
{
    // The old rows may hold the control whose action brought us here: they go later.
    if (m_whenBody) {
        // Detaching takes the old body out of the holder's layout at once, so the new one does not
        // share the space with it; the deletion waits for the event loop.
        m_whenBody->hide();
        m_whenBody->setParent(nullptr);
        m_whenBody->deleteLater();
    }
    // The button was a child of the old body and is about to be deleted with it.
    m_andIf = nullptr;
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("rule-when-body"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<DraftCondition> &conditions = m_drafts.conditions();
    for (int i = 0; i < int(conditions.size()); ++i) {
        // The callbacks capture the id and look up the index when they run, since the position may
        // have changed by then.
        const int id = m_rowIds.value(i);
        auto *row = new ConditionSentenceRow(
            {.condition = conditions[i],
             .index = i,
             .removable = conditions.size() > 1,
             .onPickSubject =
                 [this, id] {
                     // The picker answers later: by then the dialog may be closed or the row
                     // removed or given another subject, and the choice is dropped.
                     QPointer<ConditionalRuleDialog> self(this);
                     showSubjectPicker(this, m_inputs.catalog)
                         .then(this, [self, id](const std::optional<DraftCondition> &picked) {
                             if (self && picked && self->indexOfRow(id) >= 0)
                                 self->setSubject(self->indexOfRow(id), *picked);
                         });
                 },
             .onPhrase = [this, id](int phrase) { setPhrase(indexOfRow(id), phrase); },
             .onValue = [this, id](const QString &text) { setValueText(indexOfRow(id), text); },
             .onRemove = [this, id] { removeCondition(indexOfRow(id)); }});
        column->addWidget(row);
        addZoomedSpacing(column, kRowGap);
    }
    for (const QString &advisory : m_drafts.advisories()) {
        auto *text = new StyledText(advisory);
        text->setObjectName(QStringLiteral("rule-advisory"));
        text->followStyle(&AppTextStyles::small);
        column->addWidget(text);
        addZoomedSpacing(column, kRuleAdvisoryGap);
    }
    // At the limit there is no button and m_andIf stays null.
    if (conditions.size() < kMaxConditions) {
        m_andIf = CustomButton::outlined([this] { addCondition(); }, {.text = kAndIf, .size = ButtonSize::Small});
        m_andIf->setObjectName(QStringLiteral("rule-and-if"));
        column->addWidget(m_andIf, 0, Qt::AlignLeft);
    }
    m_whenBody = body;
    m_when->layout()->addWidget(body);
}

// Brings timing and rows in line with the changed drafts. The clock gate is worked out after every
// change, while the suggested hold and start are applied only on request.
void ConditionalRuleDialog::conditionsChanged(bool applyDefaults)
{
    if (applyDefaults) {
        // For an edited rule this leaves the texts as they are.
        const DraftTimingTexts applied = m_drafts._applyFactDefaults({m_timing.hold, m_timing.notBefore});
        m_timing.hold = applied.hold;
        m_timing.notBefore = applied.start;
        // Pushes the new texts into the section, which would otherwise go on showing the old ones.
        m_timingSection->setTexts(m_timing);
    }
    m_timingSection->setClockGated(m_drafts._clockAlreadyGated());
    rebuildWhen();
}

// The new condition is the default one, so the timing texts are left as they are.
void ConditionalRuleDialog::addCondition()
{
    if (m_drafts.conditions().size() >= kMaxConditions)
        return;
    m_drafts.conditions().append(ConditionDrafts::_defaultCondition());
    m_rowIds.append(m_nextRowId++);
    conditionsChanged(false);
}

void ConditionalRuleDialog::removeCondition(int index)
{
    // The last condition cannot be removed; an index of -1 from a vanished row ends here too.
    if (index < 0 || index >= int(m_drafts.conditions().size()) || m_drafts.conditions().size() <= 1)
        return;
    m_drafts.conditions().removeAt(index);
    // Both lists must lose the same position, or later ids would lead to the wrong condition.
    m_rowIds.removeAt(index);
    conditionsChanged(true);
}

void ConditionalRuleDialog::setSubject(int index, const DraftCondition &picked)
{
    if (index < 0 || index >= int(m_drafts.conditions().size()))
        return;
    m_drafts.conditions()[index] = picked;
    // A new subject is a new row: its value field starts afresh.
    m_rowIds[index] = m_nextRowId++;
    conditionsChanged(true);
}

void ConditionalRuleDialog::setPhrase(int index, int phraseIndex)
{
    if (index < 0 || index >= int(m_drafts.conditions().size()))
        return;
    // The value text stays in the draft when the phrase changes; the rebuilt row shows it if the
    // new phrase takes a value.
    m_drafts.conditions()[index].phraseIndex = phraseIndex;
    conditionsChanged(true);
}

// Deliberately does not rebuild the rows: that would delete the field at each typed letter and
// take the focus with it.
void ConditionalRuleDialog::setValueText(int index, const QString &text)
{
    if (index < 0 || index >= int(m_drafts.conditions().size()))
        return;
    m_drafts.conditions()[index].valueText = text;
}

// The count goes up even when the message is the same as before, so a repeated failed save hands
// the shake a new trigger value.
void ConditionalRuleDialog::_fail(const QString &message)
{
    m_error = message;
    ++m_shakeCount;
    showError();
}

void ConditionalRuleDialog::showError()
{
    m_errorText->setText(m_error.value_or(QString()));
    // Visible only while there is an error, so the box takes no room otherwise.
    m_errorBox->setVisible(m_error.has_value());
    m_shake->setTrigger(m_shakeCount);
}

// Returns the rule and closes the dialog with it, or returns none, shows one error and leaves the
// dialog open. The save button ignores the return value and relies on the closing.
std::optional<ConditionalRuleResult> ConditionalRuleDialog::_save()
{
    // The trimmed text is both what is checked and what is saved, so a message of spaces counts as
    // empty.
    const QString text = m_message->text().trimmed();
    m_messageError = validateCalloutText(text);
    // Set on each attempt, so a corrected message also loses its old error.
    m_message->setError(m_messageError);
    if (m_messageError) {
        // Only the message's own error shows; the conditions wait until it is right.
        m_error.reset();
        showError();
        return std::nullopt;
    }

    ConditionalTrigger trigger;
    for (const DraftCondition &draft : m_drafts.conditions()) {
        std::optional<QString> failure;
        // The conversion reports why it failed through the callback; if it gives no reason, the
        // general message is shown. Conditions after the first bad one are not looked at.
        const std::optional<RuleCondition> condition =
            m_drafts._toModel(draft, [&failure](const QString &message) { failure = message; });
        if (!condition) {
            _fail(failure.value_or(ConditionDrafts::kPickSomething));
            return std::nullopt;
        }
        trigger.all.append(*condition);
    }
    const std::optional<int> rearm = parseMmss(m_timing.rearm);
    // A text that cannot be parsed and a time outside the limits give the same error; both limits
    // themselves are allowed.
    if (!rearm || *rearm < kMinRearmSeconds || *rearm > kMaxRearmSeconds) {
        _fail(kRearmError);
        return std::nullopt;
    }
    // A start second is a game-clock time: 0 (from match start) or later.
    const std::optional<int> start = parseMmss(m_timing.notBefore);
    if (!start || *start < 0 || *start > kMaxStartSeconds) {
        _fail(kStartError);
        return std::nullopt;
    }
    const std::optional<int> hold = parseMmss(m_timing.hold);
    // Zero is allowed and is what a rule without a hold carries.
    if (!hold || *hold < 0 || *hold > kMaxHoldSeconds) {
        _fail(kHoldError);
        return std::nullopt;
    }
    trigger.rearmSeconds = *rearm;
    trigger.maxFiresPerMatch = m_timing.timesPerMatch;
    trigger.durationSeconds = *hold;
    trigger.fromSeconds = *start;
    // The end of an edited rule's window is not editable here; it goes back as it was.
    trigger.toSeconds = m_inputs.existing ? m_inputs.existing->trigger.toSeconds : std::nullopt;

    // Reached only when every check has passed, so no partly checked rule leaves the dialog.
    const ConditionalRuleResult result{m_chime, m_quietGate, m_roles, text, trigger};
    // The result travels as a QVariant to the future in showConditionalRuleDialog(), which unpacks
    // the same type.
    closeDialogOf(this, QVariant::fromValue(result));
    return result;
}

// Opens the dialog and returns at once; the future is completed when the dialog closes.
QFuture<std::optional<ConditionalRuleResult>> showConditionalRuleDialog(QWidget *context,
                                                                        ConditionalRuleDialogInputs inputs)
{
    DialogRoute::Options route;
    route.barrierColor = AppTheme::darkTheme()->customDialog().barrierColor;
    auto *dialog = new ConditionalRuleDialog(conditionalInputsFor(context, std::move(inputs)));
    return DialogRoute::open(context, dialog, route).then([](const QVariant &result) {
        // A closing result that holds no rule becomes none, so callers need to check only for a
        // value.
        if (!result.canConvert<ConditionalRuleResult>())
            return std::optional<ConditionalRuleResult>();
        return std::optional<ConditionalRuleResult>(result.value<ConditionalRuleResult>());
    });
}

} // namespace kestrevan
