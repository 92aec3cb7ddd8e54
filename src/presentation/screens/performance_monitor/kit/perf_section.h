#pragma once

#include <QWidget>

#include <optional>

namespace kestrevan {
class DisplayText;
}

namespace kestrevan::perf_monitor {

class PerfChip;

// A titled block of the monitor: the title and an optional chip in one wrapping row, an optional
// note, then the content, in a filled full-width box with 24 px below it.
class PerfSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPadding = 16;
    static constexpr int kMarginBelow = 24;

    PerfSection(const QString &title, const std::optional<QString> &note, QWidget *parent = nullptr);

    // Takes `child` over as the content.
    void setContent(QWidget *child);
    // A chip after the title; none removes it.
    void setChip(const std::optional<QString> &label, QRgb color = 0);
    void setTitle(const QString &title);
    void setNote(const std::optional<QString> &note);

    DisplayText *title() const { return m_title; }
    DisplayText *note() const { return m_note; }
    PerfChip *chip() const { return m_chip; }
    QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_titleRow;
    DisplayText *m_title;
    DisplayText *m_note;
    PerfChip *m_chip = nullptr;
    QWidget *m_content = nullptr;
};

} // namespace kestrevan::perf_monitor
