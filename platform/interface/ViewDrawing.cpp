// BView's drawing calls on the window's cairo backing store. Be rectangles
// have inclusive pixel edges: FillRect(0, 0, 9, 9) covers 10 x 10 pixels, and
// a line from (x, 0) to (x, 9) covers pixel column x. Geometry is drawn without
// antialiasing so that inverting twice restores every pixel.
#include <View.h>

#include <cairo.h>

#include <cmath>
#include <cstring>

#include <Bitmap.h>
#include <Window.h>

#include "DrawContext.h"
#include "FontEngine.h"
#include "WindowImpl.h"

// ---- Painter ----

Painter::Painter(const BView* v) : view(v) {
    // A detached or invisible view, or a window without a cairo context, leaves here before the
    // lock is taken. The destructor tells this case by a null cr and then has nothing to undo.
    BWindow* window = view->Window();
    if (window == nullptr || !view->IsVisibleInWindow()) return;
    WindowImpl* impl = window->Impl();
    if (impl->cr == nullptr) return;
    BPoint origin = view->WindowOrigin();
    originX = origin.x;
    originY = origin.y;
    // The lock is held until the destructor runs, so a whole drawing call is one step on the
    // shared context. The cairo_save below pairs with the cairo_restore there, which undoes the
    // clip, operator, source and line width that the call sets.
    impl->surfaceMutex.lock();
    cr = impl->cr;
    cairo_save(cr);
    // Within Draw the clip is the update area, a part of the visible area, so
    // the visible area bounds what any call can change either way.
    const int kMargin = 64;
    // Negative insets grow the frame: 0 to 99 becomes -64 to 163. Shapes cut at this limit get
    // their false edges in the margin, outside the visible pixels.
    limit = view->VisibleRegion().Frame().InsetByCopy(-kMargin, -kMargin);
    if (view->CurrentDrawContext({}) == nullptr) {
        // Outside Draw: straight to the backing store, within the visible area.
        direct = true;
        const BRegion& visible = view->VisibleRegion();
        if (visible.CountRects() == 0) {
            // With nothing visible the constructor undoes its own work. Clearing cr keeps the
            // destructor from restoring and unlocking a second time.
            cairo_restore(cr);
            cr = nullptr;
            impl->surfaceMutex.unlock();
            return;
        }
        // Drops the clip left on the shared context, so that the visible rectangles below form the
        // whole clip instead of being cut by it. The destructor's cairo_restore brings the old
        // clip back.
        cairo_reset_clip(cr);
        impl->UseWindowUnits(cr);
        for (int32 i = 0; i < visible.CountRects(); ++i) {
            BRect r = visible.RectAt(i);
            // The + 1 turns inclusive edges into a size: left 10 and right 19 give Width() 9, but
            // cover 10 pixels.
            cairo_rectangle(cr, r.left, r.top, r.Width() + 1, r.Height() + 1);
        }
        cairo_clip(cr);
    }
    if (const BRegion* constraint = view->ConstrainedClip({})) {
        // Cut to the visible area like everything else cairo sees: its
        // fixed-point coordinates do not reach a long document's far lines.
        cairo_new_path(cr);
        // The rectangles are collected in one path, so the clip becomes their union. cairo_clip
        // then intersects that with the clip already in force, so a constraint can narrow the
        // drawing area but not widen it.
        for (int32 i = 0; i < constraint->CountRects(); ++i) {
            double x, y, w, h;
            if (ClippedRect(constraint->RectAt(i), &x, &y, &w, &h)) cairo_rectangle(cr, x, y, w, h);
        }
        cairo_clip(cr);  // an empty path clips everything away
    }
    // The path is not part of the state that cairo_save keeps. A leftover from earlier drawing
    // would be filled together with this call's shape.
    cairo_new_path(cr);
}

// Restores the context before unlocking, so the next painter finds it as this one did. For direct
// drawing the touched area is reported while the lock is still held, cut to the visible frame
// because shapes may reach into the margin. Inside Draw nothing is reported from here.
Painter::~Painter() {
    if (cr == nullptr) return;
    cairo_restore(cr);
    WindowImpl* impl = view->Window()->Impl();
    if (direct && touched.IsValid()) {
        BRect frame = view->VisibleRegion().Frame();
        impl->AddChanged(touched & frame);
    }
    impl->surfaceMutex.unlock();
}

// Converts to window coordinates and rounds outwards to whole pixels, giving a position and an
// exclusive size. With the origin at 0, edges 2.3 and 5.2 give x = 2 and w = 6 + 1 - 2 = 5, pixels
// 2 to 6. An invalid rectangle returns false and leaves the outputs unset.
bool Painter::PixelRect(const BRect& r, double* x, double* y, double* w, double* h) const {
    if (!r.IsValid()) return false;
    double left = std::floor(X(r.left)), top = std::floor(Y(r.top));
    double right = std::ceil(X(r.right)) + 1, bottom = std::ceil(Y(r.bottom)) + 1;
    *x = left;
    *y = top;
    *w = right - left;
    *h = bottom - top;
    return true;
}

// On false the outputs may be unset or still unclipped, so callers must not use them.
bool Painter::ClippedRect(const BRect& r, double* x, double* y, double* w, double* h) const {
    return PixelRect(r, x, y, w, h) && ClipPixels(x, y, w, h);
}

// Works with exclusive right and bottom ends, hence the + 1 on the inclusive limit. With a limit
// of -64 to 163, x = -1000 and w = 2000 become x = -64 and w = 228. When nothing is left it
// returns false without changing the arguments.
bool Painter::ClipPixels(double* x, double* y, double* w, double* h) const {
    if (!limit.IsValid()) return false;
    double left = std::max(*x, double(limit.left)), top = std::max(*y, double(limit.top));
    double right = std::min(*x + *w, double(limit.right) + 1), bottom = std::min(*y + *h, double(limit.bottom) + 1);
    if (right <= left || bottom <= top) return false;
    *x = left;
    *y = top;
    *w = right - left;
    *h = bottom - top;
    return true;
}

// Keeps the part of the segment between t0, where it enters the limit, and t1, where it leaves,
// without changing its slope. With a horizontal limit of 0 to 99, a level line from x = -100 to
// 100 gets t0 = 0.5 and t1 = 0.995, and so runs from 0 to 99.
bool Painter::ClipSegment(double* x0, double* y0, double* x1, double* y1) const {
    if (!limit.IsValid()) return false;
    // Parametric clipping against each edge in turn.
    double dx = *x1 - *x0, dy = *y1 - *y0, t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {*x0 - limit.left, limit.right - *x0, *y0 - limit.top, limit.bottom - *y0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge, and dividing would be by zero. A negative q puts
        // it wholly outside; otherwise the edge sets no bound. A segment of zero length takes this
        // path for all four edges.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // Both new ends are computed from the old start, which the first assignments overwrite.
    double sx = *x0, sy = *y0;
    *x0 = sx + t0 * dx;
    *y0 = sy + t0 * dy;
    *x1 = sx + t1 * dx;
    *y1 = sy + t1 * dy;
    return true;
}

// Grows a single bounding rectangle in window coordinates, so two distant pieces also report the
// space between them. Inside Draw it does nothing, since the destructor reports direct drawing
// only.
void Painter::Touch(const BRect& windowRect) {
    if (direct) touched = touched.IsValid() ? (touched | windowRect) : windowRect;
}

void BView::ConstrainClippingRegion(BRegion* region) {
    // The flag keeps a null region, which lifts the constraint, apart from an empty one, which is
    // a constraint with no area. The region is copied, so the caller may change or delete its own
    // afterwards.
    clipConstrained = region != nullptr;
    if (region != nullptr)
        constrainedClip = *region;
    else
        constrainedClip.MakeEmpty();
}

// ---- Drawing modes and patterns ----

namespace {

// The colour's own alpha byte is not read here; opacity comes from the separate argument, which
// set_source picks by drawing mode.
void set_color(cairo_t* cr, rgb_color c, double alpha = 1) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, alpha);
}

bool is_solid(const pattern& p, uint8 value) {
    for (uint8 row : p.data)
        if (row != value) return false;
    return true;
}

// An 8 x 8 tile of the pattern: set bits in `on`, clear bits in `off` (either
// may be fully transparent), repeated from the window's origin.
cairo_pattern_t* make_tile(const pattern& p, rgb_color on, double onAlpha, rgb_color off, double offAlpha) {
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    // cairo wants a flush before its pixels are accessed directly and a mark_dirty afterwards, or
    // it may go on using stale contents.
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    int stride = cairo_image_surface_get_stride(tile);
    // ARGB32 pixels hold colour already multiplied by alpha. White at alpha 0.5 gets a =
    // lround(127.5) = 128 and channels of 255 * 128 / 255 = 128, so the pixel is 0x80808080. Alpha
    // 0 gives a pixel of 0.
    auto premultiplied = [](rgb_color c, double alpha) {
        uint32 a = uint32(std::lround(alpha * 255));
        auto ch = [a](uint8 v) { return uint32(v) * a / 255; };
        return (a << 24) | (ch(c.red) << 16) | (ch(c.green) << 8) | ch(c.blue);
    };
    uint32 onPixel = premultiplied(on, onAlpha), offPixel = premultiplied(off, offAlpha);
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<uint32*>(data + y * stride);
        // The highest bit is the leftmost pixel: a row of 0xaa sets columns 0, 2, 4 and 6.
        for (int x = 0; x < 8; ++x)
            row[x] = (p.data[y] & (0x80 >> x)) ? onPixel : offPixel;
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* source = cairo_pattern_create_for_surface(tile);
    // Repeating extends the tile over the whole shape, and nearest filtering keeps its pixels from
    // being blended with their neighbours.
    cairo_pattern_set_extend(source, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
    // The pattern holds its own reference to the surface, so this drops just the local one. The
    // caller owns the returned pattern and must destroy it.
    cairo_surface_destroy(tile);
    return source;
}

// Sets operator and source for drawing `p` in the view's mode. False when the
// combination draws nothing (the low half of a pattern in B_OP_OVER).
bool set_source(cairo_t* cr, drawing_mode mode, const pattern& p, rgb_color high, rgb_color low) {
    const rgb_color white{255, 255, 255, 255};
    // The two solid cases can use a plain colour; a mixed pattern needs a tile. A pattern cannot
    // be both.
    bool solidHigh = is_solid(p, 0xff), solidLow = is_solid(p, 0x00);
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    // Colours' alpha is ignored except in B_OP_ALPHA: the modes used by the
    // editor treat every colour as opaque.
    rgb_color on = high, off = low;
    double onAlpha = 1, offAlpha = 1;
    switch (mode) {
    case B_OP_COPY:
    case B_OP_SELECT:
    case B_OP_SUBTRACT:
        break;
    case B_OP_OVER:
        offAlpha = 0;
        break;
    // Set bits are painted in the low colour, which is how this mode erases, and clear bits leave
    // the destination alone.
    case B_OP_ERASE:
        on = low;
        offAlpha = 0;
        break;
    // Difference with white gives 255 - v for each channel: 200 becomes 55, and a second pass
    // brings back 200. The view's colours play no part.
    case B_OP_INVERT:
        op = CAIRO_OPERATOR_DIFFERENCE;
        on = white;
        offAlpha = 0;
        break;
    case B_OP_MIN:
        op = CAIRO_OPERATOR_DARKEN;
        break;
    case B_OP_MAX:
        op = CAIRO_OPERATOR_LIGHTEN;
        break;
    case B_OP_ADD:
        op = CAIRO_OPERATOR_ADD;
        break;
    // Half opacity averages the colour with what is there: 200 drawn over 100 gives about 150.
    case B_OP_BLEND:
        onAlpha = offAlpha = 0.5;
        break;
    case B_OP_ALPHA:
        onAlpha = high.alpha / 255.0;
        offAlpha = low.alpha / 255.0;
        break;
    }
    // Tested before the context is touched. In modes with transparent clear bits a solid low
    // pattern has no pixel to paint, and the shape methods return on false.
    if (solidLow && offAlpha == 0) return false;
    cairo_set_operator(cr, op);
    if (solidHigh) {
        set_color(cr, on, onAlpha);
    } else if (solidLow) {
        set_color(cr, off, offAlpha);
    } else {
        cairo_pattern_t* tile = make_tile(p, on, onAlpha, off, offAlpha);
        cairo_set_source(cr, tile);
        // cairo_set_source took a reference, so the tile lives on until the source is replaced or
        // the context restored.
        cairo_pattern_destroy(tile);
    }
    return true;
}

}  // namespace

// ---- Pen and text ----

void BView::MovePenTo(BPoint point) { pen = point; }
void BView::MovePenTo(double x, double y) { pen = BPoint(x, y); }
void BView::MovePenBy(double dx, double dy) { pen += BPoint(dx, dy); }
BPoint BView::PenLocation() const { return pen; }

void BView::DrawString(const char* string, BPoint where) {
    pen = where;
    DrawString(string, -1);
}

void BView::DrawString(const char* string) { DrawString(string, -1); }

void BView::DrawString(const char* string, int32 length, BPoint where) {
    pen = where;
    DrawString(string, length);
}

// Apart from a null string, each path advances the pen by the text's width, even when nothing can
// be drawn. A chain of calls therefore ends at the same position whether or not the view is
// visible.
void BView::DrawString(const char* string, int32 length) {
    if (string == nullptr) return;
    Painter painter(this);
    if (!painter.Ok()) {
        pen.x += viewFont.StringWidth(string, length);
        return;
    }
    cairo_t* cr = painter.cr;
    float width;
    platform::FontMetrics metrics = platform::font_metrics(viewFont);
    double x = painter.X(pen.x), y = painter.Y(pen.y);
    // Text out of reach is only measured: laid out at a coordinate cairo
    // cannot hold, it would show in the wrong place.
    const BRect& limit = painter.Limit();
    // Text that starts right of the limit cannot come back into it, but text that starts left of
    // it can still reach in, so its width has to be known first. With limit.left = -64 and x =
    // -200, a width of 100 ends at -100 and is skipped, while a width of 300 is drawn.
    bool outOfReach = !painter.ReachesRows(y - metrics.ascent - 2, y + metrics.descent + 2) || x > limit.right;
    if (outOfReach || x < limit.left) {
        width = viewFont.StringWidth(string, length);
        if (outOfReach || x + width < limit.left) {
            pen.x += width;
            return;
        }
    }
    if (!set_source(cr, drawingMode, B_SOLID_HIGH, highColor, lowColor)) {
        width = viewFont.StringWidth(string, length);
    } else {
        width = platform::draw_text(cr, viewFont, string, length, painter.X(pen.x), painter.Y(pen.y));
    }
    // Glyphs may overhang their advance a little on either side.
    painter.Touch(BRect(std::floor(painter.X(pen.x)) - 2, std::floor(painter.Y(pen.y) - metrics.ascent) - 1,
                        std::ceil(painter.X(pen.x) + width) + 2, std::ceil(painter.Y(pen.y) + metrics.descent) + 1));
    // The pen moves last because the touched rectangle above is still computed from the text's
    // start.
    pen.x += width;
}

// The single byte has no terminator after it, so the length of 1 is what stops the reading.
void BView::DrawChar(char c) { DrawString(&c, 1); }

void BView::DrawChar(char c, BPoint where) {
    pen = where;
    DrawString(&c, 1);
}

// ---- Shapes ----

void BView::FillRect(BRect rect, const pattern& p) {
    Painter painter(this);
    double x, y, w, h;
    if (!painter.Ok() || !painter.ClippedRect(rect, &x, &y, &w, &h)) return;
    if (!set_source(painter.cr, drawingMode, p, highColor, lowColor)) return;
    cairo_rectangle(painter.cr, x, y, w, h);
    cairo_fill(painter.cr);
    // Turns the size back into inclusive edges: x = 10 and w = 10 give a right edge of 19.
    painter.Touch(BRect(x, y, x + w - 1, y + h - 1));
}

void BView::FillRegion(BRegion* region, const pattern& p) {
    if (region == nullptr) return;
    Painter painter(this);
    if (!painter.Ok() || region->CountRects() == 0) return;
    if (!set_source(painter.cr, drawingMode, p, highColor, lowColor)) return;
    // The rectangles are disjoint, so one fill covers each pixel once.
    for (int32 i = 0; i < region->CountRects(); ++i) {
        double x, y, w, h;
        if (painter.ClippedRect(region->RectAt(i), &x, &y, &w, &h)) {
            cairo_rectangle(painter.cr, x, y, w, h);
            painter.Touch(BRect(x, y, x + w - 1, y + h - 1));
        }
    }
    // If no rectangle was within reach the path is empty and this changes nothing.
    cairo_fill(painter.cr);
}

void BView::InvertRect(BRect rect) {
    Painter painter(this);
    double x, y, w, h;
    if (!painter.Ok() || !painter.ClippedRect(rect, &x, &y, &w, &h)) return;
    // The operator is set directly, so the view's drawing mode, colours and patterns have no
    // effect here, and the mode itself stays as it was.
    cairo_set_operator(painter.cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(painter.cr, 1, 1, 1);
    cairo_rectangle(painter.cr, x, y, w, h);
    cairo_fill(painter.cr);
    painter.Touch(BRect(x, y, x + w - 1, y + h - 1));
}

void BView::StrokeRect(BRect rect, const pattern& p) {
    Painter painter(this);
    if (!painter.Ok() || !rect.IsValid()) return;
    if (!set_source(painter.cr, drawingMode, p, highColor, lowColor)) return;
    double x, y, w, h;
    // Edges cut off by the margin lie outside what can show.
    if (!painter.ClippedRect(rect, &x, &y, &w, &h)) return;
    // Four disjoint edges, so that B_OP_INVERT touches each pixel once.
    double t = std::min(std::max(1.0, std::floor(double(penSize))), std::min(w, h));
    // For a 10 x 10 rectangle and a 1 pixel pen the bars are 10 x 1 at top and bottom and 1 x 8 at
    // the sides, 36 pixels in all. The conditions leave out bars that a thick pen has already
    // covered. Where bars overlap in a small rectangle, the single fill under cairo's default
    // winding rule still paints those pixels once.
    cairo_rectangle(painter.cr, x, y, w, t);
    if (h > t) cairo_rectangle(painter.cr, x, y + h - t, w, t);
    if (h > 2 * t) {
        cairo_rectangle(painter.cr, x, y + t, t, h - 2 * t);
        if (w > t) cairo_rectangle(painter.cr, x + w - t, y + t, t, h - 2 * t);
    }
    cairo_fill(painter.cr);
    painter.Touch(BRect(x, y, x + w - 1, y + h - 1));
}

void BView::StrokeLine(BPoint end, const pattern& p) { StrokeLine(pen, end, p); }

void BView::StrokeLine(BPoint start, BPoint end, const pattern& p) {
    // The pen moves before the first return, so it ends at the line's end even if nothing is
    // drawn. The overload above passes the old pen by value and is not affected by this
    // assignment.
    pen = end;
    Painter painter(this);
    if (!painter.Ok()) return;
    if (!set_source(painter.cr, drawingMode, p, highColor, lowColor)) return;
    cairo_t* cr = painter.cr;
    double thickness = std::max(1.0, std::floor(double(penSize)));
    // The share of the pen that lies left of or above the line; the rest falls on the other side.
    // A pen of 3 has one pixel on each side, a pen of 4 has one before and two after.
    double before = std::floor((thickness - 1) / 2);
    if (start.x == end.x || start.y == end.y) {
        // Axis-aligned: exactly the pixels from start to end, widened by the pen.
        BRect r(std::min(start.x, end.x), std::min(start.y, end.y), std::max(start.x, end.x), std::max(start.y, end.y));
        double x, y, w, h;
        // Clipping waits until the pen's width has been applied. Were the rectangle clipped first,
        // a cut edge would be taken for the line's own position and the line would be drawn there.
        if (!painter.PixelRect(r, &x, &y, &w, &h)) return;
        if (start.x == end.x) {
            x -= before;
            w = thickness;
        } else {
            y -= before;
            h = thickness;
        }
        if (!painter.ClipPixels(&x, &y, &w, &h)) return;
        cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
        painter.Touch(BRect(x, y, x + w - 1, y + h - 1));
        return;
    }
    // Diagonal lines run between pixel centres, so (3, 4) becomes (3.5, 4.5). The square caps set
    // below extend the line by half its thickness, to take in the end pixels.
    double x0 = std::floor(painter.X(start.x)) + 0.5, y0 = std::floor(painter.Y(start.y)) + 0.5;
    double x1 = std::floor(painter.X(end.x)) + 0.5, y1 = std::floor(painter.Y(end.y)) + 0.5;
    // The part outside the margin cannot show; its caps fall in the margin.
    if (!painter.ClipSegment(&x0, &y0, &x1, &y1)) return;
    cairo_set_line_width(cr, thickness);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
    double grow = thickness / 2 + 1;
    painter.Touch(BRect(std::floor(std::min(x0, x1) - grow), std::floor(std::min(y0, y1) - grow),
                        std::ceil(std::max(x0, x1) + grow), std::ceil(std::max(y0, y1) + grow)));
}

void BView::FillEllipse(BRect rect, const pattern& p) {
    Painter painter(this);
    double x, y, w, h;
    if (!painter.Ok() || !painter.PixelRect(rect, &x, &y, &w, &h)) return;
    // Clipping the box would squeeze the ellipse into another shape, so the box is kept whole and
    // just tested for reach.
    if (!painter.ReachesRows(y, y + h) || !painter.ReachesColumns(x, x + w)) return;
    if (!set_source(painter.cr, drawingMode, p, highColor, lowColor)) return;
    cairo_t* cr = painter.cr;
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    cairo_scale(cr, w / 2, h / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // cairo transforms points as they are added, so the path keeps its elliptical shape after the
    // scale is undone.
    cairo_restore(cr);
    cairo_fill(cr);
    painter.Touch(BRect(x, y, x + w - 1, y + h - 1));
}

void BView::StrokeEllipse(BRect rect, const pattern& p) {
    Painter painter(this);
    double x, y, w, h;
    if (!painter.Ok() || !painter.PixelRect(rect, &x, &y, &w, &h)) return;
    if (!painter.ReachesRows(y, y + h) || !painter.ReachesColumns(x, x + w)) return;
    if (!set_source(painter.cr, drawingMode, p, highColor, lowColor)) return;
    cairo_t* cr = painter.cr;
    double t = std::max(1.0, double(penSize));
    cairo_save(cr);
    cairo_translate(cr, x + w / 2, y + h / 2);
    // The radius is reduced by half the pen so that the outline stays inside the box: w = 20 and t
    // = 2 give a radius of 9 and a stroke from 8 to 10. The minimum of 0.5 keeps the scale
    // positive when the pen is thicker than the box, as cairo rejects a scale of zero.
    cairo_scale(cr, std::max(0.5, (w - t) / 2), std::max(0.5, (h - t) / 2));
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // The scale has to go before the stroke, or the pen would be stretched with it and the outline
    // would be uneven.
    cairo_restore(cr);
    cairo_set_line_width(cr, t);
    cairo_stroke(cr);
    painter.Touch(BRect(x, y, x + w - 1, y + h - 1));
}

// ---- Bitmaps ----

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where) {
    if (bitmap == nullptr) return;
    BRect bounds = bitmap->Bounds();
    // Moving the bounds keeps their size, so the bitmap is drawn unscaled with its top left corner
    // at `where`.
    DrawBitmap(bitmap, bounds, bounds.OffsetToCopy(where.x, where.y));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination) {
    if (bitmap == nullptr || bitmap->Bits() == nullptr) return;
    Painter painter(this);
    double x, y, w, h;
    if (!painter.Ok() || !painter.PixelRect(destination, &x, &y, &w, &h) || !source.IsValid()) return;
    if (!painter.ReachesRows(y, y + h) || !painter.ReachesColumns(x, x + w)) return;
    BRect bounds = bitmap->Bounds();
    int width = bounds.IntegerWidth() + 1, height = bounds.IntegerHeight() + 1;
    // B_RGB32 is cairo's RGB24 layout (blue, green, red, unused) and is drawn
    // from the bitmap's own memory; B_RGB24 is widened into a copy first.
    cairo_format_t format = bitmap->ColorSpace() == B_RGBA32 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
    cairo_surface_t* image;
    const auto* bits = static_cast<const unsigned char*>(bitmap->Bits());
    if (bitmap->ColorSpace() == B_RGB24) {
        image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_surface_flush(image);
        unsigned char* data = cairo_image_surface_get_data(image);
        int stride = cairo_image_surface_get_stride(image);
        for (int row = 0; row < height; ++row) {
            // Input and output rows advance by their own strides, which may both include padding.
            // The bytes 0x10, 0x20, 0x30 are blue, green and red, and become 0xFF302010.
            const unsigned char* in = bits + row * bitmap->BytesPerRow();
            auto* out = reinterpret_cast<uint32*>(data + row * stride);
            for (int column = 0; column < width; ++column)
                out[column] = 0xFF000000u | uint32(in[3 * column + 2]) << 16 | uint32(in[3 * column + 1]) << 8 |
                              in[3 * column];
        }
        cairo_surface_mark_dirty(image);
    } else if (bitmap->BytesPerRow() == cairo_format_stride_for_width(format, width)) {
        // The surface borrows the bitmap's memory and does not own it, so it must be gone before
        // the bitmap is. The cast drops const for cairo's signature; the surface serves just as a
        // source here.
        image = cairo_image_surface_create_for_data(const_cast<unsigned char*>(bits), format, width, height,
                                                    bitmap->BytesPerRow());
    } else {
        // Rows with another stride than cairo expects cannot be read in place, and the bitmap is
        // not drawn.
        return;
    }
    cairo_t* cr = painter.cr;
    cairo_set_operator(cr, drawingMode == B_OP_COPY ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    cairo_save(cr);
    // cairo_paint covers the whole clip. Without this one, parts of the bitmap outside `source`
    // would appear around the destination.
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    double sw = std::floor(source.right) - std::floor(source.left) + 1;
    double sh = std::floor(source.bottom) - std::floor(source.top) + 1;
    cairo_translate(cr, x, y);
    // Scales source pixels to the destination: 10 columns drawn into 20 give a factor of 2.
    cairo_scale(cr, w / sw, h / sh);
    // Shifts the image so that the source's corner lands on the destination's. With bounds.left =
    // 0 and source.left = 5 the image starts at -5, which puts its column 5 at x.
    cairo_set_source_surface(cr, image, -(std::floor(source.left) - bounds.left),
                             -(std::floor(source.top) - bounds.top));
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    // Also drops the context's reference to the image, so the destroy below releases the last one
    // held here.
    cairo_restore(cr);
    cairo_surface_destroy(image);
    painter.Touch(BRect(x, y, x + w - 1, y + h - 1));
}
