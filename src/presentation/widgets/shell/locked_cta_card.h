#pragma once

#include "core/theme/text_style.h"
#include "presentation/widgets/custom/pressable_widget.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace kestrevan {

class RefreshProfileAction;

// A pill-shaped action of the locked card: cobalt fill (primary) or a cobalt tint (secondary).
// It takes no keyboard focus and shows no hover state.
class LockedPill final : public PressableWidget {
    Q_OBJECT

public:
    LockedPill(QString label, std::function<void()> onTap, bool primary, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    bool isPrimary() const { return m_primary; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;

private:
    QString m_label;
    std::function<void()> m_onTap;
    bool m_primary;
};

// One chip per role, wrapping; the chip whose label is `selected` is highlighted. A tap hands the
// chip's label to `onSelected`.
class RolePickerRow final : public QWidget {
    Q_OBJECT

public:
    // The role labels, carry first; they are also what the launch receives.
    static const QStringList &roles();

    RolePickerRow(QString selected, std::function<void(const QString &)> onSelected, QWidget *parent = nullptr);

    QString selected() const { return m_selected; }
    // The chip of `role`, for tests.
    QWidget *chip(const QString &role) const;

private:
    QString m_selected;
};

// What the screen showing the card hands it on every rebuild.
struct LockedCtaCardOptions {
    // The public-account check's status: 15 the profile is private; anything else no eligible match yet.
    int status = 16;
    std::function<void()> onRefresh{};
    std::optional<QDateTime> refreshAvailableAt{};
    bool isChecking = false;
    bool hasFailed = false;
    // Launches a coached session with the chosen role label; none: the card offers no launch. The
    // card never waits for it.
    std::function<void(const QString &role)> onLaunchCoachedSession{};
};

// The card over a blurred, inert analysis: what is missing (a private profile, or no eligible
// match yet) and the way out. It only presents: its actions are the screen's callbacks.
class LockedCtaCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPrivateStatus = 15;
    static constexpr char kDefaultRole[] = "Carry";

    explicit LockedCtaCard(LockedCtaCardOptions options, QWidget *parent = nullptr);
    ~LockedCtaCard() override;

    // A rebuild with new values; the chosen role and the modes toggle are kept.
    void setOptions(LockedCtaCardOptions options);
    const LockedCtaCardOptions &options() const { return m_options; }

    bool isPrivate() const { return m_options.status == kPrivateStatus; }
    bool canLaunch() const { return !isPrivate() && static_cast<bool>(m_options.onLaunchCoachedSession); }
    bool showModes() const { return m_showModes; }
    QString role() const { return m_role; }

    // The parts as they stand, for tests: the texts shown top to bottom, the action row's pills,
    // the picker (null when hidden) and the refresh action with whether it sits in the action row.
    QStringList texts() const;
    QList<LockedPill *> pills() const;
    RolePickerRow *rolePicker() const { return m_picker; }
    RefreshProfileAction *refreshAction() const { return m_refresh; }
    bool refreshInActionRow() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void addText(const QString &text, std::function<TextStyle()> style);
    void addSpacing(int designPixels);

    LockedCtaCardOptions m_options;
    bool m_showModes = false;
    QString m_role = QString::fromLatin1(kDefaultRole);

    QHBoxLayout *m_frame;
    // The column right of the tile, made anew by each rebuild (with its layout and spacers).
    QPointer<QWidget> m_body;
    QVBoxLayout *m_content = nullptr;
    QPointer<RolePickerRow> m_picker;
    QPointer<QWidget> m_actionRow;
    RefreshProfileAction *m_refresh; // kept across rebuilds so its countdown ticker survives
};

} // namespace kestrevan
