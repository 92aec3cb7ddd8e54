#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QList>

#include <chrono>
#include <functional>

namespace kestrevan {

// Hands the files of one of the coach's hand-over folders ("spool", "outbox") to a handler, one
// at a time in name order. A file is claimed by renaming it to "<name>.sending", so drains that
// overlap never deliver one file twice; delivered files are deleted, refused ones put back.
class CoachHandOverDrain final : public QObject {
    Q_OBJECT

public:
    // Called once per file; `delivered` false offers the file again to a later drain.
    using Answer = std::function<void(bool delivered)>;
    using Handler = std::function<void(const QJsonObject &entry, Answer answer)>;
    using Done = std::function<void(int delivered)>;

    static constexpr char kClaimSuffix[] = ".sending";
    // A claim this old that no drain of this process holds was left by a crash (or a put-back
    // that failed): the next drain takes it over and offers it again under its name, before a
    // newer file of that name.
    static constexpr std::chrono::seconds kStaleClaimAge{60};

    // Starts a drain of `directory`. `done` gets the number of files delivered, on a later turn
    // of the event loop. With a `context`, the drain ends silently when the context goes; a
    // file claimed at that moment is put back by a drain after kStaleClaimAge.
    static void start(const QString &directory, Handler handler, QObject *context, Done done);

    ~CoachHandOverDrain() override;

private:
    CoachHandOverDrain(QString directory, Handler handler, Done done, QObject *parent);

    struct Entry {
        QString path;         // the name the coach gave the file
        bool claimed = false; // already under its claimed name (a stale claim taken over)
    };

    QList<Entry> staleClaims() const;
    QList<Entry> listEntries() const;
    void next();
    void finishCurrent(bool delivered);
    void releaseCurrent();

    QString m_directory;
    Handler m_handler;
    Done m_done;
    QList<Entry> m_pending;
    QString m_current;  // the claimed file's original path, while its handler runs
    quint64 m_turn = 0; // tells a late answer from the current one
    int m_delivered = 0;
};

} // namespace kestrevan
