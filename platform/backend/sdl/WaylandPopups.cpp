#include "WaylandPopups.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "WaylandQueue.h"
#include "xdg-shell-client-protocol.h"

namespace platform::sdl {

namespace {

// Round trips the first configuration may take; a compositor answers within one.
constexpr int kConfigureRounds = 4;

struct Popup {
    wl_surface* surface = nullptr;
    wl_surface* parent = nullptr;
    xdg_surface* role = nullptr;
    xdg_popup* popup = nullptr;
    bool configured = false;
    bool dismissed = false;  // popup_done came, not yet reported
};

}  // namespace

struct WaylandPopups::Impl {
    std::unique_ptr<WaylandQueue> queue;
    xdg_wm_base* shell = nullptr;
    // Keyed by surface; a pop-up's entry lives from Show to Hide.
    std::map<wl_surface*, std::unique_ptr<Popup>> popups;

    void Unmap(Popup& p);
    void Destroy();

    static const xdg_wm_base_listener shellListener;
    static const xdg_surface_listener surfaceListener;
    static const xdg_popup_listener popupListener;
};

const xdg_wm_base_listener WaylandPopups::Impl::shellListener = {
    [](void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); },
};

// Every configuration is acknowledged; a later one (the compositor moving
// the pop-up) takes effect with a commit of the frame already attached.
const xdg_surface_listener WaylandPopups::Impl::surfaceListener = {
    [](void* data, xdg_surface* role, uint32_t serial) {
        auto* p = static_cast<Popup*>(data);
        xdg_surface_ack_configure(role, serial);
        if (p->configured) wl_surface_commit(p->surface);
        p->configured = true;
    },
};

const xdg_popup_listener WaylandPopups::Impl::popupListener = {
    [](void*, xdg_popup*, int32_t, int32_t, int32_t, int32_t) {},
    [](void* data, xdg_popup*) { static_cast<Popup*>(data)->dismissed = true; },
    [](void*, xdg_popup*, uint32_t) {},
};

std::unique_ptr<WaylandPopups> WaylandPopups::Open(wl_display* display) {
    if (!display) return nullptr;
    auto impl = std::make_unique<Impl>();
    Impl& s = *impl;
    s.queue = std::make_unique<WaylandQueue>(
        display, [&s](wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
            if (std::strcmp(interface, xdg_wm_base_interface.name) != 0 || s.shell) return;
            s.shell = static_cast<xdg_wm_base*>(
                wl_registry_bind(registry, name, &xdg_wm_base_interface, std::min<uint32_t>(version, 3)));
            xdg_wm_base_add_listener(s.shell, &Impl::shellListener, &s);
        });
    s.queue->Roundtrip();
    if (!s.shell) {
        s.Destroy();
        return nullptr;
    }
    return std::unique_ptr<WaylandPopups>(new WaylandPopups(std::move(impl)));
}

WaylandPopups::WaylandPopups(std::unique_ptr<Impl> state) : impl(std::move(state)) {}

WaylandPopups::~WaylandPopups() { impl->Destroy(); }

void WaylandPopups::Impl::Destroy() {
    while (!popups.empty()) {
        // Deepest first: one no other pop-up names as its parent.
        auto leaf = std::find_if(popups.begin(), popups.end(), [&](const auto& entry) {
            return std::none_of(popups.begin(), popups.end(),
                                [&](const auto& other) { return other.second->parent == entry.first; });
        });
        if (leaf == popups.end()) leaf = popups.begin();
        Unmap(*leaf->second);
        popups.erase(leaf);
    }
    if (shell) xdg_wm_base_destroy(shell);
    queue.reset();
}

void WaylandPopups::Impl::Unmap(Popup& p) {
    if (p.popup) xdg_popup_destroy(p.popup);
    if (p.role) xdg_surface_destroy(p.role);
    p.popup = nullptr;
    p.role = nullptr;
    // The surface goes back to having no content, as before it was shown.
    wl_surface_attach(p.surface, nullptr, 0, 0);
    wl_surface_commit(p.surface);
}

bool WaylandPopups::Show(wl_surface* surface, const Placement& where, wl_seat* seat, uint32_t serial) {
    Impl& s = *impl;
    if (!surface || !where.parent) return false;
    Hide(surface);
    xdg_surface* parentRole = where.parentToplevel;
    if (auto it = s.popups.find(where.parent); it != s.popups.end()) parentRole = it->second->role;
    if (!parentRole) return false;

    auto entry = std::make_unique<Popup>();
    Popup& p = *entry;
    p.surface = surface;
    p.parent = where.parent;
    xdg_positioner* positioner = xdg_wm_base_create_positioner(s.shell);
    xdg_positioner_set_size(positioner, std::max(1, where.width), std::max(1, where.height));
    // A point of the parent's, inside it (the protocol asks the anchor to
    // lie within the parent), and the rest as an offset: a submenu starts
    // just past its parent's right edge.
    const int32 anchorX = std::clamp(where.x, 0, std::max(0, where.parentWidth - 1));
    const int32 anchorY = std::clamp(where.y, 0, std::max(0, where.parentHeight - 1));
    xdg_positioner_set_anchor_rect(positioner, anchorX, anchorY, 1, 1);
    xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
    xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
    xdg_positioner_set_offset(positioner, where.x - anchorX, where.y - anchorY);
    // Kept on the output by sliding: the menu stays beside what opened it.
    xdg_positioner_set_constraint_adjustment(
        positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X | XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
    p.role = xdg_wm_base_get_xdg_surface(s.shell, surface);
    xdg_surface_add_listener(p.role, &Impl::surfaceListener, &p);
    p.popup = xdg_surface_get_popup(p.role, parentRole, positioner);
    xdg_popup_add_listener(p.popup, &Impl::popupListener, &p);
    xdg_positioner_destroy(positioner);
    // Before the first commit, or the compositor refuses the grab.
    if (seat) xdg_popup_grab(p.popup, seat, serial);
    wl_surface_commit(surface);
    s.popups[surface] = std::move(entry);
    for (int round = 0; round < kConfigureRounds && !p.configured; round++) {
        if (s.queue->Roundtrip() < 0) break;
    }
    if (!p.configured) {
        Hide(surface);
        return false;
    }
    return true;
}

void WaylandPopups::Hide(wl_surface* surface) {
    Impl& s = *impl;
    // Those opened on it first (also when it is a toplevel going away).
    std::vector<wl_surface*> children;
    for (const auto& [child, p] : s.popups)
        if (p->parent == surface) children.push_back(child);
    for (wl_surface* child : children)
        Hide(child);
    auto it = s.popups.find(surface);
    const bool ours = it != s.popups.end();
    if (ours) {
        s.Unmap(*it->second);
        s.popups.erase(it);
    }
    if (ours || !children.empty()) wl_display_flush(s.queue->Display());
}

bool WaylandPopups::Mapped(wl_surface* surface) const {
    auto it = impl->popups.find(surface);
    return it != impl->popups.end() && it->second->configured;
}

bool WaylandPopups::Any() const { return !impl->popups.empty(); }

std::vector<wl_surface*> WaylandPopups::Dispatch() {
    impl->queue->DispatchPending();
    std::vector<wl_surface*> dismissed;
    for (auto& [surface, p] : impl->popups) {
        if (!p->dismissed) continue;
        p->dismissed = false;
        dismissed.push_back(surface);
    }
    return dismissed;
}

}  // namespace platform::sdl
