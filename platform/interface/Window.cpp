// BWindow: a looper with a view tree, a backing store and a native window.
// Input arrives from the display as posted messages and is routed to views
// (WindowInput.cpp); updates are drawn when the queue runs empty and after
// each message (WindowImpl.cpp).
#include <Window.h>

#include <algorithm>
#include <cmath>

#include <AppDefs.h>
#include <Backend.h>
#include <BackendGlobals.h>
#include <LooperRegistry.h>
#include <OS.h>
#include <View.h>

#include "AppInternal.h"
#include "FontEngine.h"
#include "WindowImpl.h"

// ---- BWindow ----

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32)
    : BLooper(title), impl(std::make_unique<WindowImpl>(this)) {
    impl->frame = frame;
    impl->title = title ? title : "";
    impl->type = type;
    impl->flags = flags;
    if (type == B_POPUP_WINDOW) impl->role = platform::WindowRole::Menu;
    // Bounds() reads impl->frame, so the frame must be set before this. The top view carries the
    // views added to the window and is deleted in the destructor.
    topView = new BView(Bounds(), nullptr, B_FOLLOW_ALL, 0);
    topView->AttachTo({}, this);
    // Fonts are set up once, before any window's thread draws text.
    static std::once_flag fontsReady;
    std::call_once(fontsReady, platform::init_fonts);
    // Registration comes last, when the attributes and the view tree are in place for whoever
    // finds the window through it.
    platform::add_window(impl.get());
    platform::register_window(this, this);
}

BWindow::~BWindow() {
    // Takes the window out of both registrations before anything is torn down, so it cannot be
    // found half destroyed. The views go while impl still exists, since members are destroyed
    // after this body.
    platform::unregister_window(this);
    platform::remove_window(impl.get());
    if (impl->native) {
        impl->native->Destroy();
        impl->native.reset();
    }
    delete topView;
    topView = nullptr;
    // Hands back the busy counts that this window still holds. One left over would keep the
    // application from counting as settled.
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
    // This comes before the switch, so a message taken by HoldInput goes no further now.
    if (impl->HoldInput(message)) return;
    // What input posts to this window (a shortcut's command, a menu item's)
    // runs before the input that came after it.
    switch (message->what) {
    case B_MOUSE_DOWN:
        PostsFirst([&] { impl->MouseDown(message); });
        break;
    case B_MOUSE_UP:
        PostsFirst([&] { impl->MouseUp(message); });
        break;
    case B_MOUSE_MOVED:
        PostsFirst([&] { impl->MouseMoved(message); });
        break;
    case B_MOUSE_WHEEL_CHANGED:
        PostsFirst([&] { impl->Wheel(message); });
        break;
    case B_KEY_DOWN:
        PostsFirst([&] { impl->KeyDown(message); });
        break;
    case B_KEY_UP:
        PostsFirst([&] { impl->KeyUp(message); });
        break;
    case B_WINDOW_ACTIVATED: {
        // A message without the field counts as a loss of activation.
        bool active = false;
        message->FindBool("active", &active);
        impl->Activated(active);
        break;
    }
    case B_PULSE:
        // Cleared before the views are pulsed, which lets NextWakeup plan the next one. While it
        // is set no further pulse is posted, so a slow window does not pile them up.
        impl->pulsePosted = false;
        impl->Pulse();
        break;
    case B_WINDOW_RESIZED: {
        // A dimension missing from the message keeps its current value.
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
            // The lock ends before FrameMoved is called, because an override may well ask for
            // Frame(), which takes the same mutex. Unlike MoveTo, this records the position
            // without passing it on to the native window.
            std::lock_guard lock(impl->attributesMutex);
            impl->frame.OffsetTo(where);
        }
        FrameMoved(where);
        break;
    }
    case TW_WINDOW_EXPOSED:
        impl->Invalidate(BRegion(Bounds()));
        break;
    case TW_BRING_FORWARD:
        Activate();
        break;
    case TW_MODAL_ANSWERED:
        break;  // came after the wait had ended
    default:
        BLooper::DispatchMessage(message, handler);
        break;
    }
}

void BWindow::Show() {
    // showLevel counts hides not yet undone, and above 0 means hidden. After two calls of Hide it
    // takes two of Show: the first goes from 2 to 1 and returns, the second reaches 0 and shows
    // the window.
    bool wasHidden = impl->showLevel > 0;
    --impl->showLevel;
    if (!wasHidden || impl->showLevel > 0) return;
    bool first = !impl->everShown;
    impl->everShown = true;
    if (!impl->native) impl->CreateNative();
    *impl->frontStamp = platform::next_front_stamp();
    {
        std::lock_guard lock(impl->attributesMutex);
        impl->hidden = false;
    }
    // Before the first Run the area is put into the dirty region directly, and the loop draws it
    // once it is running. Run comes last because it starts the thread, which then finds the native
    // window and the dirty area ready.
    if (first) impl->dirty.Include(Bounds());
    impl->native->Show();
    if (first)
        Run();
    else
        impl->Invalidate(BRegion(Bounds()));
}

void BWindow::Hide() {
    ++impl->showLevel;
    // Just the step from 0 to 1 hides the window; deeper calls are counted for Show to undo. A
    // window that has not been shown yet may have no native window to hide.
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
    // A request to the native window; `active` is not set here. Activate(false) does nothing, nor
    // does a call on a hidden window.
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
    // Same size as the frame, moved to the origin: a frame from 100 to 199 gives bounds from 0 to
    // 99.
    return BRect(0, 0, frame.Width(), frame.Height());
}

void BWindow::MoveTo(BPoint where) {
    {
        // The new position can be read from Frame() at once, without waiting for the display to
        // report the move. The lock is released before the native window is called.
        std::lock_guard lock(impl->attributesMutex);
        impl->frame.OffsetTo(std::floor(where.x), std::floor(where.y));
    }
    if (impl->native) impl->native->MoveTo(int32(std::floor(where.x)), int32(std::floor(where.y)));
}

void BWindow::MoveTo(double x, double y) { MoveTo(BPoint(x, y)); }

void BWindow::MoveBy(double dx, double dy) {
    BRect frame = Frame();
    MoveTo(frame.left + dx, frame.top + dy);
}

void BWindow::ResizeTo(double width, double height) { impl->ApplySize(width, height, false); }

void BWindow::ResizeBy(double dw, double dh) {
    BRect bounds = Bounds();
    ResizeTo(bounds.Width() + dw, bounds.Height() + dh);
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight) {
    impl->minWidth = std::max(0.0f, minWidth);
    // A maximum below the minimum is raised to it: limits of 300 and 200 both become 300. Negative
    // minimums become 0.
    impl->maxWidth = std::max(impl->minWidth, maxWidth);
    impl->minHeight = std::max(0.0f, minHeight);
    impl->maxHeight = std::max(impl->minHeight, maxHeight);
    BRect bounds = Bounds();
    // Sends the current size through ApplySize again, so that the new limits are met without
    // waiting for the next resize.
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
    // Rounds down to whole pixels: a width of 1920 and a frame width of 799 give 560.5, so the
    // window goes to 560. A window larger than the screen gets a negative position.
    MoveTo(std::floor((width - frame.Width()) / 2), std::floor((height - frame.Height()) / 2));
}

const char* BWindow::Title() const {
    std::lock_guard lock(impl->attributesMutex);
    // The pointer leads into the stored title, so it holds good until the next SetTitle; the lock
    // covers just the moment of reading it.
    return impl->title.c_str();
}

void BWindow::SetTitle(const char* title) {
    {
        std::lock_guard lock(impl->attributesMutex);
        impl->title = title ? title : "";
    }
    SetName(title);
    if (impl->native) impl->native->SetTitle(impl->NativeTitle(title ? title : ""));
}

window_type BWindow::Type() const { return impl->type; }
uint32 BWindow::Flags() const { return impl->flags; }

void BWindow::AddChild(BView* child, BView* before) { topView->AddChild(child, before); }
bool BWindow::RemoveChild(BView* child) { return topView->RemoveChild(child); }
int32 BWindow::CountChildren() const { return topView->CountChildren(); }
BView* BWindow::ChildAt(int32 index) const { return topView->ChildAt(index); }

BView* BWindow::FindView(const char* name) const {
    // The search starts at the top view's children, which keeps the internal top view out of the
    // result. The overload for points turns it into null for the same reason.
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
    // Keys are folded and irrelevant modifiers masked before storing, and RemoveShortcut and
    // HasShortcut do the same, so the three agree on what counts as equal. Adding a combination
    // again replaces its message and target, which leaves one entry for each combination. The
    // message is copied.
    uint32 folded = platform::fold_key(key), relevant = modifiers & platform::kShortcutModifiers;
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
    uint32 folded = platform::fold_key(key), relevant = modifiers & platform::kShortcutModifiers;
    auto& list = impl->shortcuts;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const platform::Shortcut& s) { return s.key == folded && s.modifiers == relevant; }),
               list.end());
}

bool BWindow::HasShortcut(uint32 key, uint32 modifiers) {
    uint32 folded = platform::fold_key(key), relevant = modifiers & platform::kShortcutModifiers;
    for (const platform::Shortcut& s : impl->shortcuts)
        if (s.key == folded && s.modifiers == relevant) return true;
    return false;
}

void BWindow::HoldInput(BHandler* holder) {
    if (holder == nullptr) return;
    // A holder is listed once however often it asks, so a single ReleaseInput undoes repeated
    // calls.
    if (std::find(impl->holders.begin(), impl->holders.end(), holder) == impl->holders.end())
        impl->holders.push_back(holder);
}

void BWindow::ReleaseInput(BHandler* holder) {
    auto& holders = impl->holders;
    auto it = std::find(holders.begin(), holders.end(), holder);
    // A handler that holds nothing is ignored and does not set off a release. For a real holder
    // the entry is erased first, so that ReleaseHeld sees the holders that remain.
    if (it == holders.end()) return;
    holders.erase(it);
    impl->ReleaseHeld();
}

bool BWindow::IsInputHeld() const { return !impl->holders.empty(); }

void BWindow::HoldMessage(BMessage* message, BHandler* target) {
    if (message == nullptr) return;
    if (target == nullptr) target = this;
    // With no holder the message runs at once, inside this call. Otherwise a copy is queued behind
    // earlier ones, since the caller keeps its own message. A null target stands for the window.
    if (impl->holders.empty()) {
        DispatchMessage(message, target);
        return;
    }
    impl->heldInput.emplace_back(std::make_unique<BMessage>(*message), target);
}

void BWindow::StartTimer(BHandler* target, uint32 what, bigtime_t delay) { impl->StartTimer(target, what, delay); }

void BWindow::StopTimer(BHandler* target, uint32 what) { impl->StopTimer(target, what); }

void BWindow::SetPulseRate(bigtime_t rate) {
    impl->pulseRate = rate;
    // Zero means that no deadline is set; NextWakeup then counts a full interval at the new rate.
    impl->nextPulse = 0;
    // The loop may be asleep until the old deadline: let it take the new one.
    if (looper_for_thread() != this) Wake();
}

bigtime_t BWindow::PulseRate() const { return impl->pulseRate; }

bigtime_t BWindow::NextWakeup() {
    // Timers on the manual clock are fired by whoever moves it.
    const bigtime_t timer = platform::automatic_pulses() ? impl->NextTimer() : B_INFINITE_TIMEOUT;
    // No pulse is planned while one is still queued, while the rate is zero or negative, or while
    // the window is hidden. Timers go on regardless.
    if (!platform::automatic_pulses() || impl->pulsePosted || impl->pulseRate <= 0 || impl->showLevel > 0) return timer;
    std::vector<BView*> views;
    platform::collect_views(topView, &views);
    bool wanted = std::any_of(views.begin(), views.end(), [](BView* v) { return v->Flags() & B_PULSE_NEEDED; });
    if (!wanted) {
        // Forgets the old deadline, so that a view asking for pulses later waits a full interval
        // and does not get one at once.
        impl->nextPulse = 0;
        return timer;
    }
    // Set just when there is no deadline yet. Computing it anew on each call would push it back
    // with every message, and a busy window would get no pulses.
    if (impl->nextPulse == 0) impl->nextPulse = system_time() + impl->pulseRate;
    return std::min(timer, impl->nextPulse);
}

void BWindow::WakeupReached() {
    if (platform::automatic_pulses()) impl->FireTimers(system_time());
    // The wakeup may have been for a timer, so the pulse's own deadline is checked again.
    if (impl->nextPulse == 0 || system_time() < impl->nextPulse) return;
    // Counts from now and not from the missed deadline, so a late wakeup is not followed by a
    // burst. At a rate of 500000, a pulse due at 1000000 but reached at 1300000 puts the next at
    // 1800000.
    impl->nextPulse = system_time() + impl->pulseRate;
    impl->pulsePosted = true;
    PostMessage(B_PULSE);
}

void BWindow::UpdateIfNeeded() {
    // Drawing belongs to the window's own thread; a call from another one does nothing.
    if (looper_for_thread() == this) impl->DrawPending();
}

bool BWindow::NeedsUpdate() const { return impl->dirty.CountRects() > 0; }
void BWindow::DisableUpdates() { ++impl->updatesDisabled; }

void BWindow::EnableUpdates() {
    // Calls nest with DisableUpdates, and a surplus one is ignored so the count stays at 0 or
    // above. Nothing is drawn from here.
    if (impl->updatesDisabled > 0) --impl->updatesDisabled;
}

void BWindow::ConvertToScreen(BPoint* point) const { *point = ConvertToScreen(*point); }
// The frame's corner is the window's origin on screen: with the frame at (100, 50), the point (5,
// 5) becomes (105, 55).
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

// Covers areas made dirty without a message, such as the whole bounds on the first Show.
void BWindow::QueueEmptied() { impl->DrawPending(); }
void BWindow::MessageHandled() { impl->DrawPending(); }
