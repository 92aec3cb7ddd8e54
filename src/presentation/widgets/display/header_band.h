#pragma once

#include <QWidget>

#include <optional>

namespace kestrevan {

class DisplayText;
class Reveal;

// A page's header: an optional leading view, 24 px, an optional upper-cased eyebrow, 8 px, the
// headline (at most 2 lines) and, 8 px below, the subtitle (at most 520 px wide; none when empty). Headline and
// subtitle rise in with `Reveal` (the subtitle 60 ms later) the first time a band with this
// `revealKey` is built in the process; later bands with the same key show at rest.
class HeaderBand : public QWidget {
    Q_OBJECT

public:
    enum class Alignment { Start, Center };

    static constexpr double kSubtitleMaxWidth = 520;

    HeaderBand(const QString &title, const QString &subtitle, const QString &revealKey,
               std::optional<QString> eyebrow = std::nullopt, QWidget *leading = nullptr,
               Alignment alignment = Alignment::Start, QWidget *parent = nullptr);

    // Whether the key had been seen before this band: then nothing animates.
    bool startedAtRest() const { return m_atRest; }
    DisplayText *headline() const { return m_headline; }
    DisplayText *subtitle() const { return m_subtitle; }
    DisplayText *eyebrow() const { return m_eyebrow; }
    Reveal *headlineReveal() const { return m_headlineReveal; }
    Reveal *subtitleReveal() const { return m_subtitleReveal; }

private:
    bool m_atRest;
    DisplayText *m_headline = nullptr;
    DisplayText *m_subtitle = nullptr;
    DisplayText *m_eyebrow = nullptr;
    Reveal *m_headlineReveal = nullptr;
    Reveal *m_subtitleReveal = nullptr;
};

} // namespace kestrevan
