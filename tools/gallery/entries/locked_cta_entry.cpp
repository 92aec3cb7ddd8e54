// The locked call-to-action card in each variant, and the refresh-profile action in each state.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/utils/clock.h"
#include "presentation/widgets/shell/locked_cta_card.h"
#include "presentation/widgets/shell/refresh_profile_action.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace kestrevan::gallery {
namespace {

// A left click in the middle of `widget`, as a player's tap.
void tap(QWidget *widget)
{
    // Null is accepted, so a caller can pass the result of a lookup straight in.
    if (!widget)
        return;
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    // The two events differ in the held buttons: Qt reports the state after the event, so the
    // press lists the left button and the release lists none. sendEvent delivers at once and
    // doesn't take ownership, which is why events on the stack are fine.
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

// Reads now from the Clock instance rather than from the system directly, so the deadlines follow
// that clock. They are fixed when the page is built, and a cool-down counts from then.
QDateTime inSeconds(int seconds)
{
    return Clock::instance().wallNow().addSecs(seconds);
}

// Options cover what a card can be given at construction. The two flags stand for states reached
// only by tapping, and default to false so that most cases can leave them out.
struct CardCase {
    QString caption;
    LockedCtaCardOptions options;
    bool pickSoftSupport = false;
    bool openModes = false;
};

class LockedCtaPage final : public ComponentsPage {
public:
    LockedCtaPage() : ComponentsPage(QStringLiteral("Locked call-to-action card"))
    {
        // Does nothing when called; its presence is what separates the fourth case from the third,
        // which has no launch callback.
        const auto launch = [](const QString &) {};
        // The order decides the layout, because arrange() puts the first two cases in the left
        // column and the others in the right.
        const QList<CardCase> cases{
            {QStringLiteral("STATUS 15 · PRIVATE PROFILE"), {.status = 15, .onRefresh = [] {}}},
            {QStringLiteral("STATUS 15 · COOL-DOWN, LAST CHECK FAILED"),
             {.status = 15, .onRefresh = [] {}, .refreshAvailableAt = inSeconds(42), .hasFailed = true}},
            {QStringLiteral("STATUS 16 · NO LAUNCH CALLBACK (PERFORMANCE PROFILE)"), {.status = 16, .onRefresh = [] {}}},
            {QStringLiteral("STATUS 16 · LAUNCH · SOFT SUPPORT PICKED · MODES SHOWN · CHECKING"),
             {.status = 16, .onRefresh = [] {}, .isChecking = true, .onLaunchCoachedSession = launch},
             true, true},
        };
        for (const CardCase &c : cases) {
            auto *card = new LockedCtaCard(c.options, this);
            // The picker is checked because a card may come without one. The tap goes through the
            // chip's own mouse handling, so the card reacts as it would to a click.
            if (c.pickSoftSupport && card->rolePicker())
                tap(card->rolePicker()->chip(QStringLiteral("Soft Support")));
            // The pill is found by its visible text. If that wording changes, nothing matches and
            // the modes stay closed without any error.
            if (c.openModes)
                for (LockedPill *pill : card->pills())
                    if (pill->label() == QLatin1String("View supported modes"))
                        tap(pill);
            m_cards.append({c.caption, card});
        }
    }

protected:
    void arrange() override
    {
        const double left = 48;
        // Takes off three 48 px gutters, left, middle and right. At a width of 1440 each column
        // gets (1440 - 144) / 2 = 648 px and the second starts at x = 744.
        const int columnWidth = (width() - 3 * 48) / 2;
        // Each column keeps its own running y, since the cards differ in height and a tall one
        // must not push the other column down.
        double y[2] = {contentTop(), contentTop()};
        for (int i = 0; i < m_cards.size(); ++i) {
            const int column = i < 2 ? 0 : 1;
            const double x = left + column * (columnWidth + 48);
            caption({x, y[column]}, m_cards[i].first);
            LockedCtaCard *card = m_cards[i].second;
            // The height is asked for at the final column width, as wrapped text makes it depend
            // on that width.
            const int height = card->heightForWidth(columnWidth);
            card->setGeometry(int(x), int(y[column] + 24), columnWidth, height);
            y[column] += 24 + height + 28;
        }
    }

private:
    // Captions are painted by the page while cards are child widgets, so the pair keeps both
    // together for arrange().
    QList<QPair<QString, LockedCtaCard *>> m_cards;
};

class RefreshActionPage final : public ComponentsPage {
public:
    RefreshActionPage() : ComponentsPage(QStringLiteral("Refresh-profile action"))
    {
        const QString hint = QStringLiteral("Played an eligible match? Refresh to check again.");
        // Read in pairs, left then right, three rows in all. The cool-downs of 90 and 59 seconds
        // lie on either side of one minute, so both lengths of countdown can be compared.
        const QList<QPair<QString, RefreshProfileActionOptions>> cases{
            {QStringLiteral("IDLE · PRIMARY"), {.onRefresh = [] {}, .hint = hint, .isPrimary = true}},
            {QStringLiteral("IDLE · OUTLINED"), {.onRefresh = [] {}, .hint = hint}},
            {QStringLiteral("COOL-DOWN 90 S · PRIMARY"),
             {.onRefresh = [] {}, .hint = hint, .availableAt = inSeconds(90), .isPrimary = true}},
            {QStringLiteral("COOL-DOWN 59 S · OUTLINED"), {.onRefresh = [] {}, .hint = hint, .availableAt = inSeconds(59)}},
            {QStringLiteral("CHECKING"), {.onRefresh = [] {}, .hint = hint, .isChecking = true, .isPrimary = true}},
            {QStringLiteral("FAILED, COOL-DOWN RUNNING"),
             {.onRefresh = [] {}, .hint = hint, .availableAt = inSeconds(30), .hasFailed = true}},
        };
        for (const auto &[label, options] : cases)
            m_actions.append({label, new RefreshProfileAction(options, this)});
    }

protected:
    void arrange() override
    {
        double y = contentTop();
        for (int i = 0; i < m_actions.size(); ++i) {
            // Even entries start at x = 48 and odd ones at 568. An action is 440 px wide, which
            // leaves 80 px between the columns.
            const double x = 48 + (i % 2) * 520;
            caption({x, y}, m_actions[i].first);
            RefreshProfileAction *action = m_actions[i].second;
            // QWidget answers -1 when it has no height for a width, so anything not above zero
            // falls back to the size hint.
            const int height = action->heightForWidth(440) > 0 ? action->heightForWidth(440) : action->sizeHint().height();
            action->setGeometry(int(x), int(y + 24), 440, height);
            // The row moves on only after the right-hand entry, so both entries of a pair share
            // the same y.
            if (i % 2 == 1)
                y += 24 + height + 32;
        }
    }

private:
    QList<QPair<QString, RefreshProfileAction *>> m_actions;
};

const Registration kLockedCta({
    QStringLiteral("locked_cta_card"),
    QStringLiteral("The locked call-to-action card: private profile, no eligible match with and without launch"),
    {QSize(1440, 900)},
    [] { return std::make_unique<LockedCtaPage>(); },
});

// At 1280 px wide the right column ends at 568 + 440 = 1008, so the fixed positions in arrange()
// fit without scaling.
const Registration kRefreshAction({
    QStringLiteral("refresh_profile_action"),
    QStringLiteral("The refresh-profile action: idle, cool-down, checking and failed"),
    {QSize(1280, 560)},
    [] { return std::make_unique<RefreshActionPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
