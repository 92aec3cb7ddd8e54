#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kestrevan {

// The name under which a screen registers the element one tour stop highlights. Created once per
// key (see tour_stops.h); two keys are the same key when their debug labels are.
class TourAnchorKey {
public:
    explicit TourAnchorKey(QString debugLabel) : m_debugLabel(std::move(debugLabel)) {}

    const QString &debugLabel() const { return m_debugLabel; }

    friend bool operator==(const TourAnchorKey &, const TourAnchorKey &) = default;

private:
    QString m_debugLabel;
};

inline size_t qHash(const TourAnchorKey &key, size_t seed = 0)
{
    return qHash(key.debugLabel(), seed);
}

// How a stop's card is placed.
enum class TourPlacement {
    welcomeModal, // the centred welcome card, with no anchor
    belowAnchor,  // under the anchor, with an arrow pointing up at it
    centered,     // next to the anchor: beside it when it is tall, else below or above it
};

// One stop of the guided tour: what it highlights, how its card is placed and what the card says
// and offers. Immutable, except that building the stop list writes the index once.
class TourStop {
public:
    struct Flags {
        bool showSkip = true;       // the card offers "Skip tour"
        bool scrollIntoView = true; // the anchor is scrolled into view before the card shows
        bool actionDriven = false;  // the user goes on by using the real anchor
    };

    TourStop(QString title, QString body, QList<TourAnchorKey> anchorKeys, TourPlacement placement,
             QString primaryButtonLabel, Flags flags);

    int index() const { return m_index; } // -1 until the stop list is built
    const QString &title() const { return m_title; }
    const QString &body() const { return m_body; }
    const QList<TourAnchorKey> &anchorKeys() const { return m_anchorKeys; }
    TourPlacement placement() const { return m_placement; }
    const QString &primaryButtonLabel() const { return m_primaryButtonLabel; }
    bool showSkip() const { return m_flags.showSkip; }
    bool scrollIntoView() const { return m_flags.scrollIntoView; }
    bool actionDriven() const { return m_flags.actionDriven; }

    // The first anchor key; none for the welcome stop.
    std::optional<TourAnchorKey> primaryAnchorKey() const;

private:
    friend QList<TourStop> bakeTourStops(QList<TourStop> stops);

    int m_index = -1;
    QString m_title;
    QString m_body;
    QList<TourAnchorKey> m_anchorKeys;
    TourPlacement m_placement;
    QString m_primaryButtonLabel;
    Flags m_flags;
};

// Sets each stop's index to its position.
QList<TourStop> bakeTourStops(QList<TourStop> stops);

} // namespace kestrevan
