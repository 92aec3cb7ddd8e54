#pragma once

#include "core/theme/text_style.h"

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
// 24 px and the action row (12 px between actions).
class DsDialogBody : public QWidget {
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Lays the column out at `width` (placing the children when `apply`); returns its height.
    int arrange(int width, bool apply) const;

    QPointer<QWidget> m_leading;
    StyledText *m_title;
    StyledText *m_description;
    QPointer<QWidget> m_content;
    QList<QPointer<QWidget>> m_actions;
    bool m_extraTitleGap;
    bool m_reserveCloseSpace;
};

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

// The frame every dialog shares: a surface `width` wide, filled 0xFF0A111B with corners of
// radius 2 (object name "ds-dialog-surface"), holding the padded body and the close button. The
// surface enters through a `Reveal`: it fades in while rising 8 px into place over 220 ms, only in
// the foreground (a short fade without movement under reduced motion).
class DsDialogFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr QRgb kSurfaceColor = 0xFF0A111B;
    static constexpr double kRadius = 2;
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

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    DsDialogFrameOptions m_options;
    DsDialogSurface *m_surface;
    Reveal *m_reveal;
    DsDialogBody *m_body;
    QPointer<QWidget> m_close;
};

} // namespace kestrevan
