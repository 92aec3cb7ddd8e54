#pragma once

#include <QWidget>

#include <optional>

namespace kestrevan {

class CustomContainer;
class DisplayText;
class GatedLottie;
class KestrevanLoader;

// The shared "loading" view: an optional title with an animated ellipsis, the animated product
// mark (`size`, default 140) and an optional message (at most 4 lines), in one centred column.
// Unless `bare`, the column sits in the standard panel, padded by the width available: at least
// 1200 gives `paddingHeight5xl` above and below and `sessionSummaryImageDimension` at the sides,
// narrower 24 scaled pixels above and below and none at the sides.
class LoadingWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr double kDefaultSize = 140;
    static constexpr double kWideBreakpoint = 1200;
    static inline const QString kEllipsisAsset = QStringLiteral(":/assets/animation/Ellipsis.json");

    explicit LoadingWidget(std::optional<double> size = std::nullopt, std::optional<QString> title = std::nullopt,
                           std::optional<QString> message = std::nullopt, bool bare = false, QWidget *parent = nullptr);

    bool isBare() const { return m_bare; }
    KestrevanLoader *loader() const { return m_loader; }
    GatedLottie *ellipsis() const { return m_ellipsis; }
    DisplayText *title() const { return m_title; }
    DisplayText *message() const { return m_message; }
    // The panel; none when bare.
    CustomContainer *panel() const { return m_panel; }
    // The panel's padding (vertical, horizontal) for a width.
    static std::pair<double, double> panelPaddingFor(double width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void framePanel(bool wide);

    bool m_bare;
    QWidget *m_column = nullptr;
    KestrevanLoader *m_loader = nullptr;
    GatedLottie *m_ellipsis = nullptr;
    DisplayText *m_title = nullptr;
    DisplayText *m_message = nullptr;
    CustomContainer *m_panel = nullptr;
    std::optional<bool> m_wide;
};

} // namespace kestrevan
