#pragma once

#include "platform/global_hotkey_backend.h"

#include <QByteArray>
#include <QObject>

#include <memory>

namespace kestrevan::host {

// Global hotkeys on an X11 display: passive key grabs on the root window through a connection of
// its own, so they work whatever Qt's own platform is. Each combination is grabbed four times, with
// and without Caps Lock and Num Lock, since X matches the modifier state exactly.
class X11GlobalHotkeyBackend final : public QObject,
                                     public platform::GlobalHotkeyBackend,
                                     public platform::UnshiftedKeyReader {
    Q_OBJECT

public:
    // Connects to `display` (empty: $DISPLAY). When that fails the backend is unavailable.
    explicit X11GlobalHotkeyBackend(const QByteArray &display = {}, QObject *parent = nullptr);
    ~X11GlobalHotkeyBackend() override;

    bool isAvailable() const override;
    QString unavailableReason() const override;

    void registerHotkey(const platform::GlobalHotkey &hotkey, Pressed pressed, Done done) override;
    void unregisterAll(Done done) override;
    const platform::UnshiftedKeyReader *keyReader() const override;

    // The keycode's first keysym on this display's keyboard map, as a hotkey key.
    Qt::Key unshiftedKey(quint32 nativeScanCode) const override;

    // The X keysym a hotkey key is grabbed by; 0 for a key the hotkeys do not use.
    static quint32 keysymFor(Qt::Key key);
    // The reverse: the hotkey key of a keysym (either case of a letter); Qt::Key_unknown for others.
    static Qt::Key keyForKeysym(quint32 keysym);

private:
    struct Connection;

    void readEvents();
    void scheduleRead();

    std::unique_ptr<Connection> m_x;
};

// The hotkey service for the platform Qt runs on: X11 grabs on the "xcb" platform, the null service
// (with its reason) on Wayland, without a display, or when the display cannot be reached.
std::shared_ptr<platform::GlobalHotkeyBackend> createGlobalHotkeyBackend(const QString &qtPlatform,
                                                                        const QByteArray &display);

} // namespace kestrevan::host
