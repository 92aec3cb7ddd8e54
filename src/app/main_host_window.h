#pragma once

#include <QColor>
#include <QWidget>

namespace kestrevan::host {

// The main window: frameless, its content filling all of it, painted in the window background
// colour from its very first frame.
class MainHostWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr QRgb kBackground = 0xFF04080E;

    explicit MainHostWindow(QWidget *parent = nullptr);

    // The area the application fills: the whole window.
    QWidget &view() { return *m_view; }

    void setBackground(const QColor &color);
    QColor background() const { return m_background; }

    void setPreventClose(bool prevent) { m_preventClose = prevent; }
    bool preventClose() const { return m_preventClose; }

    // The frameless window is resized from a band this wide along its edges.
    static constexpr int kResizeBorder = 6;
    // The edges a press at `pos` (window coordinates) resizes; none while maximised or full screen.
    Qt::Edges resizeEdgesAt(QPoint pos) const;

signals:
    // Once, when the window has painted for the first time: it is on screen.
    void firstPainted();
    void closeRequested();
    void windowStateChangedTo(Qt::WindowStates states, Qt::WindowStates previous);
    void activeChanged(bool active);
    void resized(QSize size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateEdgeCursor(QPoint pos);

    QWidget *m_view;
    QColor m_background{kBackground};
    bool m_preventClose = false;
    bool m_edgeCursor = false;
    bool m_painted = false;
};

} // namespace kestrevan::host
