#pragma once

#include <QWidget>

namespace kestrevan {

class DisplayText;
class KestrevanLoader;

// Covers the lesson page while it loads: the product loader, "Opening your lane review" and, once
// above 0, the load progress.
class ViewerLoadingOverlay : public QWidget {
    Q_OBJECT

public:
    static inline const QString kTitle = QStringLiteral("Opening your lane review");

    explicit ViewerLoadingOverlay(QWidget *parent = nullptr);

    int progress() const { return m_progress; }
    void setProgress(int progress);

    DisplayText *title() const { return m_title; }
    // Hidden while the progress is 0.
    DisplayText *progressText() const { return m_progressText; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KestrevanLoader *m_loader;
    DisplayText *m_title;
    DisplayText *m_progressText;
    int m_progress = 0;
};

} // namespace kestrevan
