// BWindow: a looper with a view tree, a backing store and a native window.
// Input arrives from the display as posted messages and is routed to views
// here; updates are drawn when the queue runs empty and after each message.
#include <Window.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <AppDefs.h>
#include <Backend.h>
#include <BackendGlobals.h>
#include <Button.h>
#include <LooperRegistry.h>
#include <MenuBar.h>
#include <Messenger.h>
#include <OS.h>
#include <View.h>

#include "AppInternal.h"
#include "DrawContext.h"
#include "FontEngine.h"
#include "WindowImpl.h"

namespace {

// Every live window, for the test driver and the front-to-back order.
std::mutex windowListMutex;
std::vector<WindowImpl*> windowList;
std::atomic<uint64> frontCounter{0};

uint64 next_front_stamp() { return ++frontCounter; }

// Turns the display's events into the window's input messages. It holds only
// a messenger, so an event for a window that has just quit is dropped safely.
class WindowEventSink final : public platform::BackendWindowListener {
public:
    WindowEventSink(BMessenger target, std::shared_ptr<std::atomic<uint64>> frontStamp)
        : target(std::move(target)), frontStamp(std::move(frontStamp)) {}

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
            case BackendEvent::MouseUp: addMouse(B_MOUSE_UP); break;
            case BackendEvent::MouseMoved: addMouse(B_MOUSE_MOVED); break;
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
            case BackendEvent::Activated:
                *frontStamp = next_front_stamp();
                [[fallthrough]];
            case BackendEvent::Deactivated:
                message.what = B_WINDOW_ACTIVATED;
                message.AddBool("active", e.kind == BackendEvent::Activated);
                break;
            case BackendEvent::CloseRequested: message.what = B_QUIT_REQUESTED; break;
            case BackendEvent::Moved:
                message.what = B_WINDOW_MOVED;
                message.AddPoint("where", BPoint(e.x, e.y));
                break;
            case BackendEvent::Resized:
                message.what = B_WINDOW_RESIZED;
                message.AddFloat("width", e.x);
                message.AddFloat("height", e.y);
                break;
            case BackendEvent::Exposed: message.what = TW_WINDOW_EXPOSED; break;
        }
        target.SendMessage(&message);
    }

private:
    BMessenger target;
    std::shared_ptr<std::atomic<uint64>> frontStamp;
};

// A display may deliver an event to a listener shortly after its window was
// destroyed (it does so on its own thread), so sinks are never freed: each is
// a messenger's worth of memory per window ever opened.
std::mutex retiredMutex;
std::vector<std::unique_ptr<WindowEventSink>>& retired_sinks() {
    static std::vector<std::unique_ptr<WindowEventSink>> sinks;
    return sinks;
}

uint32 first_code_point(const char* bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    if (p[0] < 0x80) return p[0];
    int n = p[0] >= 0xF0 ? 3 : p[0] >= 0xE0 ? 2 : 1;
    uint32 code = p[0] & (0x3F >> n);
    for (int i = 1; i <= n && p[i]; ++i) code = (code << 6) | (p[i] & 0x3F);
    return code;
}

uint32 fold_key(uint32 key) { return key < 0x80 ? uint32(std::tolower(int(key))) : key; }

// Modifiers that tell shortcuts apart beyond Command. Control comes with
// Command from the keyboard (Ctrl is the Command key here) and is ignored.
constexpr uint32 kShortcutModifiers = B_SHIFT_KEY | B_OPTION_KEY;

void collect_views(BView* view, std::vector<BView*>* out) {
    out->push_back(view);
    for (int32 i = 0; i < view->CountChildren(); ++i) collect_views(view->ChildAt(i), out);
}

}  // namespace

namespace platform {

void for_each_window(const std::function<void(BWindow*, WindowImpl*)>& f) {
    std::lock_guard lock(windowListMutex);
    std::vector<WindowImpl*> ordered = windowList;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](WindowImpl* a, WindowImpl* b) { return *a->frontStamp > *b->frontStamp; });
    for (WindowImpl* impl : ordered) f(impl->window, impl);
}

}  // namespace platform

// ---- WindowImpl ----

WindowImpl::~WindowImpl() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
}

void WindowImpl::AddChanged(const BRect& r) {
    if (!r.IsValid()) return;
    changed = changed.IsValid() ? (changed | r) : r;
}

void WindowImpl::Invalidate(const BRegion& region) {
    if (region.CountRects() == 0) return;
    dirty.Include(region);
    // From another thread (holding the lock) the window's thread is asleep:
    // wake it so that the update is drawn.
    if (looper_for_thread() != window) {
        if (!wakeBusy && window->IsRunning()) {
            wakeBusy = true;
            platform::LooperRegistry::AddBusy();
        }
        window->Wake();
    }
}

void WindowImpl::ResizeSurface(int32 width, int32 height) {
    std::lock_guard lock(surfaceMutex);
    width = std::max<int32>(1, width);
    height = std::max<int32>(1, height);
    if (surface && width == surfaceWidth && height == surfaceHeight) return;
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    surfaceWidth = width;
    surfaceHeight = height;
}

void WindowImpl::DrawPending() {
    if (wakeBusy) {
        // The window's thread has taken up the update: its own state shows it busy.
        wakeBusy = false;
        platform::LooperRegistry::RemoveBusy();
    }
    if (updatesDisabled > 0 || inUpdate || cr == nullptr) return;
    inUpdate = true;
    // A Draw that invalidates gets one more pass; beyond that it waits.
    for (int pass = 0; pass < 3 && dirty.CountRects() > 0; ++pass) {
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
            cairo_identity_matrix(cr);
            cairo_reset_clip(cr);
            for (int32 i = 0; i < here.CountRects(); ++i) {
                BRect r = here.RectAt(i);
                cairo_rectangle(cr, r.left, r.top, r.Width() + 1, r.Height() + 1);
            }
            cairo_clip(cr);
            rgb_color c = view->ViewColor();
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            if (view->Flags() & B_WILL_DRAW) {
                DrawContext context{cr};
                view->drawContext = &context;
                BPoint origin = view->WindowOrigin();
                view->Draw(here.Frame().OffsetByCopy(-origin.x, -origin.y));
                view->drawContext = nullptr;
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
    BRect r = changed & BRect(0, 0, surfaceWidth - 1, surfaceHeight - 1);
    changed = BRect();
    if (!native || !r.IsValid() || surface == nullptr) return;
    std::lock_guard lock(surfaceMutex);
    cairo_surface_flush(surface);
    platform::BackendFrame frame{cairo_image_surface_get_data(surface), surfaceWidth, surfaceHeight,
                                 cairo_image_surface_get_stride(surface)};
    native->Present(frame, int32(r.left), int32(r.top), int32(r.Width()) + 1, int32(r.Height()) + 1);
}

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
    ++viewsRemoved;
    LayoutChanged();
}

BView* WindowImpl::ViewAt(BPoint where) const {
    BView* view = window->topView;
    for (;;) {
        BView* inner = nullptr;
        BPoint origin = view->WindowOrigin();
        // Later children lie on top of earlier ones.
        for (int32 i = view->CountChildren() - 1; i >= 0; --i) {
            BView* child = view->ChildAt(i);
            if (child->hidden) continue;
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
    platform::BackendWindowSpec spec;
    {
        std::lock_guard lock(attributesMutex);
        spec.title = title;
        spec.x = int32(std::lround(frame.left));
        spec.y = int32(std::lround(frame.top));
        spec.width = int32(std::lround(frame.Width())) + 1;
        spec.height = int32(std::lround(frame.Height())) + 1;
    }
    spec.popup = type == B_POPUP_WINDOW;
    spec.resizable = !(flags & B_NOT_RESIZABLE);
    spec.hResizable = spec.resizable && !(flags & B_NOT_H_RESIZABLE);
    spec.vResizable = spec.resizable && !(flags & B_NOT_V_RESIZABLE);
    spec.minWidth = spec.hResizable ? std::max(1, int32(minWidth) + 1) : spec.width;
    spec.maxWidth = spec.hResizable ? std::min(32768, int32(maxWidth) + 1) : spec.width;
    spec.minHeight = spec.vResizable ? std::max(1, int32(minHeight) + 1) : spec.height;
    spec.maxHeight = spec.vResizable ? std::min(32768, int32(maxHeight) + 1) : spec.height;

    auto newSink = std::make_unique<WindowEventSink>(BMessenger(nullptr, window), frontStamp);
    sink = newSink.get();
    {
        std::lock_guard lock(retiredMutex);
        retired_sinks().push_back(std::move(newSink));
    }
    native = platform::current_backend()->CreateWindow(spec, sink);
    ResizeSurface(spec.width, spec.height);
}

void WindowImpl::UpdateNativeLimits() {
    if (!native) return;
    BRect bounds = window->Bounds();
    int32 width = int32(bounds.Width()) + 1, height = int32(bounds.Height()) + 1;
    bool h = !(flags & (B_NOT_RESIZABLE | B_NOT_H_RESIZABLE));
    bool v = !(flags & (B_NOT_RESIZABLE | B_NOT_V_RESIZABLE));
    // A window the user may not widen keeps its width: its limits pin it.
    native->SetSizeLimits(h ? std::max(1, int32(minWidth) + 1) : width, h ? std::min(32768, int32(maxWidth) + 1) : width,
                          v ? std::max(1, int32(minHeight) + 1) : height,
                          v ? std::min(32768, int32(maxHeight) + 1) : height);
}

void WindowImpl::ApplySize(float width, float height, bool fromDisplay) {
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
        window->topView->SetFrame(BRect(0, 0, w, h));
        dirty.MakeEmpty();
        Invalidate(BRegion(BRect(0, 0, w, h)));
    }
    // The display is told of our own resizes, and of any clamping of its own.
    if (native && (!fromDisplay || w != width || h != height)) {
        native->ResizeTo(int32(w) + 1, int32(h) + 1);
    }
    if (native && changedSize) UpdateNativeLimits();
    if (changedSize) window->FrameResized(w, h);
}

// ---- Input ----

void WindowImpl::MouseDown(BMessage* message) {
    BPoint where;
    int32 held = B_PRIMARY_MOUSE_BUTTON;
    message->FindPoint("where", &where);
    message->FindInt32("buttons", &held);
    mouse = where;
    buttons = uint32(held);
    BView* view = ViewAt(where);
    captureView = view;
    view->MouseDown(where - view->WindowOrigin());
}

void WindowImpl::MouseUp(BMessage* message) {
    BPoint where;
    int32 held = 0;
    message->FindPoint("where", &where);
    message->FindInt32("buttons", &held);
    mouse = where;
    buttons = uint32(held);
    BView* view = captureView ? captureView : ViewAt(where);
    if (buttons == 0) captureView = nullptr;
    view->MouseUp(where - view->WindowOrigin());
}

void WindowImpl::MouseMoved(BMessage* message) {
    BPoint where;
    int32 held = 0;
    message->FindPoint("where", &where);
    message->FindInt32("buttons", &held);
    mouse = where;
    buttons = uint32(held);
    bool exited = false;
    message->FindBool("tw:exited", &exited);
    BView* under = exited ? nullptr : ViewAt(where);
    BView* previous = mouseView;
    // Each hook may remove views; ForgetView clears the pointers read here.
    if (under != previous) {
        mouseView = under;
        if (previous) previous->MouseMoved(where - previous->WindowOrigin(), B_EXITED_VIEW, nullptr);
        if (under && mouseView == under) under->MouseMoved(where - under->WindowOrigin(), B_ENTERED_VIEW, nullptr);
    } else if (under) {
        under->MouseMoved(where - under->WindowOrigin(), B_INSIDE_VIEW, nullptr);
    }
    if (captureView && captureView != under && captureView != previous)
        captureView->MouseMoved(where - captureView->WindowOrigin(), B_OUTSIDE_VIEW, nullptr);
}

void WindowImpl::Wheel(BMessage* message) {
    BPoint where = mouse;
    message->FindPoint("where", &where);
    ViewAt(where)->MessageReceived(message);
}

void WindowImpl::KeyDown(BMessage* message) {
    const char* bytes = nullptr;
    int32 mods = 0;
    if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr || bytes[0] == 0) return;
    message->FindInt32("modifiers", &mods);
    int32 length = int32(std::strlen(bytes));
    if (mods & B_COMMAND_KEY) {
        // A Command key press is a shortcut and never reaches KeyDown.
        SendShortcut(fold_key(first_code_point(bytes)), uint32(mods));
        return;
    }
    if (bytes[0] == B_TAB && !(mods & (B_CONTROL_KEY | B_OPTION_KEY)) && Navigate(mods & B_SHIFT_KEY)) return;
    if (bytes[0] == B_ENTER && defaultButton) {
        BView* button = defaultButton;
        if (button->IsVisibleInWindow() && defaultButton->IsEnabled()) {
            button->KeyDown(bytes, length);
            return;
        }
    }
    if (focus) focus->KeyDown(bytes, length);
}

void WindowImpl::KeyUp(BMessage* message) {
    const char* bytes = nullptr;
    if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr) return;
    if (focus) focus->KeyUp(bytes, int32(std::strlen(bytes)));
}

void WindowImpl::SendShortcut(uint32 key, uint32 mods) {
    window->MenusBeginning();
    uint32 relevant = mods & kShortcutModifiers;
    for (const platform::Shortcut& s : shortcuts) {
        if (s.key == key && s.modifiers == relevant) {
            BMessage copy(s.message);
            window->PostMessage(&copy, s.target ? s.target : window);
            return;
        }
    }
    if (keyMenuBar && menu_handle_shortcut && menu_handle_shortcut(keyMenuBar, key, mods)) return;
    // The standard editing commands go to the focus view when nothing else
    // claims the key (text fields handle them).
    if (relevant == 0 && focus) {
        uint32 command = 0;
        switch (key) {
            case 'x': command = B_CUT; break;
            case 'c': command = B_COPY; break;
            case 'v': command = B_PASTE; break;
            case 'a': command = B_SELECT_ALL; break;
            default: break;
        }
        if (command) window->PostMessage(command, focus);
    }
}

bool WindowImpl::Navigate(bool backward) {
    std::vector<BView*> all, navigable;
    collect_views(window->topView, &all);
    for (BView* v : all)
        if ((v->Flags() & B_NAVIGABLE) && v->IsVisibleInWindow()) navigable.push_back(v);
    if (navigable.empty()) return false;
    auto at = std::find(navigable.begin(), navigable.end(), focus);
    int32 n = int32(navigable.size());
    int32 next;
    if (at == navigable.end())
        next = backward ? n - 1 : 0;
    else
        next = (int32(at - navigable.begin()) + (backward ? n - 1 : 1)) % n;
    navigable[size_t(next)]->MakeFocus(true);
    return true;
}

void WindowImpl::Activated(bool isActive) {
    {
        std::lock_guard lock(attributesMutex);
        if (active == isActive) return;
        active = isActive;
    }
    window->WindowActivated(isActive);
    ForEachView([&](BView* v) { v->WindowActivated(isActive); });
}

void WindowImpl::Pulse() {
    ForEachView([](BView* v) {
        if (v->Flags() & B_PULSE_NEEDED) v->Pulse();
    });
}

void WindowImpl::ForEachView(const std::function<void(BView*)>& f) {
    std::vector<BView*> views;
    collect_views(window->topView, &views);
    std::vector<BView*> visited;
    for (size_t i = 0; i < views.size(); ++i) {
        uint64 removed = viewsRemoved;
        f(views[i]);
        visited.push_back(views[i]);
        if (viewsRemoved != removed) {
            // The tree changed under the hook: go on with what is in it now.
            std::vector<BView*> now;
            collect_views(window->topView, &now);
            views.resize(i + 1);
            for (BView* v : now)
                if (std::find(visited.begin(), visited.end(), v) == visited.end()) views.push_back(v);
        }
    }
}

void WindowImpl::TakeMouseMessage() {
    auto isMouse = [](const BMessage& m) { return m.what == B_MOUSE_MOVED || m.what == B_MOUSE_UP; };
    std::unique_ptr<BMessage> message = window->TakeQueuedMessage(isMouse);
    if (!message) {
        // Nothing to take: the tracking loop only polls, so the application
        // may count as idle until the next mouse message arrives.
        platform::LooperRegistry::MarkTrackingIdle(isMouse);
        return;
    }
    BPoint where = mouse;
    int32 held = message->what == B_MOUSE_UP ? 0 : int32(buttons);
    message->FindPoint("where", &where);
    message->FindInt32("buttons", &held);
    mouse = where;
    buttons = uint32(held);
    if (buttons == 0) captureView = nullptr;
}

// ---- BWindow ----

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32)
    : BLooper(title), impl(std::make_unique<WindowImpl>(this)) {
    impl->frame = frame;
    impl->title = title ? title : "";
    impl->type = type;
    impl->flags = flags;
    if (type == B_POPUP_WINDOW) impl->role = platform::WindowRole::Menu;
    topView = new BView(Bounds(), nullptr, B_FOLLOW_ALL, 0);
    topView->AttachTo(this);
    // Fonts are set up once, before any window's thread draws text.
    static std::once_flag fontsReady;
    std::call_once(fontsReady, platform::init_fonts);
    {
        std::lock_guard lock(windowListMutex);
        windowList.push_back(impl.get());
    }
    platform::register_window(this);
}

BWindow::~BWindow() {
    platform::unregister_window(this);
    {
        std::lock_guard lock(windowListMutex);
        windowList.erase(std::remove(windowList.begin(), windowList.end(), impl.get()), windowList.end());
    }
    if (impl->native) {
        impl->native->Destroy();
        impl->native.reset();
    }
    delete topView;
    topView = nullptr;
    if (impl->wakeBusy) platform::LooperRegistry::RemoveBusy();
    if (impl->quitBusy) platform::LooperRegistry::RemoveBusy();
}

void BWindow::MessageReceived(BMessage* message) { BLooper::MessageReceived(message); }
bool BWindow::QuitRequested() { return true; }
void BWindow::WindowActivated(bool) {}
void BWindow::MenusBeginning() {}
void BWindow::MenusEnded() {}
void BWindow::FrameMoved(BPoint) {}
void BWindow::FrameResized(float, float) {}
void BWindow::Quit() {
    // From its own thread the window goes once the current message is done;
    // until it is deleted the application is not settled.
    if (looper_for_thread() == this && !impl->quitBusy) {
        impl->quitBusy = true;
        platform::LooperRegistry::AddBusy();
    }
    BLooper::Quit();
}

void BWindow::DispatchMessage(BMessage* message, BHandler* handler) {
    if (handler != this) {
        BLooper::DispatchMessage(message, handler);
        return;
    }
    switch (message->what) {
        case B_MOUSE_DOWN: impl->MouseDown(message); break;
        case B_MOUSE_UP: impl->MouseUp(message); break;
        case B_MOUSE_MOVED: impl->MouseMoved(message); break;
        case B_MOUSE_WHEEL_CHANGED: impl->Wheel(message); break;
        case B_KEY_DOWN: impl->KeyDown(message); break;
        case B_KEY_UP: impl->KeyUp(message); break;
        case B_WINDOW_ACTIVATED: {
            bool active = false;
            message->FindBool("active", &active);
            impl->Activated(active);
            break;
        }
        case B_PULSE:
            impl->pulsePosted = false;
            impl->Pulse();
            break;
        case B_WINDOW_RESIZED: {
            float width = Bounds().Width(), height = Bounds().Height();
            message->FindFloat("width", &width);
            message->FindFloat("height", &height);
            impl->ApplySize(width, height, true);
            break;
        }
        case B_WINDOW_MOVED: {
            BPoint where;
            if (message->FindPoint("where", &where) != B_OK) break;
            {
                std::lock_guard lock(impl->attributesMutex);
                impl->frame.OffsetTo(where);
            }
            FrameMoved(where);
            break;
        }
        case TW_WINDOW_EXPOSED: impl->Invalidate(BRegion(Bounds())); break;
        default: BLooper::DispatchMessage(message, handler); break;
    }
}

void BWindow::Show() {
    bool wasHidden = impl->showLevel > 0;
    --impl->showLevel;
    if (!wasHidden || impl->showLevel > 0) return;
    bool first = !impl->everShown;
    impl->everShown = true;
    if (!impl->native) impl->CreateNative();
    *impl->frontStamp = next_front_stamp();
    {
        std::lock_guard lock(impl->attributesMutex);
        impl->hidden = false;
    }
    if (first) impl->dirty.Include(Bounds());
    impl->native->Show();
    if (first)
        Run();
    else
        impl->Invalidate(BRegion(Bounds()));
}

void BWindow::Hide() {
    ++impl->showLevel;
    if (impl->showLevel != 1) return;
    {
        std::lock_guard lock(impl->attributesMutex);
        impl->hidden = true;
    }
    if (impl->native) impl->native->Hide();
}

bool BWindow::IsHidden() const {
    std::lock_guard lock(impl->attributesMutex);
    return impl->hidden;
}

void BWindow::Minimize(bool minimize) {
    if (minimize)
        Hide();
    else
        Show();
}

void BWindow::Activate(bool active) {
    if (active && impl->native && !IsHidden()) impl->native->Activate();
}

bool BWindow::IsActive() const {
    std::lock_guard lock(impl->attributesMutex);
    return impl->active;
}

bool BWindow::IsFront() const { return IsActive(); }

BRect BWindow::Frame() const {
    std::lock_guard lock(impl->attributesMutex);
    return impl->frame;
}

BRect BWindow::Bounds() const {
    BRect frame = Frame();
    return BRect(0, 0, frame.Width(), frame.Height());
}

void BWindow::MoveTo(BPoint where) {
    {
        std::lock_guard lock(impl->attributesMutex);
        impl->frame.OffsetTo(std::floor(where.x), std::floor(where.y));
    }
    if (impl->native) impl->native->MoveTo(int32(std::floor(where.x)), int32(std::floor(where.y)));
}

void BWindow::MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }

void BWindow::MoveBy(float dx, float dy) {
    BRect frame = Frame();
    MoveTo(frame.left + dx, frame.top + dy);
}

void BWindow::ResizeTo(float width, float height) { impl->ApplySize(width, height, false); }

void BWindow::ResizeBy(float dw, float dh) {
    BRect bounds = Bounds();
    ResizeTo(bounds.Width() + dw, bounds.Height() + dh);
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight) {
    impl->minWidth = std::max(0.0f, minWidth);
    impl->maxWidth = std::max(impl->minWidth, maxWidth);
    impl->minHeight = std::max(0.0f, minHeight);
    impl->maxHeight = std::max(impl->minHeight, maxHeight);
    BRect bounds = Bounds();
    impl->ApplySize(bounds.Width(), bounds.Height(), false);
    impl->UpdateNativeLimits();
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const {
    if (minWidth) *minWidth = impl->minWidth;
    if (maxWidth) *maxWidth = impl->maxWidth;
    if (minHeight) *minHeight = impl->minHeight;
    if (maxHeight) *maxHeight = impl->maxHeight;
}

void BWindow::CenterOnScreen() {
    int32 width = 0, height = 0;
    platform::current_backend()->ScreenSize(&width, &height);
    BRect frame = Frame();
    MoveTo(std::floor((width - frame.Width()) / 2), std::floor((height - frame.Height()) / 2));
}

const char* BWindow::Title() const {
    std::lock_guard lock(impl->attributesMutex);
    return impl->title.c_str();
}

void BWindow::SetTitle(const char* title) {
    {
        std::lock_guard lock(impl->attributesMutex);
        impl->title = title ? title : "";
    }
    SetName(title);
    if (impl->native) impl->native->SetTitle(title ? title : "");
}

window_type BWindow::Type() const { return impl->type; }
uint32 BWindow::Flags() const { return impl->flags; }

void BWindow::AddChild(BView* child, BView* before) { topView->AddChild(child, before); }
bool BWindow::RemoveChild(BView* child) { return topView->RemoveChild(child); }
int32 BWindow::CountChildren() const { return topView->CountChildren(); }
BView* BWindow::ChildAt(int32 index) const { return topView->ChildAt(index); }

BView* BWindow::FindView(const char* name) const {
    for (int32 i = 0; i < topView->CountChildren(); ++i)
        if (BView* found = topView->ChildAt(i)->FindView(name)) return found;
    return nullptr;
}

BView* BWindow::FindView(BPoint point) const {
    BView* view = impl->ViewAt(point);
    return view == topView ? nullptr : view;
}

BView* BWindow::CurrentFocus() const { return impl->focus; }
BMenuBar* BWindow::KeyMenuBar() const { return impl->keyMenuBar; }
void BWindow::SetKeyMenuBar(BMenuBar* bar) { impl->keyMenuBar = bar; }
void BWindow::SetDefaultButton(BButton* button) { impl->defaultButton = button; }
BButton* BWindow::DefaultButton() const { return impl->defaultButton; }

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message) {
    AddShortcut(key, modifiers, message, nullptr);
}

void BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target) {
    if (message == nullptr) return;
    uint32 folded = fold_key(key), relevant = modifiers & kShortcutModifiers;
    for (platform::Shortcut& s : impl->shortcuts) {
        if (s.key == folded && s.modifiers == relevant) {
            s.message = *message;
            s.target = target;
            return;
        }
    }
    impl->shortcuts.push_back(platform::Shortcut{folded, relevant, *message, target});
}

void BWindow::RemoveShortcut(uint32 key, uint32 modifiers) {
    uint32 folded = fold_key(key), relevant = modifiers & kShortcutModifiers;
    auto& list = impl->shortcuts;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const platform::Shortcut& s) { return s.key == folded && s.modifiers == relevant; }),
               list.end());
}

bool BWindow::HasShortcut(uint32 key, uint32 modifiers) {
    uint32 folded = fold_key(key), relevant = modifiers & kShortcutModifiers;
    for (const platform::Shortcut& s : impl->shortcuts)
        if (s.key == folded && s.modifiers == relevant) return true;
    return false;
}

void BWindow::SetPulseRate(bigtime_t rate) {
    impl->pulseRate = rate;
    impl->nextPulse = 0;
}

bigtime_t BWindow::PulseRate() const { return impl->pulseRate; }

bigtime_t BWindow::NextWakeup() {
    if (!platform::automatic_pulses() || impl->pulsePosted || impl->pulseRate <= 0 || impl->showLevel > 0)
        return B_INFINITE_TIMEOUT;
    std::vector<BView*> views;
    collect_views(topView, &views);
    bool wanted = std::any_of(views.begin(), views.end(), [](BView* v) { return v->Flags() & B_PULSE_NEEDED; });
    if (!wanted) {
        impl->nextPulse = 0;
        return B_INFINITE_TIMEOUT;
    }
    if (impl->nextPulse == 0) impl->nextPulse = system_time() + impl->pulseRate;
    return impl->nextPulse;
}

void BWindow::WakeupReached() {
    if (impl->nextPulse == 0 || system_time() < impl->nextPulse) return;
    impl->nextPulse = system_time() + impl->pulseRate;
    impl->pulsePosted = true;
    PostMessage(B_PULSE);
}

void BWindow::UpdateIfNeeded() {
    if (looper_for_thread() == this) impl->DrawPending();
}

bool BWindow::NeedsUpdate() const { return impl->dirty.CountRects() > 0; }
void BWindow::DisableUpdates() { ++impl->updatesDisabled; }

void BWindow::EnableUpdates() {
    if (impl->updatesDisabled > 0) --impl->updatesDisabled;
}

void BWindow::ConvertToScreen(BPoint* point) const { *point = ConvertToScreen(*point); }
BPoint BWindow::ConvertToScreen(BPoint point) const { return point + Frame().LeftTop(); }
void BWindow::ConvertFromScreen(BPoint* point) const { *point = ConvertFromScreen(*point); }
BPoint BWindow::ConvertFromScreen(BPoint point) const { return point - Frame().LeftTop(); }

BRect BWindow::ConvertToScreen(BRect rect) const {
    BPoint d = Frame().LeftTop();
    return rect.OffsetByCopy(d.x, d.y);
}

BRect BWindow::ConvertFromScreen(BRect rect) const {
    BPoint d = Frame().LeftTop();
    return rect.OffsetByCopy(-d.x, -d.y);
}

void BWindow::QueueEmptied() { impl->DrawPending(); }
void BWindow::MessageHandled() { impl->DrawPending(); }
