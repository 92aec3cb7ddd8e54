#pragma once

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

namespace kestrevan {

class LessonsProvider;

// What the lesson banner works with.
struct PgaLessonBannerServices {
    LessonsProvider *lessons = nullptr;
    // Pushes a route with its extra data (the lesson viewer's page URL).
    std::function<void(const QString &location, const QVariantMap &extra)> open{};
};

// The lane-lesson banner of the analysis screen, for a carry's match (or one whose role is not
// known): a placeholder until the first answer, then the request offer, the generation progress
// or the expiry notice, or the lesson-ready banner. It loads the match's lesson state itself, when
// shown and whenever the provider notifies; each match starts with a fresh banner.
class PgaLessonBanner : public QWidget {
    Q_OBJECT

public:
    PgaLessonBanner(QString matchId, QString role, PgaLessonBannerServices services, QWidget *parent = nullptr);

    // A carry's role by the analysis's alias table, or no role at all.
    static bool roleEligible(const QString &role);

    // "lesson_<match id>", "request_<match id>", "skeleton" or "" (nothing shown).
    QString currentKey() const { return m_key; }
    QWidget *current() const { return m_current; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void replace(QWidget *child, const QString &key);

    QString m_matchId;
    QString m_role;
    PgaLessonBannerServices m_services;
    QPointer<QWidget> m_current;
    QString m_key;
    bool m_rebuilding = false;
};

} // namespace kestrevan
