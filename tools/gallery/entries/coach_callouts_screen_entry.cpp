// "/settings/coach-callouts" inside the signed-in main layout on each of its three tabs and with
// the unsaved-changes question after a back move; the timed prompt editor with a form error and
// the starter templates over a page.
#include "../gallery_registry.h"
#include "callouts_gallery_datasource.h"
#include "first_frames.h"
#include "page_surface.h"
#include "signed_in_layout_host.h"

#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/screens/settings/coach_callouts/screen/coach_callouts_screen.h"
#include "presentation/screens/settings/coach_callouts/templates/callout_template_library.h"
#include "presentation/screens/settings/coach_callouts/timed/custom_prompt_dialog.h"
#include "presentation/screens/settings/coach_callouts/widget/mmss_picker_field.h"
#include "presentation/screens/settings/widget/settings_field.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>

namespace kestrevan::gallery {
namespace {

// Shows the whole callouts screen inside the signed-in layout, plus two dialogs over a plain page,
// from one JSON state. The host loads that state into its provider, registers a builder for the
// screen and mounts the route. Once shown, it queues a step that selects a tab or goes back,
// depending on the scene. The order matters: changes are staged after loading, and the scene is
// arranged only after the first show. The same JSON also feeds the timed prompt editor, while the
// template library needs no state.
constexpr char kScreenGalleryRules[] = R"({
        "capabilities": ["builtin_text", "role_scoped", "chime", "quiet_gate"],
        "catalog": {"rules": [
            {"id": "stack_camps", "role": "Carry", "text": "Stack the camps now",
             "trigger": {"type": "time", "at_time_seconds": 600},
             "user_editable": {"time": true, "enabled": true, "text": true}},
            {"id": "buy_back_check", "role": "Carry", "text": "Keep gold for buyback",
             "trigger": {"type": "time", "at_time_seconds": 1800},
             "user_editable": {"time": true, "enabled": true, "text": true}},
            {"id": "bounty_runes", "role": "All Roles", "text": "Bounty runes soon",
             "trigger": {"type": "time", "at_time_seconds": 0, "fire_times": [0, 180, 360, 540]},
             "user_editable": {"time": true, "enabled": true}}
        ]},
        "fact_catalog": {"facts": [
            {"key": "player.gold", "label": "Unspent gold", "group": "player", "type": "number"},
            {"key": "player.last_hits", "label": "Last hits", "group": "player", "type": "number"}
        ]},
        "user_rules": {
            "custom_prompts": [
                {"id": "p1", "text": "check the map and count the missing heroes", "roles": ["mid", "offlane"],
                 "trigger": {"type": "time", "at_time_seconds": 720, "repeat_interval_seconds": 300,
                             "repeat_until_seconds": 2400}},
                {"id": "p2", "text": "tormentor is up, plan it with your team",
                 "trigger": {"type": "time", "at_time_seconds": 1200}},
                {"id": "p3", "text": "stack the triangle camps", "roles": ["carry"], "enabled": false,
                 "trigger": {"type": "time", "at_time_seconds": 530}}
            ],
            "conditional_prompts": [
                {"id": "c1", "text": "you are sitting on a lot of gold, spend it",
                 "trigger": {"when": {"all": [{"fact": "player.gold", "op": "gte", "value": 2500}]},
                             "rearm_seconds": 300, "max_fires_per_match": 3, "duration_seconds": 15,
                             "active_window": {"from_seconds": 600}}}
            ]
        }})";

// Returns an empty object if the literal does not parse, so broken JSON leads to pages without
// callouts and not to a failure. Times in the literal are seconds of game time: p1 starts at 720
// (12:00) and repeats every 300 up to 2400 (40:00), so its last repeat falls at 37:00.
QJsonObject screenGalleryRules()
{
    return QJsonDocument::fromJson(kScreenGalleryRules).object();
}

// Reports a successful preview at once and plays nothing, so pages do not depend on an audio
// device. The callback has to be set, because calling an empty std::function throws.
void screenGalleryPreview(const QString &, std::function<void(bool)> done)
{
    done(true);
}

// Picks what the host does after its first show. Builtin needs no step of its own and keeps the
// tab the screen opens with, and Unsaved stays on that tab too.
enum class ScreenScene { Builtin, Timed, Conditional, Unsaved };

// Owns the provider and puts the real screen into the layout from the base class, whose goals,
// profile and history members it uses directly. The constructor prepares the data and the route,
// and showEvent brings the mounted screen into the requested scene.
class CalloutsScreenHost final : public SignedInLayoutHost {
public:
    explicit CalloutsScreenHost(ScreenScene scene)
        : SignedInLayoutHost(QStringLiteral("/settings/coach-callouts")), m_scene(scene),
          m_provider(std::make_unique<CalloutsGalleryDatasource>(CalloutsGalleryDatasource::Load::Loaded,
                                                                 screenGalleryRules()))
    {
        // Names the header's entrance animation so that it counts as finished and the page is
        // captured in its resting state.
        settleEntrances({"settings.callouts.header"});
        // A checked public profile: the layout shows its pages.
        goals->setBackendReady(true);
        profile->setCheckAnswer(1, false);
        // Token first, then the load, then the staged changes below, so the overrides are applied
        // on top of the loaded rules.
        m_provider.updateAuth(QStringLiteral("gallery-token"));
        m_provider.loadRules();
        // Two different kinds of change are staged: one moves stack_camps from 600 to 660 seconds,
        // that is from 10:00 to 11:00, and the other switches buy_back_check off. The keys join
        // the role in lower case and the rule id, so they must match the JSON above.
        if (scene == ScreenScene::Unsaved) {
            BuiltinOverride later;
            later.atTimeSeconds = 660;
            m_provider.stageBuiltin(QStringLiteral("carry:stack_camps"), later);
            BuiltinOverride off;
            off.enabled = false;
            m_provider.stageBuiltin(QStringLiteral("carry:buy_back_check"), off);
        }
        // Local pointers let the builder capture just what it uses, without the host itself. They
        // point at objects belonging to the host, so the builder must not be called after the host
        // is gone.
        CoachCalloutsProvider *provider = &m_provider;
        NavigationHistory *steps = history;
        screens().addScreen(ScreenKey::CoachCallouts,
                            [provider, steps](const ScreenArguments &) -> QWidget * {
                                CoachCalloutsScreenServices services;
                                services.provider = provider;
                                services.preview = screenGalleryPreview;
                                services.history = steps;
                                return new CoachCalloutsScreen(std::move(services));
                            });
        // Comes last, because the builder has to be registered and the provider filled before the
        // route is mounted.
        mount({});
    }

protected:
    // Arranges the scene once, however often the widget is shown. The work is queued and not done
    // here, so the show event finishes first and the screen exists by the time it is searched for.
    void showEvent(QShowEvent *event) override
    {
        SignedInLayoutHost::showEvent(event);
        // std::exchange sets the flag and returns its old value: false on the first show, which
        // goes on, and true on later ones, which return here.
        if (std::exchange(m_arranged, true))
            return;
        // The queued call can run after the host has been deleted. The QPointer becomes null in
        // that case, and the check inside the lambda stops there.
        QPointer<CalloutsScreenHost> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self)
                    return;
                auto *screen = self->findChild<CoachCalloutsScreen *>();
                // Tab positions are plain indexes: 1 is the timed tab and 2 the conditional one.
                // Reordering the tabs on the screen means changing these numbers.
                if (screen && self->m_scene == ScreenScene::Timed)
                    screen->selectTab(1);
                if (screen && self->m_scene == ScreenScene::Conditional)
                    screen->selectTab(2);
                // Going back with staged changes is what raises the unsaved-changes question, so
                // this step relies on the overrides staged in the constructor.
                if (self->m_scene == ScreenScene::Unsaved)
                    self->history->goBack();
                // Delivers the events that the tab switch or back move has posted, such as layout
                // requests, before waiting for frames. Without it the wait could begin on a screen
                // that is not laid out yet.
                QCoreApplication::sendPostedEvents();
                waitForFirstFrames(self);
            },
            Qt::QueuedConnection);
    }

private:
    ScreenScene m_scene;
    bool m_arranged = false;
    CoachCalloutsProvider m_provider;
};

// One row per page, held as plain C strings so that the table needs no construction at startup and
// can be read by the registering lambda below.
struct ScreenVariant {
    const char *name;
    const char *description;
    ScreenScene scene;
};

const ScreenVariant kScreenVariants[] = {
    {"coach_callouts_screen_builtin",
     "/settings/coach-callouts: the built-in callouts tab in the main layout", ScreenScene::Builtin},
    {"coach_callouts_screen_timed",
     "/settings/coach-callouts: the timed prompts tab, one prompt switched off", ScreenScene::Timed},
    {"coach_callouts_screen_conditional", "/settings/coach-callouts: the conditional rules tab",
     ScreenScene::Conditional},
    {"coach_callouts_screen_unsaved", "/settings/coach-callouts: back with two staged built-in changes",
     ScreenScene::Unsaved},
};

// The lambda runs during static initialisation, and the bool exists only to trigger it. Each
// Registration is a temporary that ends with its statement, so an entry must not depend on that
// object staying alive. fromLatin1 suits the table because its texts are plain ASCII.
const bool kScreenRegistered = [] {
    for (const ScreenVariant &variant : kScreenVariants) {
        // Copied into a local so that the page builder, which runs later, captures its own value
        // and not the loop's reference.
        const ScreenScene scene = variant.scene;
        Registration({QString::fromLatin1(variant.name), QString::fromLatin1(variant.description),
                      kWindowSizes, [scene] { return std::make_unique<CalloutsScreenHost>(scene); }});
    }
    return true;
}();

const Registration kPromptDialogError({
    QStringLiteral("coach_callouts_prompt_dialog_error"),
    QStringLiteral("Timed prompt editor: repeating, with the repeat end before the start"),
    kWindowSizes,
    [] {
        // Fills the form through its own fields and then saves, so the message comes from the
        // dialog's real check. The start of 30:00 is 1800 seconds and the repeat end of 20:00 is
        // 1200, so the end lies ten minutes too early.
        return std::make_unique<OpenOnShowPage>([](QWidget *page) {
            CustomPromptDialogInputs inputs;
            inputs.state = CalloutRulesState::fromJson(screenGalleryRules());
            inputs.preview = screenGalleryPreview;
            showCustomPromptDialog(page, inputs);
            // The dialog is fetched from the window after it opens, since the show function's
            // result is not used here. If it is not found, the page stays without a filled form
            // instead of dereferencing null.
            auto *dialog = page->window()->findChild<CustomPromptDialog *>();
            if (!dialog)
                return;
            dialog->messageField()->lineEdit()->setText(QStringLiteral("stack the triangle camps"));
            dialog->timeField()->setText(QStringLiteral("30:00"));
            dialog->setRepeat(true);
            dialog->untilField()->setText(QStringLiteral("20:00"));
            // Has to follow the four field changes, because it judges the values as they stand at
            // that moment.
            dialog->_save();
        });
    },
});

const Registration kTemplateLibrary({
    QStringLiteral("coach_callouts_templates"),
    QStringLiteral("Starter callouts: the five templates with their kinds"),
    kWindowSizes,
    [] { return std::make_unique<OpenOnShowPage>([](QWidget *page) { showCalloutTemplateLibrary(page); }); },
});

} // namespace
} // namespace kestrevan::gallery
