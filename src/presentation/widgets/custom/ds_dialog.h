#pragma once

#include "core/theme/text_style.h"
#include "presentation/widgets/common/arranged.h"

#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

namespace kestrevan {

class DsDialogSurface;
class Reveal;
class StyledText;

struct DsDialogBodyOptions {
    // Image or icon above the title.
    QWidget *leading = nullptr;
    // An extra 8 px above the title.
    bool extraTitleGap = false;
    QString title{};
    QString description{};
    // Further content under the description.
    QWidget *content = nullptr;
    // Side by side at the bottom, each an equal share of the width; empty = no action row.
    QList<QWidget *> actions{};
    // Instead of the body style.
    std::optional<TextStyle> descriptionStyle{};
    // Keeps 32 px free right of the title for a close button.
    bool reserveCloseSpace = false;
};

// The body every dialog shares: one left-aligned column, as tall as its content: leading (then
// 16 px), an optional 8 px, the title, 8 px, the description, then 16 px and the content, then
// 24 px and the action row (12 px between actions); these lengths are at zoom 1 and laid out at
// the UI zoom. Title and description follow the type tokens unless a description style is given.
class DsDialogBody : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr int kLeadingGap = 16;
    static constexpr int kExtraTitleGap = 8;
    static constexpr int kCloseSpace = 32;
    static constexpr int kDescriptionGap = 8;
    static constexpr int kContentGap = 16;
    static constexpr int kActionsGap = 24;
    static constexpr int kActionSpacing = 12;

    explicit DsDialogBody(DsDialogBodyOptions options, QWidget *parent = nullptr);

    QWidget *leading() const { return m_leading; }
    StyledText *titleText() const { return m_title; }
    StyledText *descriptionText() const { return m_description; }
    QWidget *content() const { return m_content; }
    const QList<QPointer<QWidget>> &actions() const { return m_actions; }

protected:
    // 400 plus the margins.
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;

private:
    QPointer<QWidget> m_leading;
    StyledText *m_title;
    StyledText *m_description;
    QPointer<QWidget> m_content;
    QList<QPointer<QWidget>> m_actions;
    bool m_extraTitleGap;
    bool m_reserveCloseSpace;
};

// Lengths at zoom 1; the frame lays them out at the UI zoom.
struct DsDialogFrameOptions {
    DsDialogBody *body = nullptr;
    // Width of the dialog surface.
    double width = 580;
    // Around the body.
    QMarginsF padding{};
    // Drawn over the body's top-right corner.
    QWidget *closeButton = nullptr;
    double closeTop = 0;
    double closeRight = 0;
};

// The frame every dialog shares: a surface `width` wide, filled and rounded as the theme's
// `CustomDialogTheme` says (object name "ds-dialog-surface"), holding the padded body and the
// close button. The surface enters through a `Reveal`: it fades in while rising 8 px into place
// over 220 ms, only in the foreground (a short fade without movement under reduced motion).
class DsDialogFrame : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kRise = 8;
    static constexpr std::chrono::milliseconds kEntranceDuration{220};

    explicit DsDialogFrame(DsDialogFrameOptions options, QWidget *parent = nullptr);
    ~DsDialogFrame() override;

    DsDialogBody *body() const { return m_body; }
    QWidget *surface() const;
    // The entrance around the surface.
    Reveal *reveal() const { return m_reveal; }
    QWidget *closeButton() const { return m_close; }
    const DsDialogFrameOptions &options() const { return m_options; }

protected:
    // The options' width.
    int preferredWidth() const override;
    // The body's height; the reveal covers the whole frame.
    int arrange(int width, bool apply) const override;

private:
    DsDialogFrameOptions m_options;
    DsDialogSurface *m_surface;
    Reveal *m_reveal;
    DsDialogBody *m_body;
    QPointer<QWidget> m_close;
};

} // namespace kestrevan
