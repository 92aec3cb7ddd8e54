// A small window manager for the host tests, for X servers where no other one is installed. It
// does what the tests need of one and no more: it maps windows, applies their configure
// requests, iconifies on WM_CHANGE_STATE, maximises and restores through _NET_WM_STATE,
// activates through _NET_ACTIVE_WINDOW, and keeps WM_STATE, _NET_WM_STATE and _NET_CLIENT_LIST
// up to date. It runs until it is terminated; it writes "ready" once it manages the screen.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Shared by all the functions below. main() sets the connection, the screen and then the atoms
// before it handles the first event.
xcb_connection_t *c;
xcb_screen_t *screen;

// Waits for the server's reply. The 0 asks the server to create the atom if it does not exist yet;
// a failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// main() fills this by position, so the members and its list of atom names must keep the same
// order.
struct Atoms {
    xcb_atom_t wmState, wmChangeState, netSupported, netCheck, netWmName, utf8, netClientList, netActive, netState,
        maxVert, maxHorz, hidden;
} A;

// The ICCCM values of WM_STATE. A client also sends kIconic in WM_CHANGE_STATE to ask to be
// iconified.
enum : uint32_t { kWithdrawn = 0, kNormal = 1, kIconic = 3 };

struct Client {
    bool iconic = false;
    bool maxVert = false;
    bool maxHorz = false;
    int16_t x = 0, y = 0;
    uint16_t w = 0, h = 0;
    // The geometry from before maximising, which has a meaning only while both maximise flags are
    // set.
    int16_t savedX = 0, savedY = 0;
    uint16_t savedW = 0, savedH = 0;
    // How many UnmapNotify events are still due from iconify(), so that they are not taken for the
    // client withdrawing its window.
    int ignoreUnmaps = 0;
};
// A window is managed while it has an entry here. The helpers look it up with operator[], which
// would add a missing one, so handle() checks or inserts the window before it calls them.
std::map<xcb_window_t, Client> clients;

void setWmState(xcb_window_t w, uint32_t state)
{
    const uint32_t data[2] = {state, XCB_NONE};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, A.wmState, A.wmState, 32, 2, data);
}

void writeNetState(xcb_window_t w, const Client &cl)
{
    // The property is rebuilt whole from the flags, so a cleared flag needs no removal step; with
    // no flag set it becomes an empty list.
    std::vector<xcb_atom_t> states;
    if (cl.maxVert)
        states.push_back(A.maxVert);
    if (cl.maxHorz)
        states.push_back(A.maxHorz);
    if (cl.iconic)
        states.push_back(A.hidden);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, A.netState, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                        states.data());
}

void writeClientList()
{
    std::vector<xcb_window_t> list;
    // The map is sorted by window id, so the list comes in that order and not in the order of
    // mapping.
    for (const auto &[w, cl] : clients)
        list.push_back(w);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, A.netClientList, XCB_ATOM_WINDOW, 32,
                        uint32_t(list.size()), list.data());
}

void place(xcb_window_t w, int16_t x, int16_t y, uint16_t width, uint16_t height)
{
    // The cast keeps negative positions: -5 becomes 0xFFFFFFFB, whose low 16 bits the server reads
    // as -5 again.
    const uint32_t values[4] = {uint32_t(x), uint32_t(y), width, height};
    xcb_configure_window(c, w,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    Client &cl = clients[w];
    cl.x = x, cl.y = y, cl.w = width, cl.h = height;
}

void show(xcb_window_t w)
{
    Client &cl = clients[w];
    cl.iconic = false;
    // Requests from the client that holds the redirect are carried out directly, so this does not
    // come back as a map request. It must precede the focus request, which the server refuses for
    // a window that is not viewable.
    xcb_map_window(c, w);
    setWmState(w, kNormal);
    writeNetState(w, cl);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    writeClientList();
}

void iconify(xcb_window_t w)
{
    Client &cl = clients[w];
    // Unmapping an unmapped window produces no event, so counting it again would later swallow a
    // real withdrawal.
    if (cl.iconic)
        return;
    cl.iconic = true;
    ++cl.ignoreUnmaps;
    xcb_unmap_window(c, w);
    setWmState(w, kIconic);
    writeNetState(w, cl);
}

void changeMaximized(xcb_window_t w, uint32_t action, xcb_atom_t first, xcb_atom_t second)
{
    Client &cl = clients[w];
    const bool wasMaximized = cl.maxVert && cl.maxHorz;
    // Action 2 toggles the flag, 1 sets it, and any other value, such as 0 for remove, clears it.
    auto apply = [&](bool &flag) { flag = action == 2 ? !flag : action == 1; };
    for (xcb_atom_t a : {first, second}) {
        if (a == A.maxVert)
            apply(cl.maxVert);
        else if (a == A.maxHorz)
            apply(cl.maxHorz);
    }
    const bool maximized = cl.maxVert && cl.maxHorz;
    // Geometry changes only when the pair of flags becomes complete or stops being so; one axis
    // alone changes just its flag. A window of 800x600 at (10, 20) is saved, fills the screen and
    // later returns there. Comparing with the earlier state keeps a repeated maximise from saving
    // the full-screen size over it.
    if (maximized && !wasMaximized) {
        cl.savedX = cl.x, cl.savedY = cl.y, cl.savedW = cl.w, cl.savedH = cl.h;
        place(w, 0, 0, screen->width_in_pixels, screen->height_in_pixels);
    } else if (!maximized && wasMaximized) {
        place(w, cl.savedX, cl.savedY, cl.savedW, cl.savedH);
    }
    writeNetState(w, cl);
}

void handle(xcb_generic_event_t *event)
{
    // The top bit marks events sent by another client, as client messages are; without the mask
    // they would match no case.
    switch (event->response_type & ~0x80) {
    case XCB_MAP_REQUEST: {
        auto *e = reinterpret_cast<xcb_map_request_event_t *>(event);
        if (!clients.count(e->window)) {
            Client &cl = clients[e->window];
            // No reply comes if the window is already gone; the geometry then stays at zero.
            if (auto *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, e->window), nullptr)) {
                cl.x = g->x, cl.y = g->y, cl.w = g->width, cl.h = g->height;
                std::free(g);
            }
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, e->window, XCB_CW_EVENT_MASK, &mask);
        }
        show(e->window);
        break;
    }
    case XCB_CONFIGURE_REQUEST: {
        auto *e = reinterpret_cast<xcb_configure_request_event_t *>(event);
        // The server pairs values with mask bits from the lowest up, so they must be pushed in the
        // order x, y, width, height, with none for an absent bit. A request for y and height sends
        // just those two. Border width and stacking are masked out.
        std::vector<uint32_t> values;
        const uint16_t mask = e->value_mask & (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                               XCB_CONFIG_WINDOW_HEIGHT);
        if (mask & XCB_CONFIG_WINDOW_X)
            values.push_back(uint32_t(e->x));
        if (mask & XCB_CONFIG_WINDOW_Y)
            values.push_back(uint32_t(e->y));
        if (mask & XCB_CONFIG_WINDOW_WIDTH)
            values.push_back(e->width);
        if (mask & XCB_CONFIG_WINDOW_HEIGHT)
            values.push_back(e->height);
        xcb_configure_window(c, e->window, mask, values.data());
        auto it = clients.find(e->window);
        // A window not yet mapped is configured as well but has no entry; its geometry is read
        // when it asks to be mapped.
        if (it != clients.end()) {
            if (mask & XCB_CONFIG_WINDOW_X)
                it->second.x = e->x;
            if (mask & XCB_CONFIG_WINDOW_Y)
                it->second.y = e->y;
            if (mask & XCB_CONFIG_WINDOW_WIDTH)
                it->second.w = e->width;
            if (mask & XCB_CONFIG_WINDOW_HEIGHT)
                it->second.h = e->height;
        }
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        auto *e = reinterpret_cast<xcb_unmap_notify_event_t *>(event);
        auto it = clients.find(e->window);
        if (it == clients.end())
            break;
        // Iconifying also causes this event, and the window must then stay managed.
        if (it->second.ignoreUnmaps > 0) {
            --it->second.ignoreUnmaps;
            break;
        }
        // The client withdrew the window.
        setWmState(e->window, kWithdrawn);
        clients.erase(it);
        writeClientList();
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        auto *e = reinterpret_cast<xcb_destroy_notify_event_t *>(event);
        // A window withdrawn earlier has no entry left, so the list is rewritten only if one was
        // removed.
        if (clients.erase(e->window))
            writeClientList();
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        auto *e = reinterpret_cast<xcb_client_message_event_t *>(event);
        // Dropping messages for unknown windows keeps the helpers from adding entries for them.
        if (!clients.count(e->window))
            break;
        if (e->type == A.wmChangeState && e->data.data32[0] == kIconic)
            iconify(e->window);
        else if (e->type == A.netActive)
            show(e->window);
        else if (e->type == A.netState)
            changeMaximized(e->window, e->data.data32[0], e->data.data32[1], e->data.data32[2]);
        break;
    }
    // Errors of unchecked requests arrive here as well, with response type 0, for example when a
    // window was destroyed in the meantime. They are ignored.
    default:
        break;
    }
}

} // namespace

int main()
{
    c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even when it fails, so the error has to be asked
    // for.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot connect to the X server\n");
        return 1;
    }
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The server grants the substructure redirect on the root to one client at a time. The checked
    // request waits for the verdict, so a refusal shows before "ready" is printed.
    if (xcb_generic_error_t *error = xcb_request_check(
            c, xcb_change_window_attributes_checked(c, screen->root, XCB_CW_EVENT_MASK, &rootMask))) {
        std::free(error);
        std::fprintf(stderr, "another window manager runs\n");
        return 1;
    }
    A = {atom("WM_STATE"),
         atom("WM_CHANGE_STATE"),
         atom("_NET_SUPPORTED"),
         atom("_NET_SUPPORTING_WM_CHECK"),
         atom("_NET_WM_NAME"),
         atom("UTF8_STRING"),
         atom("_NET_CLIENT_LIST"),
         atom("_NET_ACTIVE_WINDOW"),
         atom("_NET_WM_STATE"),
         atom("_NET_WM_STATE_MAXIMIZED_VERT"),
         atom("_NET_WM_STATE_MAXIMIZED_HORZ"),
         atom("_NET_WM_STATE_HIDDEN")};

    const xcb_window_t check = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, check, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // Clients recognise a running manager by following this property from the root to the check
    // window and finding it there too, naming that same window.
    for (xcb_window_t w : {screen->root, check})
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, A.netCheck, XCB_ATOM_WINDOW, 32, 1, &check);
    const std::string name = "kestrevan-test-wm";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, check, A.netWmName, A.utf8, 8, uint32_t(name.size()), name.data());
    const xcb_atom_t supported[] = {A.netState, A.maxVert, A.maxHorz, A.hidden, A.netActive, A.netClientList};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, A.netSupported, XCB_ATOM_ATOM, 32,
                        sizeof(supported) / sizeof(supported[0]), supported);
    // Requests are buffered, so they are sent before "ready" is printed. Standard output needs its
    // own flush, since it is fully buffered when it goes to a pipe.
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);

    // The wait returns null once the connection breaks, which ends the program. The flush after
    // each event sends what the handler asked for; otherwise it could sit in the buffer during the
    // next wait.
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        handle(event);
        std::free(event);
        xcb_flush(c);
    }
    return 0;
}
