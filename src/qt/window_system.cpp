/*
 * Finds a monitor's size in its own pixels by asking the X11 or Wayland server, and sets one X11
 * window property. ScreenPixels is the main path: WindowSystemOutputs picks X11Outputs or
 * WaylandModes by Qt's platform name, and ChooseScreenPixels matches their list against what Qt
 * says of the screen. X11 requests go over Qt's own connection, which stays open; Wayland gets a
 * second one, opened and closed within the call. An empty list is a normal answer and leads to a
 * size computed from Qt's figures.
 */
#include "qt/window_system.h"

#include <wayland-client.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace k5 {

namespace {

// X11: RandR's monitors (version 1.5), as Qt's own screens are made from
// them; without them, the root window of each screen.
std::vector<OutputPixels> X11Outputs(xcb_connection_t* c) {
  std::vector<OutputPixels> outputs;
  for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
    const xcb_screen_t* screen = it.data;
    // The reply is malloc'ed by xcb and freed here. A failed request gives a null reply, not an
    // exception, and the root window's size is used instead; the 1 asks for active monitors only.
    std::unique_ptr<xcb_randr_get_monitors_reply_t, decltype(&std::free)> monitors(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr), &std::free);
    if (monitors && monitors->nMonitors > 0) {
      for (auto m = xcb_randr_get_monitors_monitors_iterator(monitors.get()); m.rem;
           xcb_randr_monitor_info_next(&m)) {
        OutputPixels out;
        out.width = m.data->width;
        out.height = m.data->height;
        out.primary = m.data->primary;
        std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> name(
            xcb_get_atom_name_reply(c, xcb_get_atom_name(c, m.data->name), nullptr), &std::free);
        if (name)
          out.name.assign(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
        outputs.push_back(out);
      }
    } else {
      outputs.push_back({"", screen->width_in_pixels, screen->height_in_pixels, outputs.empty()});
    }
  }
  return outputs;
}

// Wayland: the current mode of each output, from a short connection of our
// own (Qt's own keeps only the logical size).
struct WaylandOutput {
  wl_output* proxy = nullptr;
  OutputPixels pixels;
};

// Each output is held by pointer because its address is the listener's data: a vector of plain
// values would move them as it grows, and later events would write to freed memory.
struct WaylandOutputs {
  std::vector<std::unique_ptr<WaylandOutput>> outputs;
};

// Events of no interest still need a handler, since libwayland aborts on a null entry in the
// listener table.
void OnGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                int32_t) {}
void OnMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  // An output may announce several modes; without this test the last one announced would win, in
  // use or not.
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* out = static_cast<WaylandOutput*>(data);
  out->pixels.width = width;
  out->pixels.height = height;
}
void OnDone(void*, wl_output*) {}
void OnScale(void*, wl_output*, int32_t) {}
void OnName(void* data, wl_output*, const char* name) { static_cast<WaylandOutput*>(data)->pixels.name = name; }
void OnDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OnGeometry, OnMode, OnDone, OnScale, OnName, OnDescription};

void OnGlobal(void* data, wl_registry* registry, uint32_t id, const char* interface, uint32_t version) {
  if (std::strcmp(interface, wl_output_interface.name) != 0) return;
  auto* all = static_cast<WaylandOutputs*>(data);
  auto out = std::make_unique<WaylandOutput>();
  // Version 4 names the output as Qt does; 1 gives the mode.
  out->proxy = static_cast<wl_output*>(
      wl_registry_bind(registry, id, &wl_output_interface, std::min<uint32_t>(version, 4)));
  wl_output_add_listener(out->proxy, &kOutputListener, out.get());
  all->outputs.push_back(std::move(out));
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

std::vector<OutputPixels> WaylandModes() {
  std::vector<OutputPixels> result;
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return result;
  WaylandOutputs all;
  wl_registry* registry = wl_display_get_registry(display);
  // OnGlobal runs in the first round trip and binds the outputs; their mode and name events answer
  // that bind, so they need the second. If either fails the result stays empty, but the clean-up
  // below still runs.
  wl_registry_add_listener(registry, &kRegistryListener, &all);
  // The globals, then the outputs' own events.
  if (wl_display_roundtrip(display) >= 0 && wl_display_roundtrip(display) >= 0) {
    for (const auto& out : all.outputs)
      if (out->pixels.width > 0) result.push_back(out->pixels);
    if (!result.empty()) result.front().primary = true;  // Qt's primary screen is the first output
  }
  for (const auto& out : all.outputs) {
    // The release request exists from version 3 of wl_output; for an older one only the client's
    // proxy is destroyed. Both must come before the disconnect.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(out->proxy)) >= 3) {
      wl_output_release(out->proxy);
    } else {
      wl_output_destroy(out->proxy);
    }
  }
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return result;
}

}  // namespace

std::vector<OutputPixels> WindowSystemOutputs() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("xcb")) {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
      if (xcb_connection_t* c = x11->connection()) return X11Outputs(c);
  } else if (platform.startsWith(QLatin1String("wayland"))) {
    return WaylandModes();
  }
  return {};
}

QSize ChooseScreenPixels(const std::vector<OutputPixels>& outputs, const std::string& name, QSize logical,
                         double ratio) {
  auto size = [](const OutputPixels& o) { return QSize(o.width, o.height); };
  // Without this test an unnamed screen would match the first output whose name is unknown.
  if (!name.empty())
    for (const OutputPixels& o : outputs)
      if (o.name == name) return size(o);
  // Qt rounds the logical size, so the pixels lie within half a logical pixel.
  auto near = [&](int pixels, int logical_length) {
    // 1366 pixels at 1.5 are 911 logical; 911 x 1.5 is 1366.5, off by 0.5 and within the allowed
    // 0.75. The 1e-9 absorbs floating-point error at the limit.
    return std::abs(pixels - logical_length * ratio) <= ratio / 2 + 1e-9;
  };
  for (const OutputPixels& o : outputs)
    if (near(o.width, logical.width()) && near(o.height, logical.height())) return size(o);
  for (const OutputPixels& o : outputs)
    if (o.primary) return size(o);
  return QSize(static_cast<int>(std::lround(logical.width() * ratio)),
               static_cast<int>(std::lround(logical.height() * ratio)));
}

void MarkTransientFor(QWidget& window, const QWidget& owner) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  const xcb_window_t owner_id = static_cast<xcb_window_t>(owner.winId());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
                      XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner_id);
  // xcb only queues the request; without the flush it could stay in the buffer for an unknown
  // time.
  xcb_flush(c);
}

QSize ScreenPixels(const QScreen& screen) {
  return ChooseScreenPixels(WindowSystemOutputs(), screen.name().toStdString(), screen.size(),
                            screen.devicePixelRatio());
}

}  // namespace k5
