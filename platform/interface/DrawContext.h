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
    // A view rectangle as whole window pixels: left, top, width, height.
    bool PixelRect(const BRect& viewRect, double* x, double* y, double* w, double* h) const;
    // Records a window-coordinate area as drawn (outside Draw only).
    void Touch(const BRect& windowRect);

    cairo_t* cr = nullptr;

private:
    const BView* view;
    double originX = 0, originY = 0;
    bool direct = false;  // outside Draw: restore and report the change
    BRect touched;
};
