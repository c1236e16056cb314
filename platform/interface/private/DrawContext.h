// Drawing state shared by the window's update pass and the views' drawing
// calls. Coordinates handed to cairo are window pixels.
#pragma once

#include <Rect.h>
#include <Region.h>

typedef struct _cairo cairo_t;

class BView;

// Set on a view while its Draw runs: the window's context is already clipped
// to the update area of the view.
struct DrawContext {
    cairo_t* cr;
};

// One drawing call of a view: takes the backing store, clips to what the view
// may touch (the update area inside Draw, its visible area outside) and notes
// what changed so that it reaches the display.
class Painter {
public:
    explicit Painter(const BView* view);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // False when the view cannot draw now (no window, hidden, nothing visible).
    bool Ok() const { return cr != nullptr; }
    // Window coordinates of a point of the view.
    double X(double viewX) const { return viewX + originX; }
    double Y(double viewY) const { return viewY + originY; }
    // A view rectangle as whole window pixels: left, top, width, height;
    // false (and nothing written) for an invalid rectangle.
    [[nodiscard]] bool PixelRect(const BRect& viewRect, double* x, double* y, double* w, double* h) const;
    // The same, cut to the area this call may touch (with a margin, so that
    // the cut edges never show): false when nothing of it is left. Cairo holds
    // coordinates in fixed point of about 24 integer bits, so a rectangle of a
    // long document's pane, millions of pixels tall, must be cut before cairo
    // sees it.
    [[nodiscard]] bool ClippedRect(const BRect& viewRect, double* x, double* y, double* w, double* h) const;
    // Cuts a rectangle in window pixels (left, top, width, height) the same way.
    [[nodiscard]] bool ClipPixels(double* x, double* y, double* w, double* h) const;
    // Cuts the segment (x0, y0)-(x1, y1) in window pixels to that area;
    // false when it misses it.
    [[nodiscard]] bool ClipSegment(double* x0, double* y0, double* x1, double* y1) const;
    // Whether window pixels [top, bottom] in height reach that area.
    bool ReachesRows(double top, double bottom) const { return bottom >= limit.top && top <= limit.bottom; }
    bool ReachesColumns(double left, double right) const { return right >= limit.left && left <= limit.right; }
    const BRect& Limit() const { return limit; }
    // Records a window-coordinate area as drawn (outside Draw only).
    void Touch(const BRect& windowRect);

    cairo_t* cr = nullptr;

private:
    const BView* view;
    double originX = 0, originY = 0;
    bool direct = false;  // outside Draw: restore and report the change
    BRect limit;          // window pixels this call may reach, margin included
    BRect touched;
};
