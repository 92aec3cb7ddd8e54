/*
 * Builds the goals header as a row: a column of texts that takes the spare width, then the launch
 * button in a slot widget wrapped by the emphasis. The texts and layouts are made once in the
 * constructor; only the button is exchanged later, through setButton, which the constructor also
 * uses for the first one. The slot and the emphasis stay the same across exchanges.
 */
#include "presentation/screens/goals/goals_header.h"

#include "core/theme/color_tokens.h"
#include "core/theme/ds_type.h"
#include "core/theme/ui_scale.h"
#include "core/tour/tour_anchor_registry.h"
#include "core/tour/tour_stops.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/goals/goal_kit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

TextStyle noteStyle()
{
    TextStyle style = DsType::body();
    style.color = tokens::accent;
    return style;
}

} // namespace

GoalsHeader::GoalsHeader(const QString &label, std::function<void()> action,
                         LaunchGameEmphasis::LocationFn location, CoachedSessionCue *cue, QWidget *parent)
    : QWidget(parent), m_buttonSlot(new QWidget)
{
    setObjectName(QStringLiteral("goals-header"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    auto *texts = new QWidget;
    texts->setObjectName(QStringLiteral("goals-header-texts"));
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    auto *eyebrow = new GoalEyebrow(kEyebrow);
    auto *headline = new DisplayText(kHeadline, &DsType::headline);
    headline->setObjectName(QStringLiteral("goals-header-headline"));
    auto *body = new DisplayText(kBody, &DsType::body);
    body->setObjectName(QStringLiteral("goals-header-body"));
    m_note = new DisplayText(kNote, &noteStyle);
    m_note->setObjectName(QStringLiteral("goals-header-note"));
    for (DisplayText *text : {headline, body, m_note})
        text->setMaxWidth(kTextMaxWidth);
    column->addWidget(eyebrow);
    column->addWidget(headline);
    column->addWidget(body);
    column->addWidget(m_note);
    UiScale::follow(texts, [column] { column->setSpacing(zoomedPx(8)); });
    row->addWidget(texts, 1);

    m_buttonSlot->setObjectName(QStringLiteral("goals-launch-slot"));
    auto *slot = new QVBoxLayout(m_buttonSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    m_emphasis = new LaunchGameEmphasis(m_buttonSlot, CutShapeBorder(CutShapeBorder::kCutDefault),
                                        tokens::fillLight, std::move(location), cue);
    m_emphasis->setObjectName(QStringLiteral("goals-launch-emphasis"));
    row->addWidget(m_emphasis, 0, Qt::AlignVCenter);
    UiScale::follow(this, [row] { row->setSpacing(zoomedPx(kButtonGap)); });

    // Needs the slot's layout and m_emphasis, so it runs after both exist.
    setButton(label, std::move(action));
}

void GoalsHeader::setButton(const QString &label, std::function<void()> action)
{
    // std::function objects cannot be compared, so only the presence of an action counts. A
    // different callback under the same label keeps the existing button with its earlier callback;
    // callers should pass an equivalent one.
    const bool hasAction = static_cast<bool>(action);
    if (m_button && label == m_label && hasAction == m_hasAction)
        return;
    m_label = label;
    m_hasAction = hasAction;
    // The button has no setter for its options: a new one takes the old one's place.
    if (m_button) {
        // The old button leaves the layout and the screen at once but is deleted from the event
        // loop, since this call can be reached from that button's own click.
        m_buttonSlot->layout()->removeWidget(m_button);
        m_button->hide();
        m_button->deleteLater();
    }
    m_button = new GoalPrimaryButton(label, std::move(action));
    m_button->setObjectName(QStringLiteral("goals-launch-button"));
    m_buttonSlot->layout()->addWidget(m_button);
    // The new label can need another width, so the slot is resized and the emphasis tells the
    // outer row to lay itself out again.
    m_buttonSlot->adjustSize();
    m_emphasis->updateGeometry();
}

void GoalsHeader::attachAnchors(TourAnchorRegistry &anchors)
{
    // The launch anchor sits on the emphasis and not on the button, because setButton replaces the
    // button and an anchor on it would be lost.
    anchors.attach(this, GoalsTour::header());
    anchors.attach(m_emphasis, GoalsTour::launchGameButton());
}

} // namespace kestrevan
