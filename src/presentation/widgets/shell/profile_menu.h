#pragma once

#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/motion/animation_value.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QGraphicsOpacityEffect;

namespace kestrevan {

class PerformanceProvider;
class ProfileProvider;
class DisplayText;

struct ProfileMenuEntry {
    QString id; // what choosing the entry returns
    QString label;
    bool isDestructive = false;
};

// The app bar's entries: "My profile", then the destructive "Log out".
QList<ProfileMenuEntry> appBarProfileMenuEntries();

class ProfileMenuRoute;

// The account control: a focusable row (avatar, name, chevron) that opens the menu under itself
// on a click or Enter / Space, and hands the chosen entry's id to `onSelected` once the menu has
// closed, unless the button is gone by then.
class ProfileMenuButton final : public PressableWidget {
    Q_OBJECT

public:
    using AvatarFactory = std::function<QWidget *()>;

    // `row` is taken over; `avatar` makes the header avatar of each opened menu.
    ProfileMenuButton(QWidget *row, AvatarFactory avatar, QList<ProfileMenuEntry> entries, ProfileProvider *profile,
                      std::function<void(const QString &id)> onSelected, QWidget *parent = nullptr);

    static QString entryKey(const QString &id) { return QStringLiteral("profileMenu.entry.") + id; }

    void open();
    // The open menu, if any.
    ProfileMenuRoute *route() const { return m_route; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override { open(); }

private:
    QWidget *m_row;
    AvatarFactory m_avatar;
    QList<ProfileMenuEntry> m_entries;
    QPointer<ProfileProvider> m_profile;
    std::function<void(const QString &)> m_onSelected;
    QPointer<ProfileMenuRoute> m_route;
};

// The open menu over the whole window: a clear barrier ("Dismiss") with the panel 8 px under the
// button, flush with its right edge. It fades in over 220 ms rising from 8 px lower, and out over
// 120 ms; a choice, a click on the barrier or Escape closes it. `finished` carries the chosen id,
// empty without a choice, once it has closed.
class ProfileMenuRoute final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kOpenDuration{220};
    static constexpr std::chrono::milliseconds kCloseDuration{120};
    static constexpr int kGap = 8;
    static constexpr int kRise = 8;

    // `anchor`: the button's rectangle in `window`'s coordinates. Takes over `panel`.
    ProfileMenuRoute(QWidget *window, QRect anchor, QWidget *panel);

    QWidget *panel() const { return m_panel; }
    // Where the panel stands once fully open.
    QRect panelTarget() const;
    double progress() const { return m_t.value(); }
    bool isClosing() const { return m_closing; }

    // Starts closing with `id` as the result (empty: none); later calls are ignored.
    void close(const QString &id = {});

signals:
    void finished(const QString &id);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QRect m_anchor;
    QWidget *m_panel;
    QGraphicsOpacityEffect *m_fade;
    AnimationValue m_t;
    bool m_reduced = false;
    bool m_closing = false;
};

// The menu's panel: 240 px wide, the player's avatar, name and rank over a hairline, then the
// rows. Up and down arrows move the focus between the rows.
class ProfileMenuPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 240;

    ProfileMenuPanel(QWidget *avatar, const QList<ProfileMenuEntry> &entries, ProfileProvider *profile,
                     QWidget *parent = nullptr);

    QString nameText() const;
    // Empty when no rank line is shown.
    QString rankText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refreshTexts();
    void moveFocus(int step);

    QPointer<ProfileProvider> m_profile;
    DisplayText *m_name;
    DisplayText *m_rank;
    QList<QWidget *> m_rows;
};

// One entry: light label, red while a destructive entry is hovered; a lighter background under
// the pointer; a 2-px accent border while the keyboard focus highlight is shown. Activating it
// closes the menu with the entry's id.
class ProfileMenuRow final : public PressableWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 36;
    static constexpr int kPadding = 16;

    explicit ProfileMenuRow(ProfileMenuEntry entry, QWidget *parent = nullptr);

    const ProfileMenuEntry &entry() const { return m_entry; }
    bool hovered() const;
    bool focusHighlighted() const;
    QRgb labelColour() const;

    QSize sizeHint() const override { return {ProfileMenuPanel::kWidth, kHeight}; }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;
    void statesChanged(WidgetStates) override { update(); }

private:
    ProfileMenuEntry m_entry;
};

// The log-out confirmation. "Log out" closes it, then resets the performance and profile
// providers and signs out, in that order; "Go back" and the close button only close it.
void showLogOutConfirmation(QWidget *context, PerformanceProvider *performance, ProfileProvider *profile,
                            std::function<void()> logoutManually);

} // namespace kestrevan
