#include <ScrollBar.h>

#include <algorithm>
#include <cmath>

#include <AppDefs.h>
#include <Message.h>

#include "ControlLook.h"
#include "WindowImpl.h"

const float B_V_SCROLL_BAR_WIDTH = 14;
const float B_H_SCROLL_BAR_HEIGHT = 14;

namespace {

enum Part : int32 { kNone = 0, kArrowBack, kArrowForward, kTroughBack, kTroughForward, kKnob };

// A held arrow or trough steps again after a pause, then steadily, as on
// every desktop.
enum : uint32 { kRepeatStep = '_SBR' };
constexpr bigtime_t kRepeatDelay = 300000;
constexpr bigtime_t kRepeatInterval = 50000;

}  // namespace

// Where the parts lie along the bar's axis, in view coordinates: the two
// arrows are squares at the ends, the trough between them holds the knob.
struct ScrollBarGeometry {
    double start, end;  // the bar's extent along its axis
    double arrow;       // length of one arrow
    double troughStart, troughEnd;
    double knobStart, knobEnd;  // knobEnd < knobStart: no knob (nothing to scroll)
};

static ScrollBarGeometry geometry_of(const BScrollBar& bar, double value, double min, double max, double proportion) {
    const BRect b = bar.Bounds();
    const bool vertical = bar.Orientation() == B_VERTICAL;
    ScrollBarGeometry g;
    g.start = vertical ? b.top : b.left;
    g.end = vertical ? b.bottom : b.right;
    const double across = (vertical ? b.Width() : b.Height()) + 1;
    const double length = g.end - g.start + 1;
    g.arrow = std::min(across, std::floor(length / 2));
    g.troughStart = g.start + g.arrow;
    g.troughEnd = g.end - g.arrow;
    g.knobStart = 0;
    g.knobEnd = -1;
    const double troughLength = g.troughEnd - g.troughStart + 1;
    if (max <= min || troughLength <= 0) return g;

    scroll_bar_info info;
    double minKnob = 15;
    if (get_scroll_bar_info(&info) == B_OK && info.min_knob_size > 0) minKnob = double(info.min_knob_size);
    double knob = std::round(troughLength * std::clamp(proportion, 0.0, 1.0));
    knob = std::min(troughLength, std::max(knob, std::min(minKnob, troughLength)));
    const double travel = troughLength - knob;
    g.knobStart = g.troughStart + std::round(travel * (value - min) / (max - min));
    g.knobEnd = g.knobStart + knob - 1;
    return g;
}

BScrollBar::BScrollBar(BRect frame, const char* name, BView* newTarget, double min, double max, orientation direction)
    : BView(frame, name,
            direction == B_VERTICAL ? (B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT) : (B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM),
            B_WILL_DRAW | B_FRAME_EVENTS),
      target(newTarget),
      rangeMin(min),
      rangeMax(std::max(min, max)),
      barValue(min),
      barDirection(direction) {
    Register();
}

// A bar and its target point at each other for as long as both live: the
// bar clears the target's slot here, the target clears the bar's target in
// ~BView, so neither keeps a pointer to a deleted view.
BScrollBar::~BScrollBar() { Unregister(); }

// A view has one bar per orientation: a bar registering in a taken slot
// takes the target from the one there, which would not hear of its deletion.
void BScrollBar::Register() {
    if (target == nullptr) return;
    BScrollBar* holder = target->ScrollBar(barDirection);
    if (holder != nullptr && holder != this) holder->target = nullptr;
    target->SetScrollBar({}, barDirection, this);
}

void BScrollBar::Unregister() {
    if (target == nullptr) return;
    if (target->ScrollBar(barDirection) == this) target->SetScrollBar({}, barDirection, nullptr);
}

void BScrollBar::ValueChanged(double newValue) {
    if (target == nullptr) return;
    const BRect b = target->Bounds();
    if (barDirection == B_VERTICAL)
        target->ScrollTo(BPoint(b.left, newValue));
    else
        target->ScrollTo(BPoint(newValue, b.top));
}

void BScrollBar::SetValue(double newValue) {
    newValue = std::clamp(newValue, rangeMin, rangeMax);
    if (newValue == barValue) return;
    // The value is stored before the hook runs, so a target that reads the
    // bar back (or sets it again) sees the new value and recursion ends.
    barValue = newValue;
    Invalidate();
    ValueChanged(barValue);
}

double BScrollBar::Value() const { return barValue; }

void BScrollBar::SetProportion(double newProportion) {
    newProportion = std::clamp(newProportion, 0.0, 1.0);
    if (newProportion == proportion) return;
    proportion = newProportion;
    Invalidate();
}

double BScrollBar::Proportion() const { return proportion; }

void BScrollBar::SetRange(double newMin, double newMax) {
    if (newMax < newMin) newMax = newMin;
    if (newMin == rangeMin && newMax == rangeMax) return;
    rangeMin = newMin;
    rangeMax = newMax;
    Invalidate();
    SetValue(barValue);  // clamps, and reports the change if there is one
}

void BScrollBar::GetRange(double* outMin, double* outMax) const {
    if (outMin) *outMin = rangeMin;
    if (outMax) *outMax = rangeMax;
}

void BScrollBar::SetSteps(double newSmall, double newBig) {
    smallStep = newSmall;
    bigStep = newBig;
}

void BScrollBar::GetSteps(double* outSmall, double* outBig) const {
    if (outSmall) *outSmall = smallStep;
    if (outBig) *outBig = bigStep;
}

void BScrollBar::SetTarget(BView* view) {
    Unregister();
    target = view;
    Register();
}

BView* BScrollBar::Target() const { return target; }

orientation BScrollBar::Orientation() const { return barDirection; }

void BScrollBar::Draw(BRect /*updateRect*/) {
    const ScrollBarGeometry g = geometry_of(*this, barValue, rangeMin, rangeMax, proportion);
    const bool vertical = barDirection == B_VERTICAL;
    const BRect b = Bounds();
    auto span = [&](double from, double to) {
        return vertical ? BRect(b.left, from, b.right, to) : BRect(from, b.top, to, b.bottom);
    };
    const rgb_color saved = HighColor();
    const bool active = rangeMax > rangeMin;

    SetHighColor(active ? look::kTrough : look::tint(look::kPanel, 0.95f));
    FillRect(span(g.troughStart, g.troughEnd));

    const BRect back = span(g.start, g.troughStart - 1);
    const BRect forward = span(g.troughEnd + 1, g.end);
    for (int i = 0; i < 2; ++i) {
        const BRect r = i == 0 ? back : forward;
        if (!r.IsValid()) continue;
        const bool down = pressedPart == (i == 0 ? kArrowBack : kArrowForward);
        SetHighColor(down ? look::tint(look::kPanel, 0.85f) : look::kPanel);
        FillRect(r);
        look::draw_bevel(this, r, down);
        const uint8 dir = vertical ? (i == 0 ? B_UP_ARROW : B_DOWN_ARROW) : (i == 0 ? B_LEFT_ARROW : B_RIGHT_ARROW);
        look::fill_arrow(this, r, dir, active ? look::kDarkShadow : look::kShadow);
    }

    if (g.knobEnd >= g.knobStart) {
        const BRect knob = span(g.knobStart, g.knobEnd);
        SetHighColor(look::kPanel);
        FillRect(knob);
        look::draw_bevel(this, knob.InsetByCopy(1, 1), false);
        SetHighColor(look::kDarkShadow);
        StrokeRect(knob);
    }
    SetHighColor(look::kShadow);
    StrokeRect(b);
    SetHighColor(saved);
}

int32 BScrollBar::PartAt(BPoint where) const {
    const ScrollBarGeometry g = geometry_of(*this, barValue, rangeMin, rangeMax, proportion);
    if (!Bounds().Contains(where)) return kNone;
    const double at = barDirection == B_VERTICAL ? where.y : where.x;
    if (at < g.troughStart) return kArrowBack;
    if (at > g.troughEnd) return kArrowForward;
    if (at < g.knobStart) return kTroughBack;
    if (at > g.knobEnd) return kTroughForward;
    return kKnob;
}

// One step of the pressed arrow or trough, taken only while the pointer is
// still on it: a trough stops once the knob has come under the pointer.
void BScrollBar::StepPressedPart() {
    if (PartAt(pointer) != pressedPart) return;
    switch (pressedPart) {
    case kArrowBack:
        SetValue(barValue - smallStep);
        break;
    case kArrowForward:
        SetValue(barValue + smallStep);
        break;
    case kTroughBack:
        SetValue(barValue - bigStep);
        break;
    case kTroughForward:
        SetValue(barValue + bigStep);
        break;
    default:
        break;
    }
}

void BScrollBar::MouseDown(BPoint where) {
    if (rangeMax <= rangeMin) return;
    pointer = where;
    pressedPart = PartAt(where);
    if (pressedPart == kKnob) {
        const ScrollBarGeometry g = geometry_of(*this, barValue, rangeMin, rangeMax, proportion);
        grabOffset = (barDirection == B_VERTICAL ? where.y : where.x) - g.knobStart;
    } else if (pressedPart != kNone) {
        StepPressedPart();
        if (Window()) Window()->Impl()->StartTimer(this, kRepeatStep, kRepeatDelay);
    }
    Invalidate();
}

void BScrollBar::MouseMoved(BPoint where, uint32 /*transit*/, const BMessage* /*dragMessage*/) {
    pointer = where;
    if (pressedPart != kKnob || rangeMax <= rangeMin) return;
    const ScrollBarGeometry g = geometry_of(*this, barValue, rangeMin, rangeMax, proportion);
    const double at = barDirection == B_VERTICAL ? where.y : where.x;
    const double travel = (g.troughEnd - g.troughStart) - (g.knobEnd - g.knobStart);
    if (travel <= 0) return;
    // Whole units: the views scrolled by the bar stay on their pixel grid.
    const double ratio = (at - grabOffset - g.troughStart) / travel;
    SetValue(std::round(rangeMin + ratio * (rangeMax - rangeMin)));
}

void BScrollBar::MouseUp(BPoint /*where*/) {
    if (pressedPart == kNone) return;
    pressedPart = kNone;
    if (Window()) Window()->Impl()->StopTimer(this, kRepeatStep);
    Invalidate();
}

void BScrollBar::MessageReceived(BMessage* message) {
    switch (message->what) {
    case kRepeatStep:
        if (pressedPart == kNone || pressedPart == kKnob) break;
        StepPressedPart();
        if (Window()) Window()->Impl()->StartTimer(this, kRepeatStep, kRepeatInterval);
        break;
    case B_MOUSE_WHEEL_CHANGED: {
        float dy = 0;
        float dx = 0;
        message->FindFloat("be:wheel_delta_y", &dy);
        message->FindFloat("be:wheel_delta_x", &dx);
        const double delta = barDirection == B_VERTICAL || dx == 0 ? dy : dx;
        SetValue(barValue + delta * smallStep);
        break;
    }
    default:
        BView::MessageReceived(message);
        break;
    }
}

void BScrollBar::FrameResized(float /*newWidth*/, float /*newHeight*/) { Invalidate(); }
