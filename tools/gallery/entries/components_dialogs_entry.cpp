// Dialog frames and bodies side by side, the snack bar, and a dialog shown modally over a page.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/palette.h"
#include "presentation/widgets/custom/app_snack_bar.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_container.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QPainter>

namespace kestrevan::gallery {
namespace {

// A round badge as a dialog image or icon.
class Badge final : public QWidget {
public:
    // The badge is built without a parent. DialogsPage passes it straight into a dialog's options,
    // as an image in one dialog and as an icon in another.
    explicit Badge(QRgb colour) : m_colour(colour) {}
    QSize sizeHint() const override { return {48, 48}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(m_colour), 2));
        p.setBrush(QColor::fromRgba(palette::withOpacity(m_colour, 0.12)));
        // The pen is 2 wide and centred on the outline, so the circle is inset by 1 to keep the
        // outer half of the stroke inside the widget. At 48 by 48 the ellipse spans 1 to 47 and
        // its stroke reaches 0 to 48.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        // The bar and the dot below it use coordinates for the 48 by 48 size hint, where x 24 is
        // the middle. The circle follows the real size but these points do not, so a new hint
        // needs new points.
        p.drawLine(QPointF(24, 14), QPointF(24, 28));
        p.drawPoint(QPointF(24, 34));
    }

private:
    QRgb m_colour;
};

// Both kinds of button get an empty callback, so a click runs no code of this entry. The flag
// picks the filled or the outlined look, and each dialog here passes true for its last action
// alone.
CustomButton *action(const QString &text, bool primary)
{
    if (primary)
        return CustomButton::primary([] {}, {.text = text});
    return CustomButton::outlined([] {}, {.text = text});
}

class DialogsPage final : public ComponentsPage {
public:
    DialogsPage() : ComponentsPage(QStringLiteral("Dialogs and snack bar"))
    {
        // These frames are handed the page and placed by `arrange` as part of it, unlike the
        // dialog in ModalPage, which goes through `CustomDialog::show`.
        m_custom = new CustomDialog(
            {.image = new Badge(palette::caution),
             .title = QStringLiteral("Reset the performance monitor?"),
             .description =
                 QStringLiteral("Every recorded frame, operation and alert of this session is cleared. "
                                "The session log on disk is kept."),
             .actions = {action(QStringLiteral("CANCEL"), false), action(QStringLiteral("RESET"), true)}},
            this);
        m_plain =
            new CustomDialog({.title = QStringLiteral("Profile updated — a long title that wraps before the "
                                                      "close button"),
                              .description = QStringLiteral("No actions: the description ends the dialog."),
                              .extraTitleGap = true},
                             this);
        auto *content = new StyledText(QStringLiteral("~/.local/share/Steam/steamapps/common/dota 2 beta"),
                                       AppTextStyles::code().withColor(palette::textPrimary));
        m_fixed = new NonDismissibleDialog(
            {.icon = new Badge(palette::accent),
             .title = QStringLiteral("Dota 2 not found"),
             .description = QStringLiteral("Choose the folder Dota 2 is installed in."),
             .content = content,
             .actions = {action(QStringLiteral("QUIT"), false), action(QStringLiteral("BROWSE"), false),
                         action(QStringLiteral("RETRY"), true)}},
            this);
        // The casts give the braced list one element type. Without them the CustomDialog and
        // NonDismissibleDialog pointers would differ and the loop would not compile.
        for (DsDialogFrame *frame :
             {static_cast<DsDialogFrame *>(m_custom), static_cast<DsDialogFrame *>(m_plain),
              static_cast<DsDialogFrame *>(m_fixed)})
            frame->show();
        // Created here but not attached yet. `arrange` hands it to the page, once a resize has
        // given the page its size.
        m_snack = appSnackBar({QStringLiteral("VIEW SUMMARY"), palette::accent, [] {}});
    }

protected:
    void arrange() override
    {
        const double left = AppDimensions::spaceXl();
        double y = contentTop();
        // Frames at 2/3 of their width here, so three fit side by side at design size.
        const int w = static_cast<int>((width() - 2 * left - 2 * 24) / 3);
        // Two gaps of 24 come off the width before it is split in three, and each frame and
        // caption starts w + 24 after the one before. With a margin of 30 and a page 1200 wide, w
        // is (1200 - 60 - 48) / 3 = 364 and the frames start at 30, 418 and 806.
        int x = static_cast<int>(left);
        caption({double(x), y}, QStringLiteral("CUSTOM DIALOG · IMAGE, TWO ACTIONS"));
        caption({double(x + w + 24), y}, QStringLiteral("CUSTOM DIALOG · EXTRA GAP, NO ACTIONS"));
        caption({double(x + 2 * (w + 24)), y}, QStringLiteral("NON-DISMISSIBLE · CONTENT, THREE ACTIONS"));
        y += 24;
        for (DsDialogFrame *frame :
             {static_cast<DsDialogFrame *>(m_custom), static_cast<DsDialogFrame *>(m_plain),
              static_cast<DsDialogFrame *>(m_fixed)}) {
            // Each frame gets the height its own text and buttons need at this width, so the tops
            // line up while the bottoms may not.
            frame->setGeometry(x, int(y), w, frame->heightForWidth(w));
            x += w + 24;
        }
        // `arrange` runs on every resize, so a bar that is already up is left alone. The null
        // check covers a bar that has been destroyed in the meantime.
        if (m_snack && !m_snack->isVisible())
            m_snack->showIn(this);
    }

private:
    CustomDialog *m_custom;
    CustomDialog *m_plain;
    NonDismissibleDialog *m_fixed;
    // A QPointer turns null when the bar is deleted, which the plain dialog pointers above would
    // not do.
    QPointer<AppSnackBar> m_snack;
};

// A page with something on it, and a dismissible dialog open over it.
class ModalPage final : public ComponentsPage {
public:
    ModalPage() : ComponentsPage(QStringLiteral("Dialog route"))
    {
        for (int i = 0; i < 3; ++i)
            m_cards.append(new CustomContainer(
                new StyledText(QStringLiteral("A panel under the barrier"), AppTextStyles::title()),
                {.hasInnerShadow = true}, this));
    }

protected:
    void arrange() override
    {
        const double left = AppDimensions::spaceXl();
        // Cards are 400 wide and start 440 apart, which leaves gaps of 40.
        for (int i = 0; i < m_cards.size(); ++i)
            m_cards[i]->setGeometry(int(left + i * 440), int(contentTop()), 400, 200);
    }

    void showEvent(QShowEvent *event) override
    {
        // The dialog is opened here and not in the constructor because the page has been sized by
        // the time it is shown, so the cards are in place under the barrier.
        ComponentsPage::showEvent(event);
        if (m_opened)
            return;
        // A widget gets a show event each time it is shown again, and the flag keeps a second
        // dialog from stacking on the first. It is set before the dialog opens, so a show event
        // arriving during that call returns early too.
        m_opened = true;
        CustomDialog::show(
            this,
            new CustomDialog({.title = QStringLiteral("Log out?"),
                              .description = QStringLiteral("You will need to sign in with Steam again."),
                              .actions = {action(QStringLiteral("STAY"), false),
                                          action(QStringLiteral("LOG OUT"), true)}}));
    }

private:
    QList<CustomContainer *> m_cards;
    bool m_opened = false;
};

// The registration is a namespace-scope constant, built before `main` creates the application,
// when no widget may exist yet. It therefore carries a lambda that builds the page when called,
// not the page itself.
const Registration kDialogs({
    QStringLiteral("components_dialogs"),
    QStringLiteral("Dialog frames and bodies (custom and non-dismissible) and the snack bar"),
    kWindowSizes,
    [] { return std::make_unique<DialogsPage>(); },
});

const Registration kModal({
    QStringLiteral("components_dialog_route"),
    QStringLiteral("A custom dialog open over a page, with its barrier"),
    kWindowSizes,
    [] { return std::make_unique<ModalPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
