/*
 * Lets the user open a list of the coach's voices, pick one and hear a preview. The constructor
 * asks for the voices and then for the current one, and builds the list once both answers are in.
 * rebuildList() creates the option widgets from m_voices, while refresh() only brings the text,
 * the button, the visibility and the option states in line with the members. Taps go through
 * toggleOpen(), chooseVoice() and previewVoice(); the last two send a request and finish in a
 * callback that ends with refresh(). Since m_options and m_voices are matched by index, a change
 * to m_voices needs rebuildList() before the next refresh().
 */
#include "presentation/screens/settings/voice/voice_picker_row.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/settings_row_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/settings/rows/button_slot.h"
#include "presentation/screens/settings/rows/dimmable.h"
#include "presentation/screens/settings/voice/voice_option.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QDebug>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

// The open list's panel: the voices on their own fill.
class VoicePickerPanel final : public QWidget {
public:
    explicit VoicePickerPanel(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(VoiceRowsStyle{}.listBackground));
    }
};

// Used for the voice names in log events; requests to the coach and comparisons keep the id as it
// was given.
QString lowerId(const QString &id)
{
    return id.toLower();
}

} // namespace

VoicePickerRow::VoicePickerRow(GoalSettingProvider &goals, SettingsLogEvent logEvent, QWidget *parent)
    : QWidget(parent), m_goals(&goals), m_logEvent(std::move(logEvent))
{
    m_status = new RowStatus;
    m_buttonSlot = new ButtonSlot;
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    // Matches the initial m_listShown of false; refresh() changes the visibility only when that
    // flag changes.
    m_list->hide();
    m_row = new SettingsRow({.title = QStringLiteral("Voice"),
                             .subtitleView = m_status,
                             .trailing = m_buttonSlot,
                             .below = m_list,
                             .leading = new SettingsIcon(QStringLiteral(":/assets/icons/Mic.svg"), 20,
                                                         VoiceRowsStyle{}.icon)},
                            this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
    connect(&goals, &GoalSettingProvider::changed, this, &VoicePickerRow::refresh);

    // No answer will come in this case, so loading ends here and the list gets its empty text.
    if (!goals.isBackendReady()) {
        m_loading = false;
        rebuildList();
    } else {
        QPointer<VoicePickerRow> self(this);
        goals.getAvailableVoices([self](std::optional<QList<QVariantMap>> voices) {
            // The provider is needed again for the second question, so it is checked along with
            // the row.
            if (!self || !self->m_goals)
                return;
            self->m_goals->getCurrentVoice([self, voices](std::optional<QString> current) {
                if (!self)
                    return;
                // A missing or empty answer leaves m_voices alone, and rebuildList() then shows
                // whatever is there, or the empty text.
                if (voices && !voices->isEmpty()) {
                    self->m_voices.clear();
                    for (const QVariantMap &voice : *voices)
                        self->m_voices.append({voice.value(QStringLiteral("id")).toString(),
                                               voice.value(QStringLiteral("name")).toString(),
                                               voice.value(QStringLiteral("description")).toString()});
                }
                // Without an answer the selection stays at kDefaultVoice.
                if (current)
                    self->m_selected = *current;
                self->m_loading = false;
                self->rebuildList();
                self->refresh();
            });
        });
    }
    refresh();
}

bool VoicePickerRow::isReady() const
{
    return m_goals && m_goals->isBackendReady();
}

bool VoicePickerRow::isActive() const
{
    // m_saving is left out on purpose of the result: refresh() hides the list when this is false,
    // so counting it would make the list vanish during each save.
    return isReady() && !m_loading;
}

QString VoicePickerRow::displayName(const QString &id) const
{
    for (const VoiceEntry &voice : m_voices)
        if (voice.id == id)
            return voice.name;
    return id;
}

void VoicePickerRow::refresh()
{
    QString status;
    // The first match wins. The voice's name appears only when the coach is ready, nothing is
    // loading or saving and there are voices.
    if (!isReady())
        status = QStringLiteral("Launch the game to change the voice.");
    else if (m_loading)
        status = QStringLiteral("Loading voices…");
    else if (m_saving)
        status = QStringLiteral("Saving…");
    else if (m_voices.isEmpty())
        status = QStringLiteral("The coach has no voices to offer yet.");
    else
        status = displayName(m_selected);
    m_status->text()->setText(status);
    // Comes before setDimmed(), since m_button is null until the first call and a replaced button
    // needs its dimming set again.
    rebuildButton();
    m_button->setDimmed(!isActive());

    // m_open is kept while the row is inactive, so an open list hides when the coach goes away and
    // comes back once it is ready again.
    const bool listShown = m_open && isActive();
    if (listShown != m_listShown) {
        m_listShown = listShown;
        m_list->setVisible(listShown);
    }
    refreshOptions();
}

void VoicePickerRow::rebuildButton()
{
    const QString label = m_open ? QStringLiteral("Done") : QStringLiteral("Change voice");
    // The label starts out unset, so the first call creates a button. Later calls replace it only
    // when the label switches between "Change voice" and "Done", not on every refresh.
    if (m_buttonLabel == label)
        return;
    m_buttonLabel = label;
    CustomButtonOptions options;
    options.text = label;
    options.variant = ButtonVariant::Outlined;
    options.size = ButtonSize::Small;
    options.onPressed = [this] { toggleOpen(); };
    m_button = m_buttonSlot->put(new Dimmable<CustomButton>(options));
    m_button->setObjectName(QStringLiteral("voice-change"));
}

void VoicePickerRow::rebuildList()
{
    // takeAt() hands the layout item over, so it is deleted here. The item does not own its
    // widget, which is released separately through the event loop.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *old = item->widget())
            old->deleteLater();
        delete item;
    }
    // The old options go away with their panel, so the pointers to them must be dropped now.
    m_options.clear();
    m_empty = nullptr;
    if (m_voices.isEmpty()) {
        m_empty = new StyledText(QStringLiteral("No voices are available."), {}, m_list);
        m_empty->followStyle(&AppTextStyles::small);
        m_listLayout->addWidget(m_empty);
        return;
    }
    auto *panel = new VoicePickerPanel(m_list);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < m_voices.size(); ++i) {
        // Lines go between voices only: three voices get two. They are not added to m_options,
        // which keeps its indexes equal to those of m_voices.
        if (i > 0)
            column->addWidget(new SettingsHairline(panel));
        // The handlers below keep a copy of the id rather than an index or a reference, so they do
        // not depend on m_voices staying unchanged.
        const QString id = m_voices.at(i).id;
        auto *option = new VoiceOption(m_voices.at(i).name, i, panel);
        connect(option, &PressableWidget::activated, this, [this, id] { chooseVoice(id); });
        connect(option->preview(), &PressableWidget::activated, this, [this, id] { previewVoice(id); });
        column->addWidget(option);
        m_options.append(option);
    }
    m_listLayout->addWidget(panel);
}

void VoicePickerRow::refreshOptions()
{
    for (int i = 0; i < m_options.size(); ++i) {
        const QString &id = m_voices.at(i).id;
        VoicePreviewState state = VoicePreviewState::idle;
        // Pending is tested first and wins if both ids name the same voice. Matching is by id, so
        // entries with equal ids would show the same state.
        if (m_pendingPreview == id)
            state = VoicePreviewState::pending;
        else if (m_failedPreview == id)
            state = VoicePreviewState::failed;
        m_options.at(i)->setSelected(id == m_selected);
        // setSelected() has just redrawn the preview with its old state; this call sets the new
        // one.
        m_options.at(i)->preview()->show(state, id == m_selected);
    }
}

void VoicePickerRow::showForPreview(QList<VoiceEntry> voices, const QString &selected,
                                    std::optional<QString> pending, std::optional<QString> failed, bool open)
{
    m_voices = std::move(voices);
    m_selected = selected;
    m_pendingPreview = std::move(pending);
    m_failedPreview = std::move(failed);
    m_open = open;
    m_loading = false;
    rebuildList();
    refresh();
}

void VoicePickerRow::toggleOpen()
{
    if (!isActive()) {
        m_status->result()->show(kTryLater, true);
        return;
    }
    m_open = !m_open;
    // Runs after the flip, so the event names the new state: opening a closed list logs
    // "dropdown_open".
    if (m_logEvent)
        m_logEvent(QStringLiteral("tab_voiceselect_settings"),
                   {{QStringLiteral("action_type"),
                     m_open ? QStringLiteral("dropdown_open") : QStringLiteral("dropdown_close")},
                    {QStringLiteral("voice_name"), lowerId(m_selected)}});
    refresh();
    if (!m_open || m_options.isEmpty())
        return;
    // After the list has been laid out: the selected voice, else the first one.
    QPointer<VoicePickerRow> self(this);
    // Queued to run after the current event handler returns. The list may have been closed or
    // emptied by then, which is why the conditions are tested again.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self || !self->m_open || self->m_options.isEmpty())
                return;
            // Falls back to the first option when no id matches. With ids a, b, c and c selected,
            // the loop moves the target to index 2.
            VoiceOption *target = self->m_options.first();
            for (int i = 0; i < self->m_voices.size(); ++i)
                if (self->m_voices.at(i).id == self->m_selected)
                    target = self->m_options.at(i);
            target->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void VoicePickerRow::chooseVoice(const QString &id)
{
    if (!isReady()) {
        m_status->result()->show(kTryLater, true);
        return;
    }
    // Only the status text changes for now; m_selected keeps the old voice until the coach
    // accepts, so a refusal needs no rollback.
    m_saving = true;
    refresh();
    QPointer<VoicePickerRow> self(this);
    m_goals->setKestroVoice(id, [self, id](bool accepted) {
        if (!self)
            return;
        self->m_saving = false;
        if (!accepted) {
            qDebug().noquote() << "[Settings] Failed to change voice: the coach did not take" << id;
            self->m_status->result()->show(kNotChanged, true);
            self->refresh();
            return;
        }
        // Picking the current voice again still sends the request and shows the message, but logs
        // no selection.
        if (id != self->m_selected) {
            self->m_selected = id;
            if (self->m_logEvent)
                self->m_logEvent(QStringLiteral("tab_voiceselect_settings"),
                                 {{QStringLiteral("action_type"), QStringLiteral("select_voice")},
                                  {QStringLiteral("voice_name"), lowerId(id)},
                                  {QStringLiteral("source"), QStringLiteral("tap")}});
        }
        self->m_status->result()->show(QStringLiteral("Voice changed to ") + self->displayName(id));
        self->refresh();
    });
}

void VoicePickerRow::previewVoice(const QString &id)
{
    // One preview at a time: further presses are ignored until the callback resets
    // m_pendingPreview.
    if (!isReady() || m_pendingPreview)
        return;
    m_pendingPreview = id;
    // Removes the error icon of an earlier failure, whichever voice it belonged to.
    m_failedPreview.reset();
    if (m_logEvent)
        m_logEvent(QStringLiteral("tab_voiceselect_settings"),
                   {{QStringLiteral("action_type"), QStringLiteral("preview_voice")},
                    {QStringLiteral("voice_name"), lowerId(id)}});
    refresh();
    QPointer<VoicePickerRow> self(this);
    m_goals->previewKestroVoice(id, [self, id](bool accepted) {
        if (!self)
            return;
        // Reset on both outcomes, otherwise no other preview could start. An accepted one returns
        // to the play icon, a refused one is marked in m_failedPreview.
        self->m_pendingPreview.reset();
        const QString name = self->displayName(id);
        if (accepted) {
            self->m_status->result()->show(QStringLiteral("Playing preview for ") + name);
        } else {
            qDebug().noquote() << "[Settings] Failed to preview voice:" << id;
            self->m_failedPreview = id;
            self->m_status->result()->show(QStringLiteral("Couldn't play a preview for ") + name +
                                               QStringLiteral(". Check the coach is running and try again."),
                                           true);
        }
        self->refresh();
    });
}

} // namespace kestrevan
