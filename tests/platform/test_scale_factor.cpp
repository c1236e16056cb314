// The display's scale factor from what the desktop says of its density: the
// first hint that names a usable factor wins, rounded to a whole one.
#include <gtest/gtest.h>

#include <ScaleFactor.h>

namespace {

TEST(ScaleFactor, FirstUsableHintRoundedToAWholeFactor) {
    const char* dpi192 = "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n";
    struct Row {
        const char* forced;
        const char* gdk;
        const char* qt;
        const char* resources;
        float dpi;
        int32 expected;
    } rows[] = {
        {nullptr, nullptr, nullptr, nullptr, 0, 1},  // nothing known
        {"2", "3", "4", dpi192, 400, 2},             // the user's choice overrides all
        {"1", "2", nullptr, nullptr, 0, 1},          // also when it asks for less
        {nullptr, "2", "3", nullptr, 0, 2},          // GDK before Qt
        {nullptr, nullptr, "1.5", nullptr, 0, 2},    // fractional: rounded
        {nullptr, nullptr, "1.25", nullptr, 0, 1},
        {"two", "0", "-1", nullptr, 0, 1},                                   // unusable values are passed over
        {"", "2x", " ", dpi192, 0, 2},                                       // ... down to Xft.dpi
        {nullptr, nullptr, nullptr, dpi192, 96, 2},                          // Xft.dpi before the display's own
        {nullptr, nullptr, nullptr, "Xft.dpi: 120\n", 0, 1},                 // 1.25: rounded down
        {nullptr, nullptr, nullptr, "*Xft.dpi:\t144", 0, 2},                 // loosely bound, no newline
        {nullptr, nullptr, nullptr, "Xft.dpi:\t96\nXft.dpi:\t288\n", 0, 3},  // the last binding
        {nullptr, nullptr, nullptr, "Xft.dpix:\t192\nXft.dpi:\tlarge\n", 96, 1},
        {nullptr, nullptr, nullptr, nullptr, 200, 2},                     // the display's DPI last
        {nullptr, nullptr, nullptr, nullptr, 60, 1},                      // never below 1
        {"16", nullptr, nullptr, nullptr, 0, platform::kMaxScaleFactor},  // nor above the cap
        {nullptr, nullptr, nullptr, nullptr, 2000, platform::kMaxScaleFactor},
    };
    for (const Row& r : rows) {
        platform::ScaleHints hints{r.forced, r.gdk, r.qt, r.resources, r.dpi};
        EXPECT_EQ(platform::choose_scale_factor(hints), r.expected)
            << (r.forced ? r.forced : "-") << " / " << (r.gdk ? r.gdk : "-") << " / " << (r.qt ? r.qt : "-") << " / "
            << (r.resources ? r.resources : "-") << " / " << r.dpi;
    }
}

}  // namespace
