#pragma once

#include <QWidget>

namespace kestrevan {

class DisplayText;

// A role-insights section heading: the eyebrow in small tracked accent capitals, 8 px, then the
// title and accent joined in the display capitals.
class RiSectionHeading : public QWidget {
    Q_OBJECT

public:
    static constexpr double kGap = 8;
    static constexpr double kEyebrowSize = 10;
    static constexpr double kEyebrowTracking = 0.3;

    RiSectionHeading(const QString &eyebrow, const QString &title, const QString &accent, QWidget *parent = nullptr);

    void setTexts(const QString &eyebrow, const QString &title, const QString &accent);

    DisplayText *eyebrow() const { return m_eyebrow; }
    DisplayText *title() const { return m_title; }

private:
    DisplayText *m_eyebrow;
    DisplayText *m_title;
};

} // namespace kestrevan
