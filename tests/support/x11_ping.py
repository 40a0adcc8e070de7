#!/usr/bin/env python3
"""Pings a window as an X11 window manager does (_NET_WM_PING) and prints how
long each answer took, in milliseconds, and the window's title at the time,
one line a ping ("timeout" when no answer came within the limit).

  x11_ping.py TITLE_PREFIX COUNT [INTERVAL_S] [LIMIT_S] [CLOSE_PREFIX]

Waits for a window whose _NET_WM_NAME starts with TITLE_PREFIX, then pings it
COUNT times, INTERVAL_S apart. With CLOSE_PREFIX, the window of that title is
asked to close (WM_DELETE_WINDOW, the title bar's close button) after the
first ping. Exit status 0 when every ping was answered within LIMIT_S, 1
otherwise, 2 when no such window appeared.
"""
import sys
import time

from Xlib import X, display
from Xlib.protocol import event


def find_window(d, prefix, timeout):
    root = d.screen().root
    net_wm_name = d.intern_atom("_NET_WM_NAME")
    utf8 = d.intern_atom("UTF8_STRING")
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        stack = [root]
        while stack:
            w = stack.pop()
            try:
                prop = w.get_full_property(net_wm_name, utf8)
                children = w.query_tree().children
            except Exception:
                continue
            if prop and prop.value.decode("utf-8", "replace").startswith(prefix):
                return w
            stack.extend(children)
        time.sleep(0.1)
    return None


def title(d, window):
    prop = window.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
    return prop.value.decode("utf-8", "replace") if prop else ""


def main():
    prefix, count = sys.argv[1], int(sys.argv[2])
    interval = float(sys.argv[3]) if len(sys.argv) > 3 else 1.0
    limit = float(sys.argv[4]) if len(sys.argv) > 4 else 1.0
    close = sys.argv[5] if len(sys.argv) > 5 else None
    d = display.Display()
    root = d.screen().root
    # Qt answers to the root window for those who watch its structure.
    root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
    window = find_window(d, prefix, 120)
    if window is None:
        print("no window titled %r" % prefix)
        return 2
    protocols = d.intern_atom("WM_PROTOCOLS")
    ping = d.intern_atom("_NET_WM_PING")
    ok = True
    for n in range(count):
        stamp = 1000 + n  # a server time stamp; the answer carries it back
        message = event.ClientMessage(window=window, client_type=protocols,
                                      data=(32, [ping, stamp, window.id, 0, 0]))
        window.send_event(message, event_mask=0)
        d.flush()
        sent = time.monotonic()
        answered = None
        while time.monotonic() - sent < limit:
            while d.pending_events():
                e = d.next_event()
                if (e.type == X.ClientMessage and e.window == root and e.client_type == protocols
                        and e.data[1][0] == ping and e.data[1][1] == stamp):
                    answered = time.monotonic() - sent
            if answered is not None:
                break
            time.sleep(0.002)
        if answered is None:
            print("timeout %s" % title(d, window))
            ok = False
        else:
            print("%.0f %s" % (answered * 1000, title(d, window)))
        sys.stdout.flush()
        if close and n == 0:
            target = find_window(d, close, 10)
            delete = d.intern_atom("WM_DELETE_WINDOW")
            target.send_event(event.ClientMessage(window=target, client_type=protocols,
                                                  data=(32, [delete, X.CurrentTime, 0, 0, 0])),
                              event_mask=0)
            d.flush()
        time.sleep(max(0.0, interval - (time.monotonic() - sent)))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
