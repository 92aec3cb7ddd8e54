#pragma once

#include <QWidget>

#include <functional>

class QPushButton;
class QLabel;

namespace kestrevan {

// What a second copy shows when the first holds the store's lock: why it cannot run, what to
// try, and a Quit button that ends the process at once with code 0.
class StorageLockedScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 480;

    explicit StorageLockedScreen(const QString &lockName, QWidget *parent = nullptr);

    QPushButton *quitButton() const { return m_quit; }
    QLabel *lockNote() const { return m_note; }
    QWidget *content() const { return m_content; }

    // What Quit does; by default the immediate exit with code 0.
    void setQuitAction(std::function<void()> quit) { m_quitAction = std::move(quit); }
    static void exitNow();

private:
    QWidget *m_content = nullptr;
    QPushButton *m_quit = nullptr;
    QLabel *m_note = nullptr;
    std::function<void()> m_quitAction = &StorageLockedScreen::exitNow;
};

// The whole application of a second copy: one window with the storage-locked screen, in the
// toolkit's standard dark look; no router, providers or window handling.
class KestrevanStorageLockedApp : public QWidget {
    Q_OBJECT
public:
    explicit KestrevanStorageLockedApp(const QString &lockName, QWidget *parent = nullptr);

    StorageLockedScreen *screen() const { return m_screen; }
    static QPalette standardDarkPalette();

private:
    StorageLockedScreen *m_screen;
};

} // namespace kestrevan
