/*
 * Shows one condition of a rule as a sentence of words, pills and a value field, and reports each
 * edit through callbacks. The row works on its own copy of the condition: the pills and fields are
 * chosen once, in the constructor, from the phrase the condition has at that moment. A new subject
 * or phrase therefore needs a new row, which the owner builds after the callback. A picked
 * duration is the exception, as the row updates its own copy and pill in place. The phrase menu
 * and the duration picker both answer later, after the call that opened them has returned.
 */
#include "presentation/screens/settings/coach_callouts/conditional/condition_sentence_row.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "data/models/callout_text.h"
#include "presentation/screens/settings/coach_callouts/builtin/builtin_row_parts.h"
#include "presentation/screens/settings/coach_callouts/conditional/subject_picker_dialog.h"
#include "presentation/screens/settings/coach_callouts/widget/mmss_wheel_picker.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/widgets/coach_callouts/callout_icon.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {

namespace {

// The surface starts disabled; the pill's constructor enables the widget afterwards when there is
// a tap to handle.
PressableSurfaceParams sentenceInertSurface()
{
    PressableSurfaceParams params;
    params.enabled = false;
    return params;
}

StyledText *sentenceWord(const QString &text, TextStyle (*style)() = &AppTextStyles::body)
{
    auto *word = new StyledText(text);
    word->followStyle(style);
    return word;
}

} // namespace

ConditionPill::ConditionPill(ConditionPillOptions options, QWidget *parent)
    : PressableWidget(sentenceInertSurface(), parent), m_options(std::move(options)), m_style(conditionalRuleStyle())
{
    // Measuring and painting both call the style function, so it must never stay null.
    if (!m_options.style)
        m_options.style = &AppTextStyles::control;
    setSizePolicy(m_options.expands ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_options.text);
    // A pill without a tap callback is only a label, so it takes no presses.
    setEnabled(static_cast<bool>(m_options.onTap));
}

void ConditionPill::setText(const QString &text)
{
    m_options.text = text;
    setAccessibleName(text);
    // The preferred width depends on the text, so the layout has to measure again as well as
    // repaint.
    updateGeometry();
    update();
}

// Adds up the parts that paintContent() takes off again, so the two must change together.
// Unzoomed, a text 50 wide with an arrow needs 16 + 50 + 4 + 18 = 88; with a line height of 20 the
// pill is 20 + 8 = 28 high.
QSize ConditionPill::sizeHint() const
{
    const TextStyle style = m_options.style();
    double width = 2 * zoomed(kPadH) + TextPainter::width(style, m_options.text);
    double height = style.lineHeight();
    if (m_options.icon) {
        width += zoomed(m_options.iconSize) + zoomed(kGap);
        height = std::max(height, zoomed(m_options.iconSize));
    }
    if (m_options.arrow) {
        width += zoomed(kGap) + zoomed(kArrowSize);
        height = std::max(height, zoomed(kArrowSize));
    }
    // Rounded up, since a size cut to whole pixels could be a fraction too small for the text.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height + 2 * zoomed(kPadV)))};
}

QSize ConditionPill::minimumSizeHint() const
{
    // An expanding pill may shrink to its padding, its arrow and 24 more for the cut text: 16 + 18
    // + 24 = 58 before zoom. Any other pill keeps its full width.
    const QSize hint = sizeHint();
    return m_options.expands ? QSize(zoomedPx(2 * kPadH + kArrowSize + 24), hint.height()) : hint;
}

void ConditionPill::paintContent(QPainter &painter, const QRectF &rect)
{
    // The pills share the built-in rows' cut box.
    paintBuiltinCutBox(painter, rect, builtinCalloutStyle());

    // The free area shrinks from the left by the icon and from the right by the arrow; the text
    // gets what is left between them.
    QRectF inner = rect.adjusted(zoomed(kPadH), zoomed(kPadV), -zoomed(kPadH), -zoomed(kPadV));
    const TextStyle style = m_options.style();
    if (m_options.icon) {
        const double side = zoomed(m_options.iconSize);
        CalloutIcon::paint(painter, QRectF(inner.left(), inner.center().y() - side / 2, side, side), *m_options.icon,
                           m_style.arrow);
        inner.setLeft(inner.left() + side + zoomed(kGap));
    }
    if (m_options.arrow) {
        const double side = zoomed(kArrowSize);
        CalloutIcon::paint(painter, QRectF(inner.right() - side, inner.center().y() - side / 2, side, side),
                           callout_icons::arrowDropDown, m_style.arrow);
        inner.setRight(inner.right() - side - zoomed(kGap));
    }
    // One pixel of slack keeps a text that measures a fraction wider than its space from being
    // cut. The width is held at zero or more, as a very narrow pill can leave a negative rest.
    const QString shown =
        QFontMetricsF(style.font()).elidedText(m_options.text, Qt::ElideRight, std::max(0.0, inner.width()) + 1);
    TextPainter::draw(painter, inner, Qt::AlignLeft | Qt::AlignVCenter, shown, style);
}

void ConditionPill::onActivated()
{
    if (m_options.onTap)
        m_options.onTap();
}

// The menu deletes itself once closed, so whoever keeps a pointer to it needs one that clears
// itself, as the row's QPointer does.
PhraseMenu::PhraseMenu(const QStringList &labels, std::function<void(int)> onChosen, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("condition-phrase-menu"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The items share one callback instead of each holding a copy.
    auto chosen = std::make_shared<std::function<void(int)>>(std::move(onChosen));
    for (int i = 0; i < int(labels.size()); ++i) {
        auto *item = new SubjectOptionRow(labels[i], [this, chosen, i] {
            // The popup closes before the choice is reported, because the callback may replace the
            // row the menu belongs to. Closing only schedules the deletion, so the rest of this
            // handler still runs on a live object.
            close();
            if (*chosen)
                (*chosen)(i);
        });
        item->setObjectName(QStringLiteral("condition-phrase-") + QString::number(i));
        item->setFixedHeight(zoomedPx(kItemHeight));
        column->addWidget(item);
        m_items.append(item);
    }
}

// Takes the widest of the menu's own width, the anchor and the minimum. Unzoomed, a menu 100 wide
// under a pill of 120 becomes 160; under a pill of 220 it becomes 220.
void PhraseMenu::popupUnder(const QWidget *anchor)
{
    adjustSize();
    resize(std::max(width(), std::max(anchor->width(), zoomedPx(kMinWidth))), height());
    move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    show();
    // Focus on the first item lets the keyboard work in the menu at once.
    if (!m_items.isEmpty())
        m_items.first()->setFocus(Qt::PopupFocusReason);
}

void PhraseMenu::paintEvent(QPaintEvent *)
{
    // The window itself is translucent, so the fill has to be painted here and the corners outside
    // the rounded path stay see-through.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = zoomed(conditionalRuleStyle().menuRadius);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(path, QColor::fromRgba(conditionalRuleStyle().menuFill));
}

void PhraseMenu::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

ConditionSentenceRow::ConditionSentenceRow(ConditionRowOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("condition-row-") + QString::number(m_options.index));
    // Refers to the stored options, not to the parameter, which has been moved from by now.
    const DraftCondition &c = m_options.condition;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(zoomedPx(kSpacing));

    m_lead = sentenceWord(m_options.index == 0 ? kIf : kAndIf);
    m_lead->setObjectName(QStringLiteral("condition-lead"));
    row->addWidget(m_lead, 0, Qt::AlignVCenter);
    // Some subjects have no determiner, and a condition without a known subject has no meta at
    // all; the sentence then goes straight on to the pill.
    if (const std::optional<SubjectMeta> meta = ConditionDrafts::_metaOf(c); meta && !meta->determiner.isEmpty()) {
        auto *determiner = sentenceWord(meta->determiner);
        determiner->setObjectName(QStringLiteral("condition-determiner"));
        row->addWidget(determiner, 0, Qt::AlignVCenter);
    }
    // The one part with a stretch: it takes the free width and cuts its text, so the other parts
    // keep their size.
    m_subject = new ConditionPill({.text = ConditionDrafts::_pickerLabelOf(c),
                                   .arrow = true,
                                   .expands = true,
                                   .onTap = m_options.onPickSubject});
    m_subject->setObjectName(QStringLiteral("condition-subject"));
    row->addWidget(m_subject, 1, Qt::AlignVCenter);

    // Without a phrase the row ends after the subject. With one, the phrase's value kind picks the
    // control: a duration pill, a number field, or nothing for a phrase that needs no value.
    if (const std::optional<RulePhrase> phrase = ConditionDrafts::_phraseOf(c)) {
        m_phrase = new ConditionPill({.text = phrase->phrase, .arrow = true, .onTap = [this] { openPhraseMenu(); }});
        m_phrase->setObjectName(QStringLiteral("condition-phrase"));
        m_phrase->setToolTip(kMenuTooltip);
        row->addWidget(m_phrase, 0, Qt::AlignVCenter);
        if (phrase->valueKind == RuleValueKind::duration) {
            m_duration = new ConditionPill({.text = durationText(c),
                                            .style = &AppTextStyles::number,
                                            .icon = callout_icons::accessTime,
                                            .onTap = [this] { pickDuration(); }});
            m_duration->setObjectName(QStringLiteral("condition-duration"));
            row->addWidget(m_duration, 0, Qt::AlignVCenter);
        } else if (phrase->valueKind == RuleValueKind::number) {
            // Typed text goes straight to onValue; the row's own copy of the condition is not
            // updated for numbers. The hint shows the phrase's default, or "value" when it has
            // none.
            m_number = new SettingsField({.text = c.valueText,
                                          .hint = phrase->defaultText.value_or(QStringLiteral("value")),
                                          .onChanged = m_options.onValue,
                                          .keyboardType = Qt::ImhDigitsOnly,
                                          .mono = true});
            m_number->labelText()->hide();
            m_number->setObjectName(valueKey(m_options.index, c));
            m_number->setFixedWidth(zoomedPx(kNumberWidth));
            row->addWidget(m_number, 0, Qt::AlignVCenter);
            if (phrase->unit) {
                auto *unit = sentenceWord(*phrase->unit, &AppTextStyles::number);
                unit->setObjectName(QStringLiteral("condition-unit"));
                row->addWidget(unit, 0, Qt::AlignVCenter);
            }
        }
    }
    if (m_options.removable) {
        m_remove = new CustomButton({.customContent = new CalloutIcon(callout_icons::close, kRemoveSize,
                                                                      conditionalRuleStyle().arrow),
                                     .onPressed = m_options.onRemove,
                                     .variant = ButtonVariant::Text,
                                     .size = ButtonSize::Small,
                                     .width = kRemoveSize + 12,
                                     .height = kRemoveSize + 12,
                                     .padding = QMarginsF()});
        m_remove->setObjectName(QStringLiteral("condition-remove"));
        m_remove->setAccessibleName(QStringLiteral("Remove condition"));
        row->addWidget(m_remove, 0, Qt::AlignVCenter);
    }
}

// A subject that is not set leaves the last part empty, as in "val_0_fact_". The three parts are
// filled in by one call, so a percent sign inside a key is not taken for a placeholder.
QString ConditionSentenceRow::valueKey(int index, const DraftCondition &condition)
{
    const bool item = condition.kind == DraftConditionKind::item;
    const QString subject = item ? (condition.item ? condition.item->key : QString())
                                 : (condition.fact ? condition.fact->key : QString());
    return QStringLiteral("val_%1_%2_%3")
        .arg(QString::number(index), item ? QStringLiteral("item") : QStringLiteral("fact"), subject);
}

QString ConditionSentenceRow::durationText(const DraftCondition &condition)
{
    // An empty default counts as none, so the pill always has something to show and to tap.
    if (!condition.valueText.isEmpty())
        return condition.valueText;
    const std::optional<RulePhrase> phrase = ConditionDrafts::_phraseOf(condition);
    if (phrase && phrase->defaultText && !phrase->defaultText->isEmpty())
        return *phrase->defaultText;
    return QStringLiteral("0:00");
}

// The position of a label is the phrase index that onPhrase receives, so the labels must keep the
// order of _phrasesOf(). An ellipsis marks a phrase that still asks for a value. Needs the phrase
// pill, under which the menu opens.
void ConditionSentenceRow::openPhraseMenu()
{
    QStringList labels;
    for (const RulePhrase &phrase : ConditionDrafts::_phrasesOf(m_options.condition))
        labels.append(phrase.phrase + (phrase.valueKind == RuleValueKind::none ? QString() : QStringLiteral("\u2026")));
    if (m_menu)
        m_menu->close();
    m_menu = new PhraseMenu(labels, m_options.onPhrase, this);
    m_menu->popupUnder(m_phrase);
}

// The wheel starts at the condition's value, else at the phrase's default, else at 0. Needs the
// duration pill, whose text is set when a time is picked.
void ConditionSentenceRow::pickDuration()
{
    const DraftCondition &c = m_options.condition;
    const std::optional<RulePhrase> phrase = ConditionDrafts::_phraseOf(c);
    std::optional<int> start = parseMmss(c.valueText);
    if (!start && phrase && phrase->defaultText)
        start = parseMmss(*phrase->defaultText);
    QPointer<ConditionSentenceRow> self(this);
    showMmssWheelPicker(this, start.value_or(0), kWheelTitle).then(this, [self](std::optional<int> picked) {
        // The row may have been replaced while the wheel was open, and a wheel left without a
        // choice gives no value; both leave everything as it was.
        if (!self || !picked)
            return;
        const QString text = formatMmss(*picked);
        // The row's own copy has to follow too, or the wheel would open at the old time when
        // tapped again.
        self->m_options.condition.valueText = text;
        self->m_duration->setText(text);
        if (self->m_options.onValue)
            self->m_options.onValue(text);
    });
}

} // namespace kestrevan
