// A scroll bar: arrows, a trough and a proportional knob. Its value is kept in
// [min, max]; every change of value calls ValueChanged, which by default
// scrolls the target view.
#pragma once

#include <View.h>

class BScrollBar : public BView {
public:
    BScrollBar(BRect frame, const char* name, BView* target, double min, double max, orientation direction);
    ~BScrollBar() override;

    virtual void ValueChanged(double newValue);

    void SetValue(double value);  // clamped into the range; calls ValueChanged on a change
    double Value() const;
    void SetProportion(double proportion);  // 0..1, the visible share
    double Proportion() const;
    void SetRange(double min, double max);  // clamps the value
    void GetRange(double* min, double* max) const;
    void SetSteps(double smallStep, double bigStep);
    void GetSteps(double* smallStep, double* bigStep) const;
    void SetTarget(BView* target);
    BView* Target() const;
    orientation Orientation() const;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MessageReceived(BMessage* message) override;  // the wheel moves by the small step
    void FrameResized(float newWidth, float newHeight) override;

    // A deleted target unlinks its bars.
    void TargetDeleted(Badge<BView>) { target = nullptr; }

private:
    void Register();  // becomes the target's ScrollBar() for its orientation
    void Unregister();

    BView* target;  // not owned
    double rangeMin, rangeMax, barValue = 0, proportion = 0, smallStep = 1, bigStep = 10;
    orientation barDirection;
    int32 PartAt(BPoint where) const;  // a Part (see ScrollBar.cpp); none outside
    void StepPressedPart();

    // Tracking state while a button is held.
    int32 pressedPart = 0;
    double grabOffset = 0;
    BPoint pointer;  // where the pointer was last seen, view coordinates
};

// Width of a vertical bar (height of a horizontal one), in coordinate units.
extern const float B_V_SCROLL_BAR_WIDTH;
extern const float B_H_SCROLL_BAR_HEIGHT;
