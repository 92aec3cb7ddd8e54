#pragma once

#include <QWidget>

#include <functional>

namespace kestrevan {

class DisplayText;

// The session recap's header: a 32 × 32 back arrow that calls `onBack`, 12 width units, the
// title in `AppTextStyles.sessionHeading` taking the rest of the row; below, after 4 height
// units, the subtitle in `AppTextStyles.sessionHeadingSubTitle`, then 4 height units.
class CommonGameHeader : public QWidget {
    Q_OBJECT

public:
    static inline const QString kDefaultSubtitle = QStringLiteral("A quick recap of the matches you just played");
    static inline const QString kBackArrowPath = QStringLiteral(":/assets/icons/arrow-back.svg");
    static constexpr double kArrowSize = 32;

    CommonGameHeader(const QString &title, const QString &subtitle, std::function<void()> onBack,
                     QWidget *parent = nullptr);

    QWidget *backButton() const { return m_back; }
    DisplayText *title() const { return m_title; }
    DisplayText *subtitle() const { return m_subtitle; }

private:
    QWidget *m_back;
    DisplayText *m_title;
    DisplayText *m_subtitle;
};

} // namespace kestrevan
