// A rectangular area of a window that draws itself and takes input.
// Coordinates are doubles, y downward; Bounds() moves when the view scrolls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <Badge.h>
#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Point.h>
#include <Rect.h>
#include <Region.h>

class BBitmap;
class BMessage;
class BScrollBar;
class BWindow;
class Painter;
struct DrawContext;  // the cairo state of a draw pass; in DrawContext.h
struct WindowImpl;   // the window's implementation state; in WindowImpl.h

class BView : public BHandler {
public:
    BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
    ~BView() override;  // deletes its children

    // Hooks.
    virtual void AttachedToWindow();
    virtual void AllAttached();
    virtual void DetachedFromWindow();
    virtual void Draw(BRect updateRect);
    virtual void MouseDown(BPoint where);
    virtual void MouseUp(BPoint where);
    virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
    virtual void KeyDown(const char* bytes, int32 numBytes);
    virtual void KeyUp(const char* bytes, int32 numBytes);
    virtual void Pulse();
    virtual void FrameResized(float newWidth, float newHeight);
    virtual void FrameMoved(BPoint newPosition);
    virtual void WindowActivated(bool active);
    virtual void MakeFocus(bool focus = true);
    virtual void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
    void MessageReceived(BMessage* message) override;

    // Tree.
    void AddChild(BView* child, BView* before = nullptr);  // takes ownership
    bool RemoveChild(BView* child);                        // gives ownership back
    bool RemoveSelf();
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* Parent() const { return parent; }
    BWindow* Window() const { return viewWindow; }
    BView* FindView(const char* name) const;  // this view or a descendant

    // Geometry.
    BRect Frame() const;   // in the parent's coordinates
    BRect Bounds() const;  // in own coordinates; left-top is the scroll position
    void MoveTo(BPoint where);
    void MoveTo(double x, double y);
    void MoveBy(double dx, double dy);
    void ResizeTo(double width, double height);
    void ResizeBy(double dw, double dh);
    virtual void ResizeToPreferred();
    virtual void GetPreferredSize(float* width, float* height);
    void ScrollTo(BPoint where);
    void ScrollTo(double x, double y) { ScrollTo(BPoint(x, y)); }
    void ScrollBy(double dx, double dy);
    BPoint LeftTop() const;
    void ConvertToScreen(BPoint* point) const;
    BPoint ConvertToScreen(BPoint point) const;
    void ConvertFromScreen(BPoint* point) const;
    BPoint ConvertFromScreen(BPoint point) const;
    void ConvertToScreen(BRect* rect) const;
    BRect ConvertToScreen(BRect rect) const;
    void ConvertFromScreen(BRect* rect) const;
    BRect ConvertFromScreen(BRect rect) const;
    void ConvertToParent(BPoint* point) const;
    BPoint ConvertToParent(BPoint point) const;
    void ConvertFromParent(BPoint* point) const;
    BPoint ConvertFromParent(BPoint point) const;
    BRect ConvertToParent(BRect rect) const;
    BRect ConvertFromParent(BRect rect) const;

    uint32 ResizingMode() const { return viewResizingMode; }
    void SetResizingMode(uint32 mode) { viewResizingMode = mode; }
    uint32 Flags() const { return viewFlags; }
    void SetFlags(uint32 flags);
    bool IsFocus() const;
    bool IsHidden() const;
    void Hide();
    void Show();

    // Drawing state.
    void SetViewColor(rgb_color color);
    void SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetViewColor(rgb_color{r, g, b, a}); }
    rgb_color ViewColor() const { return viewColor; }
    void SetHighColor(rgb_color color);
    void SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetHighColor(rgb_color{r, g, b, a}); }
    rgb_color HighColor() const { return highColor; }
    void SetLowColor(rgb_color color);
    void SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a = 255) { SetLowColor(rgb_color{r, g, b, a}); }
    rgb_color LowColor() const { return lowColor; }
    void SetDrawingMode(drawing_mode mode);
    drawing_mode DrawingMode() const { return drawingMode; }
    void GetFont(BFont* font) const;
    void SetFontSize(float size);
    void GetFontHeight(font_height* height) const;
    void SetPenSize(float size);
    float PenSize() const { return penSize; }

    // Drawing. Inside Draw the output is clipped to the update area; outside
    // Draw (a caret, an inverted selection) it goes straight to the window's
    // backing store, clipped to the view's visible area.
    float StringWidth(const char* string) const;
    float StringWidth(const char* string, int32 length) const;
    void MovePenTo(BPoint point);
    void MovePenTo(double x, double y);
    void MovePenBy(double dx, double dy);
    BPoint PenLocation() const;
    void DrawString(const char* string, BPoint where);
    void DrawString(const char* string);
    void DrawString(const char* string, int32 length);
    void DrawString(const char* string, int32 length, BPoint where);
    void DrawChar(char c);
    void DrawChar(char c, BPoint where);
    void StrokeLine(BPoint start, BPoint end, const pattern& p = B_SOLID_HIGH);
    void StrokeLine(BPoint end, const pattern& p = B_SOLID_HIGH);
    void StrokeRect(BRect rect, const pattern& p = B_SOLID_HIGH);
    void FillRect(BRect rect, const pattern& p = B_SOLID_HIGH);
    void FillRegion(BRegion* region, const pattern& p = B_SOLID_HIGH);
    void InvertRect(BRect rect);
    void DrawBitmap(const BBitmap* bitmap, BPoint where);
    void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
    void FillEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);
    void StrokeEllipse(BRect rect, const pattern& p = B_SOLID_HIGH);

    // Limits further drawing to region (view coordinates) as well as to what
    // the view may touch anyway; null lifts the limit. An empty region lets
    // nothing through.
    void ConstrainClippingRegion(BRegion* region);

    void Invalidate();
    void Invalidate(BRect rect);
    void Invalidate(const BRegion* region);
    void Flush() const;
    void Sync() const;

    // The mouse position in this view's coordinates and the buttons held.
    // With checkQueue, pending mouse messages of the window are consumed to
    // bring the state up to date (used by tracking loops inside MouseDown).
    void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);

    BScrollBar* ScrollBar(orientation posture) const;

    // Used by the window: turns generic events into hooks, draws a pass.
    void DrawAfterChildren(BRect updateRect);

    // For the platform's window, drawing and input code. Window coordinates
    // = view coordinates + WindowOrigin(). The clip region is where the view
    // and its children may show, the visible region the part of it not
    // covered by children (both window coordinates).
    BPoint WindowOrigin() const;
    const BRegion& ClipRegion() const;
    const BRegion& VisibleRegion() const;
    bool IsVisibleInWindow() const;  // attached, and neither it nor an ancestor is hidden

    // Each for the one class that does it.
    void AttachTo(Badge<BWindow>, BWindow* window) { AttachTo(window); }      // the top view
    void SetFrame(Badge<WindowImpl>, BRect newFrame) { SetFrame(newFrame); }  // the top view follows the window
    void SetDrawContext(Badge<WindowImpl>, DrawContext* context) { drawContext = context; }  // a draw pass
    DrawContext* CurrentDrawContext(Badge<Painter>) const { return drawContext; }
    // ConstrainClippingRegion's limit, or null when none is in force.
    const BRegion* ConstrainedClip(Badge<Painter>) const { return clipConstrained ? &constrainedClip : nullptr; }
    void SetScrollBar(Badge<BScrollBar>, orientation posture, BScrollBar* bar) {
        scrollBars[posture == B_VERTICAL ? 1 : 0] = bar;
    }

private:
    BWindow* viewWindow = nullptr;  // not owned
    BView* parent = nullptr;        // not owned
    std::vector<BView*> children;   // owned
    BRect viewFrame;                // in parent coordinates
    BPoint scroll;                  // left-top of the bounds
    uint32 viewResizingMode;
    uint32 viewFlags;
    bool hidden = false;
    rgb_color viewColor{255, 255, 255, 255};
    rgb_color highColor{0, 0, 0, 255};
    rgb_color lowColor{255, 255, 255, 255};
    drawing_mode drawingMode = B_OP_COPY;
    float penSize = 1;
    BPoint pen;
    BFont viewFont;
    DrawContext* drawContext = nullptr;  // set during a draw pass; not owned
    bool clipConstrained = false;        // ConstrainClippingRegion's limit is in force
    BRegion constrainedClip;             // that limit, view coordinates
    bool mouseInside = false;
    BScrollBar* scrollBars[2] = {nullptr, nullptr};  // not owned; horizontal, vertical

    // Clipping cached by the window's layout generation, window coordinates:
    // clip is where the view and its children may show, visible the part of
    // it not covered by children.
    mutable uint64 clipGeneration = 0;
    mutable BRegion clipRegion;
    mutable BRegion visibleRegion;

    void AttachTo(BWindow* window);
    void DetachFrom();
    void ParentResized(double dw, double dh);
    void SetFrame(BRect newFrame);  // moves/resizes, invalidates, follows resizing modes
    void UpdateClipping() const;
};
