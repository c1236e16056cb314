// The scroll bar: its value kept in the range, ValueChanged only on a change,
// and the arrows, the trough, the knob and the wheel moving it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <ScrollBar.h>

#include "ControlsFixture.h"

namespace {

class CountingBar : public BScrollBar {
public:
    using BScrollBar::BScrollBar;
    void ValueChanged(double value) override {
        changes.push_back(value);
        BScrollBar::ValueChanged(value);  // scrolls the target
    }
    std::vector<double> changes;
};

TEST(ScrollBar, SetValueAndSetRangeKeepTheValueInsideAndReportOnlyChanges) {
    BView target(BRect(0, 0, 99, 99), "target", B_FOLLOW_NONE, 0);
    CountingBar bar(BRect(0, 0, 14, 199), "bar", &target, 0, 1000, B_VERTICAL);
    EXPECT_EQ(target.ScrollBar(B_VERTICAL), &bar);
    EXPECT_EQ(target.ScrollBar(B_HORIZONTAL), nullptr);
    enum Op { Value, Range };
    struct Row {
        Op op;
        double a, b;
        double value;
        size_t changes;  // ValueChanged calls so far
    } rows[] = {
        {Value, 50, 0, 50, 1},     {Value, 50, 0, 50, 1},  // the same value: no call
        {Value, -5, 0, 0, 2},      {Value, 5000, 0, 1000, 3},
        {Range, 0, 400, 400, 4},    // the range shrinks under the value
        {Range, 0, 800, 400, 4},    // grows: the value stays
        {Range, 500, 300, 500, 5},  // max below min collapses to min
        {Value, 20, 0, 500, 5},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        if (row.op == Value)
            bar.SetValue(row.a);
        else
            bar.SetRange(row.a, row.b);
        EXPECT_EQ(bar.Value(), row.value) << "row " << i;
        EXPECT_EQ(bar.changes.size(), row.changes) << "row " << i;
        EXPECT_EQ(target.Bounds().top, bar.Value()) << "row " << i;  // the default hook scrolls the target
    }
    double min = -1, max = -1;
    bar.GetRange(&min, &max);
    EXPECT_EQ(min, 500);
    EXPECT_EQ(max, 500);
    bar.SetSteps(14, 224);
    double small = 0, big = 0;
    bar.GetSteps(&small, &big);
    EXPECT_EQ(small, 14);
    EXPECT_EQ(big, 224);
    bar.SetProportion(3);
    EXPECT_EQ(bar.Proportion(), 1);
}

struct BarParts {
    CountingBar* bar = nullptr;
    BView* target = nullptr;
};

struct BarScene : BarParts, Scene {
    BarScene()
        : Scene([this] {
              auto* w = new RecordingWindow(BRect(100, 100, 399, 299), "bar");
              target = new BView(BRect(0, 0, 199, 199), "target", B_FOLLOW_NONE, B_WILL_DRAW);
              w->AddChild(target);
              // 200 pixels: arrows of 15, a trough of 170, a knob of a quarter of it.
              bar = new CountingBar(BRect(200, 0, 214, 199), "bar", target, 0, 1000, B_VERTICAL);
              bar->SetSteps(10, 100);
              bar->SetProportion(0.25f);
              w->AddChild(bar);
              return w;
          }) {}

    double Value() {
        double v = -1;
        Locked([&] { v = bar->Value(); });
        return v;
    }
};

TEST(ScrollBar, ArrowsStepTheTroughPagesAndTheKnobDrags) {
    BarScene scene;
    struct Row {
        const char* what;
        BPoint from, to;  // a click when equal, else a drag
        double value;
    } rows[] = {
        {"up arrow at the top", {207, 5}, {207, 5}, 0},
        {"down arrow", {207, 194}, {207, 194}, 10},
        {"trough below the knob", {207, 150}, {207, 150}, 110},
        {"trough above the knob", {207, 20}, {207, 20}, 10},
        {"up arrow", {207, 5}, {207, 5}, 0},
        {"knob to the bottom", {207, 30}, {207, 30 + 127}, 1000},
        {"knob past the top", {207, 170}, {207, 0}, 0},
        {"knob half way", {207, 30}, {207, 30 + 64}, 504},
    };
    for (const Row& row : rows) {
        if (row.from == row.to)
            scene.driver.Click(scene.window, row.from);
        else
            scene.driver.Drag(scene.window, row.from, row.to);
        EXPECT_EQ(scene.Value(), row.value) << row.what;
    }
    scene.Locked([&] { EXPECT_EQ(scene.target->Bounds().top, 504); });

    // The wheel over the bar moves it by the small step per notch.
    scene.driver.Wheel(scene.window, BPoint(207, 100), 3);
    EXPECT_EQ(scene.Value(), 534);
}

// Held, an arrow or the trough steps once at the press, again after 300 ms,
// then every 50 ms; the trough stops where the knob reaches the pointer, an
// arrow pauses while the pointer is off it, and the release ends it all.
TEST(ScrollBar, AHeldArrowOrTroughRepeatsAfterADelay) {
    struct Step {
        bigtime_t advance;  // microseconds on the driver's clock
        double value;       // after it
    };
    struct Row {
        const char* what;
        BPoint press;
        double pressed;  // the value right after the press
        std::vector<Step> steps;
    } rows[] = {
        {"down arrow", {207, 194}, 10, {{299999, 10}, {1, 20}, {49999, 20}, {1, 30}, {100000, 50}}},
        // The knob (a quarter of the 170 px trough) reaches y 120 at 500.
        {"trough below the knob", {207, 120}, 100, {{300000, 200}, {50000, 300}, {100000, 500}, {500000, 500}}},
    };
    for (const Row& row : rows) {
        BarScene scene;
        scene.driver.MouseDown(scene.window, row.press);
        EXPECT_EQ(scene.Value(), row.pressed) << row.what;
        for (const Step& step : row.steps) {
            scene.driver.AdvanceTime(step.advance);
            EXPECT_EQ(scene.Value(), step.value) << row.what;
        }
        scene.driver.MouseUp(scene.window, row.press);
        const double released = scene.Value();
        scene.driver.AdvanceTime(1000000);
        EXPECT_EQ(scene.Value(), released) << row.what << ": stepped after the release";
    }

    // Off the arrow while held: no steps; back on it, they go on.
    BarScene scene;
    scene.driver.MouseDown(scene.window, BPoint(207, 194));
    scene.driver.MouseMove(scene.window, BPoint(150, 194), 1);
    scene.driver.AdvanceTime(500000);
    EXPECT_EQ(scene.Value(), 10);
    scene.driver.MouseMove(scene.window, BPoint(207, 194), 1);
    scene.driver.AdvanceTime(50000);
    EXPECT_EQ(scene.Value(), 20);
    scene.driver.MouseUp(scene.window, BPoint(207, 194));
}

TEST(ScrollBar, WithNothingToScrollClicksDoNothing) {
    BarScene scene;
    scene.Locked([&] { scene.bar->SetRange(0, 0); });
    for (BPoint p : {BPoint(207, 5), BPoint(207, 100), BPoint(207, 194)})
        scene.driver.Click(scene.window, p);
    scene.Locked([&] {
        EXPECT_EQ(scene.bar->Value(), 0);
        EXPECT_TRUE(scene.bar->changes.empty());
    });
}

// Either side of the link may be deleted first; the other must not keep it.
TEST(ScrollBar, DeletingTheBarOrItsTargetUnlinksTheOther) {
    BView target(BRect(0, 0, 99, 99), "target", B_FOLLOW_NONE, 0);
    auto bar = std::make_unique<BScrollBar>(BRect(0, 0, 14, 99), "bar", &target, 0, 100, B_VERTICAL);
    ASSERT_EQ(target.ScrollBar(B_VERTICAL), bar.get());
    bar.reset();
    EXPECT_EQ(target.ScrollBar(B_VERTICAL), nullptr);

    auto view = std::make_unique<BView>(BRect(0, 0, 99, 99), "view", B_FOLLOW_NONE, 0);
    BScrollBar orphan(BRect(0, 0, 14, 99), "orphan", view.get(), 0, 100, B_VERTICAL);
    view.reset();
    EXPECT_EQ(orphan.Target(), nullptr);
    orphan.SetValue(50);  // no target left to scroll
}

}  // namespace
