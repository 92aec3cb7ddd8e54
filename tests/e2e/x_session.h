#pragma once

#include "own_x_server.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>

struct xcb_connection_t;
struct _XCBKeySymbols; // xcb_key_symbols_t

namespace kestrevan::test {

// The test's own X server, seen as one more client of it: the top-level windows and their titles,
// a user's pointer and keyboard through XTest, and pictures of the screen.
class XSession {
public:
    explicit XSession(QString screen);
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Starts Xvfb and connects; why not, or empty once connected.
    QString start();
    QByteArray display() const { return m_server.display(); }
    qint64 serverPid() const { return m_server.processId(); }

    // The mapped top-level windows with this title (WM_NAME or _NET_WM_NAME), newest last.
    QList<uint32_t> windowsTitled(const QByteArray &title);
    QByteArray title(uint32_t window);
    // Position on the screen and size; empty when the window is gone.
    QRect geometry(uint32_t window);

    void click(QPoint onScreen);
    // One press and release of the key that types `keysym` (an X keysym such as XK_Return).
    bool pressKey(uint32_t keysym);

    // What the screen shows in `area` (screen coordinates).
    QImage grab(const QRect &area);
    QSize screenSize() const;

private:
    uint32_t atom(const char *name);
    QByteArray textProperty(uint32_t window, uint32_t property);
    // A round trip: everything sent before has been handled by the server.
    void sync();

    OwnXServer m_server;
    xcb_connection_t *m_c = nullptr;
    _XCBKeySymbols *m_keys = nullptr;
    uint32_t m_root = 0;
    QSize m_screenSize;
};

// How many different colours `image` holds: a blank or half-drawn window has a handful.
int distinctColours(const QImage &image);

} // namespace kestrevan::test
