/*
 * Acts as a user in front of a private X server, over one XCB connection: it finds windows by
 * title, moves the pointer, presses keys and copies pixels. start() has to succeed first, because
 * it fills in the connection, root window, screen size and key table that the other methods share.
 * Queries wait for their reply at once and turn a null one into an empty result; input requests
 * have no reply, so a round trip follows them.
 */
#include "x_session.h"

#include <QSet>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kestrevan::test {

namespace {

// XCB allocates replies with malloc, so they are released with free, not delete.
template <class T> struct FreeReply {
    void operator()(T *reply) const { std::free(reply); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply<T>>;

} // namespace

XSession::XSession(QString screen) : m_server(std::move(screen)) {}

XSession::~XSession()
{
    // The key table works through the connection, so it goes first; the server member is destroyed
    // only after this body.
    if (m_keys)
        xcb_key_symbols_free(m_keys);
    if (m_c)
        xcb_disconnect(m_c);
}

QString XSession::start()
{
    if (const QString missing = m_server.start(); !missing.isEmpty())
        return missing;
    m_c = xcb_connect(m_server.display().constData(), nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for; the
    // destructor disconnects it in both cases.
    if (xcb_connection_has_error(m_c))
        return QStringLiteral("cannot connect to the X server at ") + QString::fromLatin1(m_server.display());
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    m_root = screen->root;
    m_screenSize = QSize(screen->width_in_pixels, screen->height_in_pixels);
    Reply<xcb_query_extension_reply_t> xtest(
        xcb_query_extension_reply(m_c, xcb_query_extension(m_c, 5, "XTEST"), nullptr));
    if (!xtest || !xtest->present)
        return QStringLiteral("the X server has no XTEST extension");
    m_keys = xcb_key_symbols_alloc(m_c);
    return {};
}

uint32_t XSession::atom(const char *name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
}

QByteArray XSession::textProperty(uint32_t window, uint32_t property)
{
    // The length counts 4-byte units: 1024 of them return at most 4096 bytes of a title.
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_c, xcb_get_property(m_c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
    // A property the window lacks comes back with format 0 and is dropped here too.
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QByteArray XSession::title(uint32_t window)
{
    const QByteArray netName = textProperty(window, atom("_NET_WM_NAME"));
    return netName.isEmpty() ? textProperty(window, XCB_ATOM_WM_NAME) : netName;
}

QList<uint32_t> XSession::windowsTitled(const QByteArray &wanted)
{
    QList<uint32_t> found;
    if (!m_c)
        return found;
    // No window manager runs: the application's top-level windows are the root's own children.
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr));
    if (!tree)
        return found;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(m_c, xcb_get_window_attributes(m_c, children[i]), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && title(children[i]) == wanted)
            found.append(children[i]);
    }
    return found;
}

QRect XSession::geometry(uint32_t window)
{
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, window), nullptr));
    // Geometry is relative to the parent, so the window's own origin is translated to the root's
    // coordinates.
    Reply<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(m_c, xcb_translate_coordinates(m_c, window, m_root, 0, 0), nullptr));
    if (!g || !t)
        return {};
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

void XSession::click(QPoint at)
{
    xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, int16_t(at.x()), int16_t(at.y()),
                        0);
    sync();
    xcb_test_fake_input(m_c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
}

bool XSession::pressKey(uint32_t keysym)
{
    // Only the first keycode is pressed, without modifiers: on a usual layout the keysym for A
    // types a.
    std::unique_ptr<xcb_keycode_t, FreeReply<xcb_keycode_t>> codes(
        xcb_key_symbols_get_keycode(m_keys, keysym));
    if (!codes || *codes == XCB_NO_SYMBOL)
        return false;
    xcb_test_fake_input(m_c, XCB_KEY_PRESS, *codes, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_c, XCB_KEY_RELEASE, *codes, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
    return true;
}

void XSession::sync()
{
    // The server handles a connection's requests in order, so this small query is answered after
    // all earlier ones.
    std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
}

QSize XSession::screenSize() const
{
    return m_screenSize;
}

QImage XSession::grab(const QRect &wanted)
{
    // Asking for pixels outside the root is an X error, so the area is clipped: x -20 with width
    // 100 leaves 80 columns from 0.
    const QRect area = wanted.intersected(QRect(QPoint(0, 0), m_screenSize));
    if (!m_c || area.isEmpty())
        return {};
    Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        m_c,
        xcb_get_image(m_c, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(area.x()), int16_t(area.y()),
                      uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr));
    // Xvfb's 24-bit screens hold 32-bit pixels, 0x00RRGGBB in the machine's order: Qt's RGB32.
    const qsizetype expected = qsizetype(area.width()) * area.height() * 4;
    if (!reply || reply->depth != 24 || xcb_get_image_data_length(reply.get()) < expected)
        return {};
    // This image only borrows the reply's buffer, which is freed on return, hence the deep copy
    // below.
    const QImage view(xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * 4,
                      QImage::Format_RGB32);
    return view.copy();
}

int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        // RGB32 leaves the top byte undefined; forcing it to 0xff keeps one colour from counting
        // twice.
        for (int x = 0; x < rgb.width(); ++x)
            colours.insert(line[x] | 0xff000000u);
    }
    return int(colours.size());
}

} // namespace kestrevan::test
