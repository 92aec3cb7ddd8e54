#pragma once

#include <QWidget>

class QScrollArea;

namespace kestrevan {

class CustomContainer;

// The framed box of the panel colour in which the Steam sign-in sits: at most 440 wide, centred
// and scrollable on the application's dark background. Lengths at zoom 1.
class SignInPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kMaxWidth = 440;
    static constexpr double kPadding = 32;
    static constexpr double kMargin = 24;

    // Takes `content` over.
    explicit SignInPanel(QWidget *content, QWidget *parent = nullptr);

    CustomContainer *frame() const { return m_frame; }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyUnits();

    QScrollArea *m_scroll;
    QWidget *m_column;
    CustomContainer *m_frame;
};

} // namespace kestrevan
