// SPDX-License-Identifier: MIT
// A window manager, for the desktop tests, that forgets what it is asked as
// Enlightenment 0.25 now and then does: in "maximise" mode it notes the first
// request to maximise a window as done, never does it, and takes every later
// request to add the state for nothing, until one takes it off; an add after
// that is done. "above" mode does the same with keeping a window above;
// "prompt" mode does each at the first request; "slow" mode too, but it
// takes 1.5 s over the first request to add a state (the takeover's first),
// more than a second of the program's, and so shows nothing of it till then. Every mode takes 30 ms over each state request, maps and places what it is asked to, keeps the
// active window as asked, and prints each _NET_WM_STATE request it gets on
// stdout ("add MAXIMIZED", "remove ABOVE" …), one per line.
//   forgetful_wm maximise|above|prompt|slow
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

xcb_connection_t *c = nullptr;
xcb_screen_t *screen = nullptr;

xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// One state of a window as this window manager keeps it.
struct Noted {
    bool noted = false;  // taken for done
    bool done = false;   // and done
    bool forgot = false; // a first request already forgotten

    void ask(uint32_t action, bool forgetful)
    {
        if (action == 0) {
            noted = done = false;
        } else if (!noted) {
            noted = true;
            done = !forgetful || forgot;
            forgot = true;
        }
    }
};

struct Client {
    Noted maximised, above;
    int16_t x = 0, y = 0;
    uint16_t width = 1, height = 1;
};

std::map<xcb_window_t, Client> clients;
xcb_atom_t netWmState, maxVert, maxHorz, above, activeWindow, wmState;

void publish(xcb_window_t window, const Client &client)
{
    std::vector<xcb_atom_t> state;
    if (client.maximised.done)
        state.insert(state.end(), {maxVert, maxHorz});
    if (client.above.done)
        state.push_back(above);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmState, XCB_ATOM_ATOM, 32, uint32_t(state.size()),
                        state.data());
}

void place(xcb_window_t window, const Client &client)
{
    const bool full = client.maximised.done;
    const uint32_t values[] = {uint32_t(full ? 0 : client.x), uint32_t(full ? 0 : client.y),
                               full ? screen->width_in_pixels : client.width,
                               full ? screen->height_in_pixels : client.height};
    xcb_configure_window(c, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
}

void changeState(xcb_window_t window, uint32_t action, xcb_atom_t first, const char *mode)
{
    Client &client = clients[window];
    const char *verb = action == 0 ? "remove" : action == 1 ? "add" : "toggle";
    if (first == above) {
        std::printf("%s ABOVE\n", verb);
        client.above.ask(action, std::strcmp(mode, "above") == 0);
        if (client.above.done) {
            const uint32_t top = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &top);
        }
    } else if (first == maxVert || first == maxHorz) {
        std::printf("%s MAXIMIZED\n", verb);
        client.maximised.ask(action, std::strcmp(mode, "maximise") == 0);
        place(window, client);
    }
    std::fflush(stdout);
    publish(window, client);
}

} // namespace

int main(int argc, char *argv[])
{
    const char *mode = argc > 1 ? argv[1] : "prompt";
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 2;
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t root = screen->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t *error =
            xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask))) {
        std::fprintf(stderr, "forgetful_wm: another window manager runs\n");
        std::free(error);
        return 1;
    }
    netWmState = atom("_NET_WM_STATE");
    maxVert = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    maxHorz = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    above = atom("_NET_WM_STATE_ABOVE");
    activeWindow = atom("_NET_ACTIVE_WINDOW");
    wmState = atom("WM_STATE");
    const xcb_atom_t supported = atom("_NET_SUPPORTED"), check = atom("_NET_SUPPORTING_WM_CHECK"),
                     wmName = atom("_NET_WM_NAME"), utf8 = atom("UTF8_STRING");

    const xcb_window_t checkWindow = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, checkWindow, root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    for (const xcb_window_t w : {root, checkWindow})
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, check, XCB_ATOM_WINDOW, 32, 1, &checkWindow);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, checkWindow, wmName, utf8, 8, 9, "forgetful");
    const xcb_atom_t offered[] = {netWmState, maxVert, maxHorz, above, activeWindow};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, supported, XCB_ATOM_ATOM, 32, 5, offered);
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);

    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        switch (event->response_type & 0x7f) {
        case XCB_MAP_REQUEST: {
            const auto *map = reinterpret_cast<xcb_map_request_event_t *>(event);
            clients[map->window];
            const uint32_t normal[] = {1, XCB_NONE};
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, map->window, wmState, wmState, 32, 2, normal);
            xcb_map_window(c, map->window);
            break;
        }
        case XCB_CONFIGURE_REQUEST: {
            const auto *request = reinterpret_cast<xcb_configure_request_event_t *>(event);
            Client &client = clients[request->window];
            if (request->value_mask & XCB_CONFIG_WINDOW_X)
                client.x = request->x;
            if (request->value_mask & XCB_CONFIG_WINDOW_Y)
                client.y = request->y;
            if (request->value_mask & XCB_CONFIG_WINDOW_WIDTH)
                client.width = request->width;
            if (request->value_mask & XCB_CONFIG_WINDOW_HEIGHT)
                client.height = request->height;
            place(request->window, client);
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            if (message->type == netWmState) {
                // A window manager takes its time: a state read at once still
                // shows the one before the request.
                static bool addedOnce = false;
                const bool adding = message->data.data32[0] == 1;
                usleep(adding && !addedOnce && std::strcmp(mode, "slow") == 0 ? 1500000 : 30000);
                addedOnce = addedOnce || adding;
                changeState(message->window, message->data.data32[0], message->data.data32[1], mode);
            } else if (message->type == activeWindow) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, activeWindow, XCB_ATOM_WINDOW, 32, 1,
                                    &message->window);
                const uint32_t top = XCB_STACK_MODE_ABOVE;
                xcb_configure_window(c, message->window, XCB_CONFIG_WINDOW_STACK_MODE, &top);
                xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, message->window, XCB_CURRENT_TIME);
            }
            break;
        }
        default:
            break;
        }
        std::free(event);
        xcb_flush(c);
    }
    return 0;
}
