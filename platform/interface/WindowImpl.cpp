// The window's implementation: the display link, the backing store and the
// update pass, and the list of live windows.
#include "WindowImpl.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include <AppDefs.h>
#include <Backend.h>
#include <BackendGlobals.h>
#include <Button.h>
#include <LooperRegistry.h>
#include <MenuBar.h>
#include <Messenger.h>
#include <ScaleFactor.h>
#include <View.h>

#include "AppInternal.h"
#include "DrawContext.h"

namespace {

// Every live window, for the test driver and the front-to-back order.
std::mutex windowListMutex;
std::vector<WindowImpl*> windowList;
std::atomic<uint64> frontCounter{0};

// Turns the display's events into the window's input messages. It holds only
// a messenger, so an event for a window that has just quit is dropped safely.
class WindowEventSink final : public platform::BackendWindowListener {
public:
    WindowEventSink(BMessenger newTarget, std::shared_ptr<std::atomic<uint64>> newFrontStamp,
                    std::shared_ptr<std::atomic<bool>> newDisplayActive)
        : target(std::move(newTarget)),
          frontStamp(std::move(newFrontStamp)),
          displayActive(std::move(newDisplayActive)) {}

    // May run on the display's own thread, so it doesn't touch the window: it copies the event
    // into a message, sets the two shared atomics and sends. The window's thread does the rest.
    void HandleBackendEvent(const platform::BackendEvent& e) override {
        using platform::BackendEvent;
        BMessage message;
        auto addMouse = [&](uint32 what) {
            message.what = what;
            message.AddPoint("where", BPoint(e.x, e.y));
            message.AddInt32("buttons", int32(e.buttons));
            message.AddInt32("modifiers", int32(e.modifiers));
            message.AddInt64("when", e.when);
        };
        switch (e.kind) {
        case BackendEvent::MouseDown:
            addMouse(B_MOUSE_DOWN);
            message.AddInt32("clicks", e.clicks);
            break;
        case BackendEvent::MouseUp:
            addMouse(B_MOUSE_UP);
            break;
        case BackendEvent::MouseMoved:
            addMouse(B_MOUSE_MOVED);
            break;
        case BackendEvent::MouseExited:
            addMouse(B_MOUSE_MOVED);
            message.AddBool("tw:exited", true);
            break;
        case BackendEvent::Wheel:
            message.what = B_MOUSE_WHEEL_CHANGED;
            message.AddFloat("be:wheel_delta_x", e.wheelX);
            message.AddFloat("be:wheel_delta_y", e.wheelY);
            message.AddPoint("where", BPoint(e.x, e.y));
            message.AddInt32("modifiers", int32(e.modifiers));
            message.AddInt64("when", e.when);
            break;
        case BackendEvent::KeyDown:
        case BackendEvent::KeyUp:
            message.what = e.kind == BackendEvent::KeyDown ? B_KEY_DOWN : B_KEY_UP;
            message.AddString("bytes", e.bytes);
            message.AddInt32("key", e.key);
            message.AddInt32("modifiers", int32(e.modifiers));
            message.AddInt64("when", e.when);
            break;
        // Stamp and active flag are set here rather than when the message is handled, so
        // for_each_window sorts this window to the front even while its thread is busy.
        // Deactivated leaves the stamp alone, so losing focus does not change the order.
        case BackendEvent::Activated:
            *frontStamp = platform::next_front_stamp();
            [[fallthrough]];
        case BackendEvent::Deactivated:
            *displayActive = e.kind == BackendEvent::Activated;
            message.what = B_WINDOW_ACTIVATED;
            message.AddBool("active", e.kind == BackendEvent::Activated);
            break;
        case BackendEvent::CloseRequested:
            message.what = B_QUIT_REQUESTED;
            break;
        case BackendEvent::Moved:
            message.what = B_WINDOW_MOVED;
            message.AddPoint("where", BPoint(e.x, e.y));
            break;
        case BackendEvent::Resized:
            message.what = B_WINDOW_RESIZED;
            message.AddFloat("width", e.x);
            message.AddFloat("height", e.y);
            break;
        case BackendEvent::Exposed:
            message.what = TW_WINDOW_EXPOSED;
            break;
        }
        target.SendMessage(&message);
    }

private:
    BMessenger target;
    // Shared with the WindowImpl that made the sink, so a late event still writes to live memory
    // after that window is gone.
    std::shared_ptr<std::atomic<uint64>> frontStamp;
    std::shared_ptr<std::atomic<bool>> displayActive;
};

// A display may deliver an event to a listener shortly after its window was
// destroyed (it does so on its own thread), so sinks are never freed: each is
// a messenger's worth of memory per window ever opened.
std::mutex retiredMutex;
// Takes no lock itself: the caller holds retiredMutex while it uses the list.
std::vector<std::unique_ptr<WindowEventSink>>& retired_sinks() {
    static std::vector<std::unique_ptr<WindowEventSink>> sinks;
    return sinks;
}

}  // namespace

namespace platform {

uint64 next_front_stamp() { return ++frontCounter; }

void add_window(WindowImpl* impl) {
    std::lock_guard lock(windowListMutex);
    windowList.push_back(impl);
}

void remove_window(WindowImpl* impl) {
    std::lock_guard lock(windowListMutex);
    windowList.erase(std::remove(windowList.begin(), windowList.end(), impl), windowList.end());
}

// Appends a view before its children and earlier siblings before later ones. DrawPending relies on
// this order to paint the lower views first.
void collect_views(BView* view, std::vector<BView*>* out) {
    out->push_back(view);
    for (int32 i = 0; i < view->CountChildren(); ++i)
        collect_views(view->ChildAt(i), out);
}

// The list's mutex stays held while f runs, which keeps a window from leaving the list under it.
// In return f must not call add_window, remove_window or for_each_window, since one thread can't
// lock a std::mutex twice.
void for_each_window(const std::function<void(BWindow*, WindowImpl*)>& f) {
    std::lock_guard lock(windowListMutex);
    std::vector<WindowImpl*> ordered = windowList;
    // Front to back: stamps 5, 9 and 2 come out as 9, 5, 2, and equal stamps keep the order in
    // which the windows were added.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](WindowImpl* a, WindowImpl* b) { return *a->frontStamp > *b->frontStamp; });
    for (WindowImpl* impl : ordered)
        f(impl->window, impl);
}

}  // namespace platform

// ---- WindowImpl ----

WindowImpl::~WindowImpl() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
}

void WindowImpl::AddChanged(const BRect& r) {
    // An invalid rectangle stands for "nothing changed" and must not enter the union. Otherwise
    // the area grows as one bounding box: (0,0,9,9) and (90,90,99,99) give (0,0,99,99).
    if (!r.IsValid()) return;
    changed = changed.IsValid() ? (changed | r) : r;
}

void WindowImpl::Invalidate(const BRegion& region) {
    if (region.CountRects() == 0) return;
    dirty.Include(region);
    // From another thread (holding the lock) the window's thread is asleep:
    // wake it so that the update is drawn.
    if (looper_for_thread() != window) {
        // wakeBusy lets the busy count rise only once until the window draws: three calls in a row
        // from another thread add one, and DrawPending takes that one off.
        if (!wakeBusy && window->IsRunning()) {
            wakeBusy = true;
            platform::LooperRegistry::AddBusy();
        }
        window->WakeLooper({});
    }
}

void WindowImpl::ResizeSurface(int32 width, int32 height) {
    std::lock_guard lock(surfaceMutex);
    width = std::max<int32>(1, width);
    height = std::max<int32>(1, height);
    // The pixel width is compared too because the scale can change alone: 300 units need 300
    // pixels at scale 1 but 600 at scale 2.
    if (surface && width == surfaceWidth && height == surfaceHeight &&
        cairo_image_surface_get_width(surface) == width * scale)
        return;
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
    cr = cairo_create(surface);
    UseWindowUnits(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // The old picture is lost with the old surface, so the new one starts white and the views have
    // to be drawn again.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    surfaceWidth = width;
    surfaceHeight = height;
}

void WindowImpl::UseWindowUnits(cairo_t* context) const {
    // Whole factors only: a window pixel is then exactly scale x scale device
    // pixels, and inclusive edges, inversion and hairlines stay exact.
    cairo_identity_matrix(context);
    if (scale != 1) cairo_scale(context, scale, scale);
}

void WindowImpl::DrawPending() {
    // Settled before the early return below, so the busy count balances even when updates are
    // disabled or one is already running.
    if (wakeBusy) {
        // The window's thread has taken up the update: its own state shows it busy.
        wakeBusy = false;
        platform::LooperRegistry::RemoveBusy();
    }
    if (updatesDisabled > 0 || inUpdate || cr == nullptr) return;
    inUpdate = true;
    // A Draw that invalidates gets one more pass; beyond that it waits.
    for (int pass = 0; pass < 3 && dirty.CountRects() > 0; ++pass) {
        // Emptying dirty before drawing lets an Invalidate made inside Draw collect there for the
        // next pass. Three passes run at most; what is still dirty then stays for a later call.
        BRegion area = dirty;
        dirty.MakeEmpty();
        area.IntersectWith(BRegion(window->Bounds()));
        if (area.CountRects() == 0) continue;
        std::lock_guard lock(surfaceMutex);
        ForEachView([&](BView* view) {
            if (!view->IsVisibleInWindow()) return;
            BRegion here = view->VisibleRegion();
            here.IntersectWith(area);
            if (here.CountRects() == 0) return;
            cairo_save(cr);
            UseWindowUnits(cr);
            cairo_reset_clip(cr);
            for (int32 i = 0; i < here.CountRects(); ++i) {
                BRect r = here.RectAt(i);
                // Edges are inclusive: left 10 to right 19 has Width() 9 but covers 10 units.
                cairo_rectangle(cr, r.left, r.top, r.Width() + 1, r.Height() + 1);
            }
            cairo_clip(cr);
            rgb_color c = view->ViewColor();
            // SOURCE replaces the old pixels with the view's colour instead of blending; OVER is
            // put back for the view's own drawing.
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            if (view->Flags() & B_WILL_DRAW) {
                DrawContext context{cr};
                view->SetDrawContext({}, &context);
                BPoint origin = view->WindowOrigin();
                // Draw gets the region's bounding box in the view's own coordinates: a part
                // starting at (50,60) in a view with origin (40,40) is passed as starting at
                // (10,20). The clip set above is still the exact region.
                view->Draw(here.Frame().OffsetByCopy(-origin.x, -origin.y));
                // context lives on this stack frame, so the view must not keep its address after
                // Draw.
                view->SetDrawContext({}, nullptr);
            }
            cairo_restore(cr);
        });
        cairo_surface_flush(surface);
        AddChanged(area.Frame());
    }
    inUpdate = false;
    Present();
}

void WindowImpl::Present() {
    if (!changed.IsValid()) return;
    // Clipped to the surface, which may have shrunk since the area was recorded: on a surface 200
    // units wide, an area reaching to 299 ends at 199.
    BRect r = changed & BRect(0, 0, surfaceWidth - 1, surfaceHeight - 1);
    changed = BRect();
    if (!native || !r.IsValid() || surface == nullptr) return;
    std::lock_guard lock(surfaceMutex);
    cairo_surface_flush(surface);
    // The frame is in device pixels, the changed area in window units.
    platform::BackendFrame newFrame{cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                                    cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface)};
    native->Present(newFrame, int32(r.left), int32(r.top), int32(r.Width()) + 1, int32(r.Height()) + 1);
}

// Has to run before a view is deleted, or the window would keep pointers to it as focus, mouse
// view, shortcut target and so on.
void WindowImpl::ForgetView(BView* view) {
    if (mouseView == view) mouseView = nullptr;
    if (captureView == view) captureView = nullptr;
    if (focus == view) focus = nullptr;
    if (defaultButton && static_cast<BView*>(defaultButton) == view) defaultButton = nullptr;
    if (keyMenuBar && static_cast<BView*>(keyMenuBar) == view) keyMenuBar = nullptr;
    // A shortcut aimed at the view goes with it.
    shortcuts.erase(std::remove_if(shortcuts.begin(), shortcuts.end(),
                                   [view](const platform::Shortcut& s) { return s.target == view; }),
                    shortcuts.end());
    timers.erase(std::remove_if(timers.begin(), timers.end(), [view](const Timer& t) { return t.target == view; }),
                 timers.end());
    // A holder that leaves lets go; what was held for the view goes with it.
    std::erase_if(heldInput, [view](const auto& m) { return m.second == view; });
    // The view's own held messages are erased before this, so ReleaseHeld cannot hand them to it.
    if (std::erase(holders, view) > 0) ReleaseHeld();
    // ForEachView compares this counter around each call to learn that its list of views is stale.
    ++viewsRemoved;
    LayoutChanged();
}

void WindowImpl::StartTimer(BHandler* target, uint32 what, bigtime_t delay) {
    // Keeps at most one timer per target and what: starting one again before it is due moves its
    // deadline instead of adding a second message.
    StopTimer(target, what);
    timers.push_back(Timer{target, what, platform::timer_clock() + delay});
    // The loop may be asleep until a later deadline: let it take this one.
    if (looper_for_thread() != window) window->WakeLooper({});
}

void WindowImpl::StopTimer(BHandler* target, uint32 what) {
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.target == target && t.what == what; }),
                 timers.end());
}

bigtime_t WindowImpl::NextTimer() const {
    // With no timers the result stays infinite, so they set no deadline.
    bigtime_t next = B_INFINITE_TIMEOUT;
    for (const Timer& t : timers)
        next = std::min(next, t.due);
    return next;
}

void WindowImpl::FireTimers(bigtime_t now) {
    // Due timers leave the list before any message is posted, so each fires once. At now = 1000,
    // those due at 900 and 1000 go out in that order and one due at 1200 stays.
    std::vector<Timer> due;
    for (auto it = timers.begin(); it != timers.end();) {
        if (it->due <= now) {
            due.push_back(*it);
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return a.due < b.due; });
    for (const Timer& t : due)
        window->PostMessage(t.what, t.target);
}

// Goes down from the top view, at each level into the topmost visible child under the point, until
// no child matches. The result is never null: a point that hits no child gives the top view, even
// outside the window.
BView* WindowImpl::ViewAt(BPoint where) const {
    BView* view = window->TopView({});
    for (;;) {
        BView* inner = nullptr;
        BPoint origin = view->WindowOrigin();
        // Later children lie on top of earlier ones.
        for (int32 i = view->CountChildren() - 1; i >= 0; --i) {
            BView* child = view->ChildAt(i);
            if (!child->IsVisibleInWindow()) continue;
            // Frame is in the parent's coordinates, so the parent's window origin is added: a
            // child at (10,10)-(50,50) in a parent at (100,20) covers (110,30)-(150,70) in the
            // window.
            if (child->Frame().OffsetByCopy(origin.x, origin.y).Contains(where) &&
                child->ClipRegion().Contains(where)) {
                inner = child;
                break;
            }
        }
        if (inner == nullptr) return view;
        view = inner;
    }
}

void WindowImpl::CreateNative() {
    platform::BackendWindowOptions options;
    {
        std::lock_guard lock(attributesMutex);
        options.title = NativeTitle(title);
        options.x = int32(std::lround(frame.left));
        options.y = int32(std::lround(frame.top));
        options.width = int32(std::lround(frame.Width())) + 1;
        options.height = int32(std::lround(frame.Height())) + 1;
    }
    options.popup = type == B_POPUP_WINDOW;
    options.resizable = !(flags & B_NOT_RESIZABLE);
    options.hResizable = options.resizable && !(flags & B_NOT_H_RESIZABLE);
    options.vResizable = options.resizable && !(flags & B_NOT_V_RESIZABLE);
    // Limits are inclusive widths, so one is added: a minimum of 99 asks for 100 units. In a
    // direction the user may not resize, both limits equal the current size.
    options.minWidth = options.hResizable ? std::max(1, int32(minWidth) + 1) : options.width;
    options.maxWidth = options.hResizable ? std::min(32768, int32(maxWidth) + 1) : options.width;
    options.minHeight = options.vResizable ? std::max(1, int32(minHeight) + 1) : options.height;
    options.maxHeight = options.vResizable ? std::min(32768, int32(maxHeight) + 1) : options.height;
    options.closable = !(flags & B_NOT_CLOSABLE);
    options.minimizable = !(flags & B_NOT_MINIMIZABLE);
    options.zoomable = !(flags & B_NOT_ZOOMABLE) && options.resizable;
    options.dialog = role == platform::WindowRole::Alert || type == B_MODAL_WINDOW;
    if (modalOwner != nullptr && !modalOwner->IsHidden()) options.parent = modalOwner->Impl()->native.get();

    auto newSink = std::make_unique<WindowEventSink>(BMessenger(nullptr, window), frontStamp, displayActive);
    // The raw pointer is taken before ownership moves to the retired list, which keeps the sink
    // alive beyond this window.
    sink = newSink.get();
    {
        std::lock_guard lock(retiredMutex);
        retired_sinks().push_back(std::move(newSink));
    }
    platform::Backend* backend = platform::current_backend();
    {
        std::lock_guard lock(surfaceMutex);
        // Rounded to a whole factor of at least 1: both 1.25 and 0.4 become 1. It must be set
        // before ResizeSurface below, which multiplies by it.
        scale = std::clamp(int32(std::lround(backend->ScaleFactor())), 1, platform::kMaxScaleFactor);
    }
    native = backend->CreateWindow(options, sink);
    ResizeSurface(options.width, options.height);
}

std::string WindowImpl::NativeTitle(const std::string& newTitle) const {
    // A title bar reading "Unnamed Window" says nothing; the application's
    // name says whose window it is.
    if (!newTitle.empty() || type == B_POPUP_WINDOW) return newTitle;
    return platform::application_name();
}

// Reads the window's current bounds, so it has to run again after each size change for a pinned
// direction to follow.
void WindowImpl::UpdateNativeLimits() {
    if (!native) return;
    BRect bounds = window->Bounds();
    int32 width = int32(bounds.Width()) + 1, height = int32(bounds.Height()) + 1;
    bool h = !(flags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE));
    bool v = !(flags & (B_NOT_RESIZABLE | B_NOT_V_RESIZABLE));
    // A window the user may not widen keeps its width: its limits pin it.
    native->SetSizeLimits(
        h ? std::max(1, int32(minWidth) + 1) : width, h ? std::min(32768, int32(maxWidth) + 1) : width,
        v ? std::max(1, int32(minHeight) + 1) : height, v ? std::min(32768, int32(maxHeight) + 1) : height);
}

void WindowImpl::ApplySize(float width, float height, bool fromDisplay) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow: limits of 100 and 80 give 100. floor then makes the size whole.
    float w = std::floor(std::clamp(width, minWidth, std::max(minWidth, maxWidth)));
    float h = std::floor(std::clamp(height, minHeight, std::max(minHeight, maxHeight)));
    BRect bounds = window->Bounds();
    bool changedSize = w != bounds.Width() || h != bounds.Height();
    if (changedSize) {
        {
            std::lock_guard lock(attributesMutex);
            frame.right = frame.left + w;
            frame.bottom = frame.top + h;
        }
        if (surface) ResizeSurface(int32(w) + 1, int32(h) + 1);
        LayoutChanged();
        window->TopView({})->SetFrame({}, BRect(0, 0, w, h));
        // The whole window is redrawn anyway, so older dirty areas, perhaps beyond the new edges,
        // are dropped first.
        dirty.MakeEmpty();
        Invalidate(BRegion(BRect(0, 0, w, h)));
    }
    // The display is told of our own resizes, and of any clamping of its own.
    // Limits first: a window the user may not widen has them pinned to its
    // width, and the new width must be allowed before it is asked for.
    if (native && changedSize) UpdateNativeLimits();
    // A size the display reported is answered only if it was altered here: for a reported 80 with
    // a minimum of 100, w is 100 and the display is asked for 101 units.
    if (native && (!fromDisplay || w != width || h != height)) {
        native->ResizeTo(int32(w) + 1, int32(h) + 1);
    }
    // Comes last so that the hook finds the new frame, surface and top view in place.
    if (changedSize) window->FrameResized(w, h);
}

void WindowImpl::ForEachView(const std::function<void(BView*)>& f) {
    // Works on a copy of the tree, since f may remove views. A view that f adds is reached only if
    // a removal causes the list to be rebuilt.
    std::vector<BView*> views;
    platform::collect_views(window->TopView({}), &views);
    std::vector<BView*> visited;
    for (size_t i = 0; i < views.size(); ++i) {
        uint64 removed = viewsRemoved;
        f(views[i]);
        visited.push_back(views[i]);
        if (viewsRemoved != removed) {
            // The tree changed under the hook: go on with what is in it now.
            std::vector<BView*> now;
            platform::collect_views(window->TopView({}), &now);
            // Keeps the entries already handled and replaces the rest with unvisited views still
            // in the tree, so f is not called with a removed one. If B removes C from A, B, C, D,
            // the list becomes A, B, D.
            views.resize(i + 1);
            for (BView* v : now)
                if (std::find(visited.begin(), visited.end(), v) == visited.end()) views.push_back(v);
        }
    }
}
