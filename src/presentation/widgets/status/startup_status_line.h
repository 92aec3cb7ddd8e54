#pragma once

#include <QWidget>

namespace kestrevan {

// One cleaned-up line of start-up status under the main layout's loader: `plain(status)` on one
// centred line, never wrapped, cut with an ellipsis, in `DsType.small`. An empty result shows
// nothing and takes no space. Object name "startup-status-line".
class StartupStatusLine : public QWidget {
    Q_OBJECT

public:
    explicit StartupStatusLine(const QString &status, QWidget *parent = nullptr);

    // A raw status line from the coach or the installer as display text: leading bracketed tags
    // removed, a trailing run of dots or "…" replaced by exactly one "…", the first character
    // upper-cased; empty when nothing is left.
    static QString plain(const QString &raw);

    void setStatus(const QString &status);
    QString status() const { return m_status; }
    // What the line shows.
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_status;
    QString m_text;
    bool m_hiddenWhileEmpty = false;
};

} // namespace kestrevan
