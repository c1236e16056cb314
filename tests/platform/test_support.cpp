// Geometry and support types: inclusive-edge rectangles and pixel regions.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <utility>

#include <EntryRef.h>
#include <Errors.h>
#include <List.h>
#include <Message.h>
#include <Rect.h>
#include <Region.h>

namespace {

// Width and Height are edge differences, one less than the pixels covered: (0, 0, 9, 9) spans ten
// columns but measures 9, and a single pixel measures 0 and is still valid. Only a negative extent
// makes a rectangle invalid, and one bad axis is enough, as in (5, 0, 4, 10).
TEST(Rect, MeasuresAndPredicates) {
    struct Row {
        BRect r;
        float width, height;
        // Rounded up, not to nearest: 9.25 gives 10. An invalid width stays -1.
        int32 iwidth;
        bool valid;
    } rows[] = {
        {BRect(0, 0, 9, 9), 9, 9, 9, true},          {BRect(2, 3, 2, 3), 0, 0, 0, true},  // one pixel
        {BRect(0, 0, 9.25f, 4), 9.25f, 4, 10, true}, {BRect(), -1, -1, -1, false},
        {BRect(5, 0, 4, 10), -1, 10, -1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.r.left << "," << row.r.top << "," << row.r.right << "," << row.r.bottom);
        EXPECT_EQ(row.r.Width(), row.width);
        EXPECT_EQ(row.r.Height(), row.height);
        EXPECT_EQ(row.r.IntegerWidth(), row.iwidth);
        EXPECT_EQ(row.r.IsValid(), row.valid);
    }
}

TEST(Rect, ContainsAndIntersectsUseInclusiveEdges) {
    BRect r(0, 0, 9, 9);
    EXPECT_TRUE(r.Contains(BPoint(9, 9)));
    EXPECT_TRUE(r.Contains(BPoint(0, 0)));
    // Edges are compared as real numbers: 9.5 is outside although pixel 9 is the last one covered.
    EXPECT_FALSE(r.Contains(BPoint(9.5f, 0)));
    EXPECT_TRUE(r.Contains(BRect(0, 0, 9, 9)));
    EXPECT_FALSE(r.Contains(BRect(0, 0, 10, 9)));
    EXPECT_FALSE(r.Contains(BRect()));
    EXPECT_TRUE(r.Intersects(BRect(9, 9, 20, 20)));  // share the corner pixel
    // Column 10 is the first one past the right edge 9, so neighbours that merely touch share no
    // pixel.
    EXPECT_FALSE(r.Intersects(BRect(10, 0, 20, 9)));
    EXPECT_FALSE(r.Intersects(BRect()));
}

TEST(Rect, Operators) {
    BRect a(0, 0, 9, 9), b(5, 5, 14, 14);
    EXPECT_EQ(a & b, BRect(5, 5, 9, 9));
    // The result has to be invalid, not zero-sized, because width 0 would still mean one shared
    // pixel.
    EXPECT_FALSE((a & BRect(20, 20, 30, 30)).IsValid());
    EXPECT_EQ(a | b, BRect(0, 0, 14, 14));
    EXPECT_EQ(BRect() | b, b);  // an invalid rectangle adds nothing to a union
    EXPECT_EQ(a | BRect(), a);
    // Working on copies keeps a at (0, 0, 9, 9) for the checks that follow.
    EXPECT_EQ(BRect(a).InsetBy(2, 3), BRect(2, 3, 7, 6));
    EXPECT_EQ(BRect(a).OffsetBy(10, -1), BRect(10, -1, 19, 8));
    EXPECT_EQ(a.OffsetToCopy(3, 4), BRect(3, 4, 12, 13));
}

// The pixels of a region, for comparing regions built in different ways.
std::set<std::pair<int, int>> Pixels(const BRegion& region) {
    std::set<std::pair<int, int>> pixels;
    // Both edges are inclusive. A pixel inserted twice fails the test, so overlapping rectangles
    // are caught even when their union is right.
    for (int32 i = 0; i < region.CountRects(); i++) {
        BRect r = region.RectAt(i);
        for (int y = int(r.top); y <= int(r.bottom); y++)
            for (int x = int(r.left); x <= int(r.right); x++)
                EXPECT_TRUE(pixels.insert({x, y}).second) << "overlap";
    }
    return pixels;
}

// The reference for the region tests: it uses no BRegion code, so a fault there cannot hide in the
// expected set too.
std::set<std::pair<int, int>> Pixels(BRect r) {
    std::set<std::pair<int, int>> pixels;
    for (int y = int(r.top); y <= int(r.bottom); y++)
        for (int x = int(r.left); x <= int(r.right); x++)
            pixels.insert({x, y});
    return pixels;
}

TEST(Region, OperationsMatchPixelSets) {
    BRect a(0, 0, 9, 9), b(5, 5, 14, 14);
    auto pa = Pixels(a), pb = Pixels(b);
    std::set<std::pair<int, int>> unionSet = pa, inter, diff;
    unionSet.insert(pb.begin(), pb.end());
    // Each pixel of a lands in exactly one of the two sets: 25 in the shared square (5, 5, 9, 9),
    // the other 75 in diff.
    for (auto p : pa)
        (pb.count(p) ? inter : diff).insert(p);

    BRegion u(a);
    u.Include(b);
    EXPECT_EQ(Pixels(u), unionSet);
    EXPECT_EQ(u.Frame(), BRect(0, 0, 14, 14));
    // Rows 0-4 span columns 0-9, rows 5-9 span 0-14 and rows 10-14 span 5-14.
    EXPECT_EQ(u.CountRects(), 3);  // top band, middle band, bottom band

    BRegion i(a);
    i.IntersectWith(BRegion(b));
    EXPECT_EQ(Pixels(i), inter);

    BRegion d(a);
    d.Exclude(b);
    EXPECT_EQ(Pixels(d), diff);
    EXPECT_TRUE(d.Contains(BPoint(4, 9)));
    EXPECT_FALSE(d.Contains(BPoint(5, 5)));
    EXPECT_TRUE(d.Intersects(BRect(0, 0, 0, 0)));
    // This lies inside the region's frame but wholly in the removed corner, so a test against the
    // frame alone would wrongly say yes.
    EXPECT_FALSE(d.Intersects(BRect(6, 6, 8, 8)));
}

TEST(Region, KeepsOneCanonicalListOfRects) {
    // Two halves side by side, or stacked, merge into the one rectangle.
    BRegion side(BRect(0, 0, 4, 9));
    // Columns 4 and 5 are adjacent without overlapping, so merging must treat right + 1 == left as
    // touching.
    side.Include(BRect(5, 0, 9, 9));
    EXPECT_EQ(side.CountRects(), 1);
    EXPECT_EQ(side.RectAt(0), BRect(0, 0, 9, 9));

    BRegion stacked(BRect(0, 0, 9, 4));
    stacked.Include(BRect(0, 5, 9, 9));
    stacked.Include(BRect(2, 2, 3, 3));  // already inside
    EXPECT_EQ(stacked.CountRects(), 1);

    // A hole punched and filled again leaves the rectangle whole.
    BRegion holed(BRect(0, 0, 9, 9));
    holed.Exclude(BRect(3, 3, 5, 5));
    // Full-width bands above (rows 0-2) and below (rows 6-9), plus a piece on either side of the
    // hole in rows 3-5.
    EXPECT_EQ(holed.CountRects(), 4);
    holed.Include(BRect(3, 3, 5, 5));
    EXPECT_EQ(holed.CountRects(), 1);
}

TEST(Region, EdgesAndEmptiness) {
    BRegion r;
    EXPECT_EQ(r.CountRects(), 0);
    EXPECT_FALSE(r.Frame().IsValid());
    r.Include(BRect());  // invalid: ignored
    EXPECT_EQ(r.CountRects(), 0);
    // Left and top go down from 0.5 to 0, right and bottom up from 2.5 to 3, so partly covered
    // pixels are kept.
    r.Set(BRect(0.5f, 0.5f, 2.5f, 2.5f));  // fractional edges widen to whole pixels
    EXPECT_EQ(r.RectAt(0), BRect(0, 0, 3, 3));
    r.OffsetBy(10, 20);
    EXPECT_EQ(r.Frame(), BRect(10, 20, 13, 23));
    r.Exclude(BRect(0, 0, 100, 100));
    EXPECT_EQ(r.CountRects(), 0);
    // An index past the end yields an invalid rectangle, so callers can test the result.
    EXPECT_FALSE(r.RectAt(0).IsValid());
}

// Far down a long document: whole numbers that a float rounds (odd past
// 2^25) and edges past 2^31 stay exact through regions and messages.
TEST(Region, StaysExactFarFromTheOrigin) {
    // Between 2^25 and 2^26 a float steps by 4, so 39321601 would become 39321600. The second
    // value does not fit an int32.
    const double y = 39321601, far = 3000000001.0;
    BRegion r(BRect(8, y, 50, y + 14));
    // Exactness decides the merge: as a float, the first line's bottom 39321615 would round to
    // 39321616, the row where this line starts.
    r.Include(BRect(8, y + 15, 50, y + 29));  // the next line: merges
    r.Include(BRect(8, far, 50, far + 14));
    ASSERT_EQ(r.CountRects(), 2);
    EXPECT_EQ(r.RectAt(0), BRect(8, y, 50, y + 29));
    EXPECT_EQ(r.RectAt(1), BRect(8, far, 50, far + 14));
    EXPECT_TRUE(r.Contains(BPoint(8, y)));
    EXPECT_FALSE(r.Contains(BPoint(8, y - 1)));
    EXPECT_FALSE(r.Contains(BPoint(8, y + 30)));
    EXPECT_EQ(r.Frame(), BRect(8, y, 50, far + 14));
    // The shift has to be computed at full precision; rounding either operand first would miss row
    // 0.
    r.OffsetBy(0, -y);  // into a window's rows
    EXPECT_EQ(r.RectAt(0), BRect(8, 0, 50, 29));

    // Points and rectangles must also survive storage in a message, where a float field would
    // bring y back one lower.
    BMessage m('test');
    ASSERT_EQ(m.AddPoint("where", BPoint(4, y)), B_OK);
    ASSERT_EQ(m.AddRect("area", BRect(8, y, 50, far)), B_OK);
    BPoint where;
    BRect area;
    ASSERT_EQ(m.FindPoint("where", &where), B_OK);
    ASSERT_EQ(m.FindRect("area", &area), B_OK);
    EXPECT_EQ(where, BPoint(4, y));
    EXPECT_EQ(area, BRect(8, y, 50, far));
}

// Several errno values share a status, such as ENOSPC with EDQUOT, but EROFS stays apart from
// EACCES and EPERM so that a read-only file system gets its own alert. EHOSTDOWN stands for errors
// without a status of their own, which become B_ERROR.
TEST(Errors, ErrnoMapping) {
    struct Row {
        int err;
        status_t status;
    } rows[] = {
        {EACCES, B_PERMISSION_DENIED},
        {EPERM, B_PERMISSION_DENIED},
        {EROFS, B_NOT_ALLOWED},
        {ENOENT, B_ENTRY_NOT_FOUND},
        {ENOMEM, B_NO_MEMORY},
        {EINVAL, B_BAD_VALUE},
        {EISDIR, B_IS_A_DIRECTORY},
        {ENOSPC, B_DEVICE_FULL},
        {EDQUOT, B_DEVICE_FULL},
        {EFBIG, B_FILE_TOO_LARGE},
        {ENAMETOOLONG, B_NAME_TOO_LONG},
        {ENOTDIR, B_NOT_A_DIRECTORY},
        {EEXIST, B_FILE_EXISTS},
        {EIO, B_IO_ERROR},
        {EMFILE, B_NO_MORE_FDS},
        {ENFILE, B_NO_MORE_FDS},
        {ELOOP, B_LINK_LIMIT},
        {EXDEV, B_CROSS_DEVICE_LINK},
        {0, B_OK},
        {EHOSTDOWN, B_ERROR},
    };
    for (const Row& row : rows)
        EXPECT_EQ(status_from_errno(row.err), row.status) << "errno " << row.err;
    // The values the alerts tell apart.
    EXPECT_EQ(uint32(B_NO_MEMORY), 0x80000000u);
    // The codes have the top bit set, so they are compared as uint32 to match the hexadecimal
    // form.
    EXPECT_EQ(uint32(B_PERMISSION_DENIED), 0x80000002u);
    EXPECT_EQ(uint32(B_BAD_VALUE), 0x80000005u);
    EXPECT_EQ(uint32(B_NOT_ALLOWED), 0x8000000Fu);
    EXPECT_EQ(uint32(B_ENTRY_NOT_FOUND), 0x80006003u);
    EXPECT_STRNE(strerror_status(B_IO_ERROR), strerror_status(B_ENTRY_NOT_FOUND));
}

TEST(List, InsertRemoveAndBounds) {
    int a, b, c;
    BList list;
    EXPECT_TRUE(list.AddItem(&a));
    // Inserting at 0 shifts a to index 1. The next call is refused because index 5 would leave a
    // gap after two items.
    EXPECT_TRUE(list.AddItem(&b, 0));
    EXPECT_FALSE(list.AddItem(&c, 5));
    EXPECT_EQ(list.ItemAt(0), &b);
    EXPECT_EQ(list.IndexOf(&a), 1);
    EXPECT_EQ(list.ItemAt(2), nullptr);
    EXPECT_EQ(list.ItemAt(-1), nullptr);
    EXPECT_TRUE(list.RemoveItem(&b));
    EXPECT_FALSE(list.RemoveItem(&b));
    // The cast selects removal by index, which returns the item; a bare 0 could also be read as a
    // null pointer. The items are locals, so the list must not free them.
    EXPECT_EQ(list.RemoveItem(int32(0)), &a);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.FirstItem(), nullptr);
}

TEST(EntryRef, Path) {
    EXPECT_EQ(entry_ref("/home/u", "a.bin").Path(), "/home/u/a.bin");
    // The separator is added only where needed: the root gives no double slash, and an empty name
    // gives the directory without a trailing one.
    EXPECT_EQ(entry_ref("/", "a.bin").Path(), "/a.bin");
    EXPECT_EQ(entry_ref("/home/u", "").Path(), "/home/u");
    EXPECT_FALSE(entry_ref().IsSet());
}

}  // namespace
