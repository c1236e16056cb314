// The view tree, geometry, hooks and input state of BView. Drawing is in
// ViewDrawing.cpp.
#include <View.h>

#include <algorithm>
#include <cmath>

#include <Looper.h>
#include <Message.h>
#include <ScrollBar.h>
#include <Window.h>

#include "WindowImpl.h"

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name), viewFrame(frame), viewResizingMode(resizingMode), viewFlags(flags), viewFont(be_plain_font) {}

// By now the subclass part is gone, so if this view is still attached its own DetachedFromWindow
// override does not run. A subclass that needs that hook has to be removed from the tree before it
// is deleted.
BView::~BView() {
    if (parent) {
        // Deleting an attached view takes it out of the tree first.
        parent->RemoveChild(this);
    } else if (viewWindow) {
        DetachFrom();
    }
    // Clearing the parent first keeps the child's destructor from calling RemoveChild, which would
    // erase from the vector being walked.
    for (BView* child : children) {
        child->parent = nullptr;
        delete child;
    }
    children.clear();
    // Bars that scroll this view must not keep it.
    for (BScrollBar* bar : scrollBars)
        if (bar) bar->TargetDeleted({});
}

// Hooks: the platform calls them; views override what they need.
void BView::AttachedToWindow() {}
// AddChild calls this on the added view only, after AttachTo has gone through the whole subtree
// below it.
void BView::AllAttached() {}
void BView::DetachedFromWindow() {}
void BView::Draw(BRect) {}
void BView::DrawAfterChildren(BRect) {}
void BView::MouseDown(BPoint) {}
void BView::MouseUp(BPoint) {}
void BView::MouseMoved(BPoint, uint32, const BMessage*) {}
void BView::KeyDown(const char*, int32) {}
void BView::KeyUp(const char*, int32) {}
void BView::Pulse() {}
void BView::FrameResized(float, float) {}
void BView::FrameMoved(BPoint) {}
void BView::WindowActivated(bool) {}

void BView::MessageReceived(BMessage* message) {
    // What a view does not handle goes up the tree and then to the window.
    if (parent)
        parent->MessageReceived(message);
    else if (viewWindow)
        viewWindow->MessageReceived(message);
    else
        BHandler::MessageReceived(message);
}

// ---- Tree ----

void BView::AddChild(BView* child, BView* before) {
    // A refused child stays with the caller: ownership passes only when the view is really
    // inserted.
    if (child == nullptr || child->parent != nullptr || child == this) return;
    // A null before, or one that is not a child of this view, is not found, so the new child goes
    // to the end of the list.
    auto at = std::find(children.begin(), children.end(), before);
    children.insert(at, child);
    child->parent = this;
    if (viewWindow) {
        viewWindow->Impl()->LayoutChanged();
        child->AttachTo(viewWindow);
        child->AllAttached();
        if (!child->hidden) Invalidate(child->viewFrame);
    }
}

// Undoes AddChild in reverse: the area is invalidated and the hooks run while the child is still
// linked, so they can use both Parent() and Window(). After a true result the caller owns the
// child; a view that is not a direct child is left alone.
bool BView::RemoveChild(BView* child) {
    if (child == nullptr || child->parent != this) return false;
    if (viewWindow) {
        if (!child->hidden) Invalidate(child->viewFrame);
        child->DetachFrom();
        viewWindow->Impl()->LayoutChanged();
    }
    children.erase(std::find(children.begin(), children.end(), child));
    child->parent = nullptr;
    return true;
}

bool BView::RemoveSelf() {
    if (parent) return parent->RemoveChild(this);
    return false;
}

int32 BView::CountChildren() const { return int32(children.size()); }

BView* BView::ChildAt(int32 index) const {
    if (index < 0 || index >= int32(children.size())) return nullptr;
    return children[size_t(index)];
}

// Searches depth first, starting with this view and then taking the children in list order, so
// with duplicate names the first one met wins. A null name finds nothing.
BView* BView::FindView(const char* viewName) const {
    if (viewName == nullptr) return nullptr;
    if (std::string_view(Name()) == viewName) return const_cast<BView*>(this);
    for (BView* child : children)
        if (BView* found = child->FindView(viewName)) return found;
    return nullptr;
}

// The window is set and the handler added before the hook runs, so AttachedToWindow can already
// use Window(). Parents get their hook before their children do.
void BView::AttachTo(BWindow* newWindow) {
    viewWindow = newWindow;
    viewWindow->AddHandler(this);
    AttachedToWindow();
    // A hook may have changed the children; take them as they are now.
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->AttachTo(newWindow);
}

// Goes bottom up, the opposite of AttachTo: children are detached before their parent. Each hook
// still sees its window, because viewWindow is cleared last, after ForgetView and RemoveHandler
// have been reached through it.
void BView::DetachFrom() {
    for (BView* child : children)
        child->DetachFrom();
    if (viewWindow == nullptr) return;
    DetachedFromWindow();
    viewWindow->Impl()->ForgetView(this);
    viewWindow->RemoveHandler(this);
    viewWindow = nullptr;
}

// ---- Geometry ----

BRect BView::Frame() const { return viewFrame; }

// The size comes from the frame and the position from the scroll offset: a frame of (10, 20, 110,
// 70) scrolled to (0, 30) has the bounds (0, 30, 100, 80).
BRect BView::Bounds() const {
    return BRect(scroll.x, scroll.y, scroll.x + viewFrame.Width(), scroll.y + viewFrame.Height());
}

void BView::MoveTo(BPoint where) { SetFrame(viewFrame.OffsetToCopy(where.x, where.y)); }
void BView::MoveTo(double x, double y) { MoveTo(BPoint(x, y)); }
void BView::MoveBy(double dx, double dy) { SetFrame(viewFrame.OffsetByCopy(dx, dy)); }

void BView::ResizeTo(double width, double height) {
    SetFrame(BRect(viewFrame.left, viewFrame.top, viewFrame.left + width, viewFrame.top + height));
}

void BView::ResizeBy(double dw, double dh) { ResizeTo(viewFrame.Width() + dw, viewFrame.Height() + dh); }

// The default is the current size, so ResizeToPreferred changes nothing unless a subclass
// overrides this. Either pointer may be null.
void BView::GetPreferredSize(float* width, float* height) {
    if (width) *width = viewFrame.Width();
    if (height) *height = viewFrame.Height();
}

void BView::ResizeToPreferred() {
    float width = viewFrame.Width(), height = viewFrame.Height();
    GetPreferredSize(&width, &height);
    ResizeTo(width, height);
}

// Moves and resizes all end here, including those a parent passes on through ParentResized. An
// unchanged frame returns at once, with no redraw and no hooks.
void BView::SetFrame(BRect newFrame) {
    if (newFrame == viewFrame) return;
    BRect old = viewFrame;
    bool visible = viewWindow && IsVisibleInWindow();
    // The parent has to repaint the old area, which this view may no longer cover.
    if (visible && parent) parent->Invalidate(old);
    viewFrame = newFrame;
    // Comes after the new frame is stored and before the new area is invalidated, because that
    // invalidation is clipped by regions cached per layout generation.
    if (viewWindow) viewWindow->Impl()->LayoutChanged();
    if (visible) {
        if (parent)
            parent->Invalidate(viewFrame);
        else
            Invalidate();
    }
    double dw = viewFrame.Width() - old.Width();
    double dh = viewFrame.Height() - old.Height();
    bool resized = dw != 0 || dh != 0;
    bool moved = viewFrame.left != old.left || viewFrame.top != old.top;
    // Only a change of size reaches the children; their frames are relative to this view, so a
    // plain move carries them along.
    if (resized) {
        for (size_t i = 0; i < children.size(); ++i)
            children[i]->ParentResized(dw, dh);
    }
    // Runs after the children have followed, so a FrameResized override sees them in their
    // adjusted places and can correct them. Without B_FRAME_EVENTS, or while detached, neither
    // hook is called.
    if (viewWindow && (viewFlags & B_FRAME_EVENTS)) {
        if (moved) FrameMoved(viewFrame.LeftTop());
        if (resized) FrameResized(viewFrame.Width(), viewFrame.Height());
    }
}

// Works on differences, not proportions, and clamps nothing: with B_FOLLOW_LEFT_RIGHT a view from
// 0 to 20 whose parent shrinks by 30 gets its right edge at -10, and growing the parent by 30
// brings it back to 20.
void BView::ParentResized(double dw, double dh) {
    BRect next = viewFrame;
    // The low four bits hold the horizontal rule and the next four the vertical one. If the parent
    // goes from 100 to 130 wide, dw is 30: a right follower moves by 30, a left-right one widens
    // by 30 and a centred one moves by 15.
    switch (viewResizingMode & 0x0F) {
    case B_FOLLOW_RIGHT & 0x0F:
        next.OffsetBy(dw, 0);
        break;
    case B_FOLLOW_LEFT_RIGHT & 0x0F:
        next.right += dw;
        break;
    case B_FOLLOW_H_CENTER & 0x0F:
        next.OffsetBy(dw / 2, 0);
        break;
    default:
        break;  // B_FOLLOW_LEFT, B_FOLLOW_NONE
    }
    switch (viewResizingMode & 0xF0) {
    case B_FOLLOW_BOTTOM:
        next.OffsetBy(0, dh);
        break;
    case B_FOLLOW_TOP_BOTTOM:
        next.bottom += dh;
        break;
    case B_FOLLOW_V_CENTER:
        next.OffsetBy(0, dh / 2);
        break;
    default:
        break;  // B_FOLLOW_TOP, B_FOLLOW_NONE
    }
    SetFrame(next);
}

// No frame changes, but WindowOrigin subtracts the scroll offset, so the children shift in the
// window too. That is why the layout counts as changed and the whole view is redrawn.
void BView::ScrollTo(BPoint where) {
    if (where == scroll) return;
    scroll = where;
    if (viewWindow) {
        viewWindow->Impl()->LayoutChanged();
        Invalidate();
    }
}

void BView::ScrollBy(double dx, double dy) { ScrollTo(BPoint(scroll.x + dx, scroll.y + dy)); }

BPoint BView::LeftTop() const { return scroll; }

// Adds up frame positions minus scroll offsets to the top view. With the frame at (10, 20), scroll
// (0, 30) and a parent origin of (5, 5) the result is (15, -5), so the view's point (0, 30) lies
// at (15, 25) in the window.
BPoint BView::WindowOrigin() const {
    BPoint origin = viewFrame.LeftTop() - scroll;
    if (parent) origin += parent->WindowOrigin();
    return origin;
}

void BView::ConvertToParent(BPoint* point) const { *point = ConvertToParent(*point); }
BPoint BView::ConvertToParent(BPoint point) const { return point - scroll + viewFrame.LeftTop(); }
void BView::ConvertFromParent(BPoint* point) const { *point = ConvertFromParent(*point); }
BPoint BView::ConvertFromParent(BPoint point) const { return point - viewFrame.LeftTop() + scroll; }

BRect BView::ConvertToParent(BRect rect) const {
    return BRect(ConvertToParent(rect.LeftTop()), ConvertToParent(rect.RightBottom()));
}

BRect BView::ConvertFromParent(BRect rect) const {
    return BRect(ConvertFromParent(rect.LeftTop()), ConvertFromParent(rect.RightBottom()));
}

// In a detached tree the result is relative to the topmost ancestor's parent space, not the
// screen. ConvertFromScreen takes the same steps backwards.
BPoint BView::ConvertToScreen(BPoint point) const {
    BPoint p = point + WindowOrigin();
    return viewWindow ? viewWindow->ConvertToScreen(p) : p;
}

BPoint BView::ConvertFromScreen(BPoint point) const {
    BPoint p = viewWindow ? viewWindow->ConvertFromScreen(point) : point;
    return p - WindowOrigin();
}

void BView::ConvertToScreen(BPoint* point) const { *point = ConvertToScreen(*point); }
void BView::ConvertFromScreen(BPoint* point) const { *point = ConvertFromScreen(*point); }
void BView::ConvertToScreen(BRect* rect) const { *rect = ConvertToScreen(*rect); }
void BView::ConvertFromScreen(BRect* rect) const { *rect = ConvertFromScreen(*rect); }

BRect BView::ConvertToScreen(BRect rect) const {
    return BRect(ConvertToScreen(rect.LeftTop()), ConvertToScreen(rect.RightBottom()));
}

BRect BView::ConvertFromScreen(BRect rect) const {
    return BRect(ConvertFromScreen(rect.LeftTop()), ConvertFromScreen(rect.RightBottom()));
}

// Looks only at the views: a window that is itself hidden does not make this false, whereas
// IsHidden asks the window as well.
bool BView::IsVisibleInWindow() const {
    if (viewWindow == nullptr) return false;
    for (const BView* v = this; v; v = v->parent)
        if (v->hidden) return false;
    return true;
}

// Recomputes both regions only when the window's layout generation differs from the cached one.
// Generation 0, which a detached view gets, is never taken as a match.
void BView::UpdateClipping() const {
    uint64 generation = viewWindow ? viewWindow->Impl()->layoutGeneration : 0;
    if (generation != 0 && clipGeneration == generation) return;
    clipGeneration = generation;
    clipRegion.MakeEmpty();
    visibleRegion.MakeEmpty();
    // A hidden view keeps the empty regions, and they are cached like any other result.
    if (!IsVisibleInWindow()) return;
    BPoint parentOrigin = parent ? parent->WindowOrigin() : BPoint();
    // The frame is in parent coordinates, so it is offset by the parent's origin; this view's own
    // scroll offset must not enter here. Asking for the parent's clip region brings the ancestors
    // up to date first.
    clipRegion.Set(viewFrame.OffsetByCopy(parentOrigin.x, parentOrigin.y));
    if (parent)
        clipRegion.IntersectWith(parent->ClipRegion());
    else
        clipRegion.IntersectWith(BRegion(viewWindow->Bounds()));
    // Only direct children are cut out. Siblings that overlap this view are not, so both may count
    // the shared area as visible.
    visibleRegion = clipRegion;
    BPoint origin = WindowOrigin();
    for (const BView* child : children)
        if (!child->hidden) visibleRegion.Exclude(child->viewFrame.OffsetByCopy(origin.x, origin.y));
}

// The reference is to the cached member, which a later call may rewrite after a layout change;
// copy the region to keep it.
const BRegion& BView::ClipRegion() const {
    UpdateClipping();
    return clipRegion;
}

const BRegion& BView::VisibleRegion() const {
    UpdateClipping();
    return visibleRegion;
}

// ---- Flags, visibility, focus ----

void BView::SetFlags(uint32 newFlags) { viewFlags = newFlags; }

// Each window keeps its own focus view, so this can be true in an inactive window;
// BTextControl::Draw checks IsActive separately.
bool BView::IsFocus() const { return viewWindow && viewWindow->Impl()->focus == this; }

bool BView::IsHidden() const {
    for (const BView* v = this; v; v = v->parent)
        if (v->hidden) return true;
    return viewWindow ? viewWindow->IsHidden() : false;
}

void BView::Hide() {
    if (hidden) return;
    // Has to come before hidden is set, since IsVisibleInWindow would then be false and the area
    // would not be repainted. Show needs the opposite order.
    if (viewWindow && IsVisibleInWindow() && parent) parent->Invalidate(viewFrame);
    hidden = true;
    if (viewWindow) viewWindow->Impl()->LayoutChanged();
}

void BView::Show() {
    if (!hidden) return;
    hidden = false;
    if (viewWindow) {
        viewWindow->Impl()->LayoutChanged();
        if (IsVisibleInWindow() && parent) parent->Invalidate(viewFrame);
    }
}

// Does nothing while detached. Giving up the focus leaves the window with no focus view, and only
// the view that holds it can clear it here.
void BView::MakeFocus(bool focus) {
    if (viewWindow == nullptr) return;
    WindowImpl* impl = viewWindow->Impl();
    if (focus) {
        if (impl->focus == this) return;
        BView* previous = impl->focus;
        // Set before the previous view is told, so that its MakeFocus(false) no longer finds
        // itself as the focus and cannot clear the new one.
        impl->focus = this;
        // The previous focus sees that it is no longer focused and only redraws.
        if (previous) previous->MakeFocus(false);
    } else if (impl->focus == this) {
        impl->focus = nullptr;
    }
}

// ---- Drawing state ----

void BView::SetViewColor(rgb_color color) { viewColor = color; }
void BView::SetHighColor(rgb_color color) { highColor = color; }
void BView::SetLowColor(rgb_color color) { lowColor = color; }
void BView::SetDrawingMode(drawing_mode mode) { drawingMode = mode; }
// Zero and negative sizes become 1.
void BView::SetPenSize(float size) { penSize = size > 0 ? size : 1; }

// Copies just the attributes named in mask; with B_FONT_SIZE alone the family, style and spacing
// stay. It does not redraw, so the caller invalidates, as BTextControl::SetFont does.
void BView::SetFont(const BFont* newFont, uint32 mask) {
    if (newFont == nullptr) return;
    if ((mask & B_FONT_ALL) == B_FONT_ALL) {
        viewFont = *newFont;
        return;
    }
    if (mask & B_FONT_FAMILY_AND_STYLE) {
        font_family family;
        font_style style;
        newFont->GetFamilyAndStyle(&family, &style);
        viewFont.SetFamilyAndStyle(family, style);
    }
    if (mask & B_FONT_SIZE) viewFont.SetSize(newFont->Size());
    if (mask & B_FONT_SPACING) viewFont.SetSpacing(newFont->Spacing());
}

void BView::GetFont(BFont* out) const { *out = viewFont; }
void BView::SetFontSize(float size) { viewFont.SetSize(size); }
void BView::GetFontHeight(font_height* height) const { viewFont.GetHeight(height); }

float BView::StringWidth(const char* string) const { return viewFont.StringWidth(string); }
float BView::StringWidth(const char* string, int32 length) const { return viewFont.StringWidth(string, length); }

// ---- Updates ----

void BView::Invalidate() { Invalidate(Bounds()); }

// Takes view coordinates and turns them into window coordinates. The area is cut to the clip
// region, not the visible one, so it includes parts covered by children.
void BView::Invalidate(BRect rect) {
    if (viewWindow == nullptr || !rect.IsValid() || !IsVisibleInWindow()) return;
    BPoint origin = WindowOrigin();
    BRegion area(rect.OffsetByCopy(origin.x, origin.y));
    area.IntersectWith(ClipRegion());
    viewWindow->Impl()->Invalidate(area);
}

void BView::Invalidate(const BRegion* region) {
    if (region == nullptr) return;
    for (int32 i = 0; i < region->CountRects(); ++i)
        Invalidate(region->RectAt(i));
}

void BView::Flush() const {
    if (viewWindow) viewWindow->Impl()->Present();
}

void BView::Sync() const { Flush(); }

// Slot 1 is vertical and slot 0 horizontal, as in SetScrollBar; null means no bar is linked.
BScrollBar* BView::ScrollBar(orientation posture) const { return scrollBars[posture == B_VERTICAL ? 1 : 0]; }

// ---- Mouse ----

void BView::GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue) {
    if (viewWindow == nullptr) {
        if (location) *location = BPoint();
        if (buttons) *buttons = 0;
        return;
    }
    WindowImpl* impl = viewWindow->Impl();
    // Queued mouse messages are taken only on the window's own thread; other callers get the state
    // as last recorded. This must come before the position and buttons are read below.
    if (checkMessageQueue && looper_for_thread() == viewWindow) impl->TakeMouseMessage();
    // A tracking loop draws straight to the backing store; show it as it goes.
    impl->Present();
    if (location) *location = impl->mouse - WindowOrigin();
    if (buttons) *buttons = impl->buttons;
}
