// Messages: typed fields found by name and index, errors, deep copies.
#include <gtest/gtest.h>

#include <cstring>

#include <Message.h>

namespace {

// Adds one field of each kind and reads it back under the same name and type. The values are
// chosen to show damage: 1 << 40 does not fit in 32 bits, and 1.5 is exact in binary, so plain
// equality works.
TEST(Message, FieldsOfEachTypeRoundTrip) {
    int marker;
    entry_ref ref("/tmp/dir", "file.bin");
    BMessage m('test');
    ASSERT_EQ(m.AddInt32("i", -7), B_OK);
    ASSERT_EQ(m.AddBool("b", true), B_OK);
    ASSERT_EQ(m.AddFloat("f", 1.5f), B_OK);
    ASSERT_EQ(m.AddString("s", "hello"), B_OK);
    ASSERT_EQ(m.AddPointer("p", &marker), B_OK);
    ASSERT_EQ(m.AddRef("r", &ref), B_OK);
    ASSERT_EQ(m.AddInt64("l", int64(1) << 40), B_OK);
    ASSERT_EQ(m.AddPoint("pt", BPoint(3, 4)), B_OK);
    ASSERT_EQ(m.AddRect("rc", BRect(1, 2, 3, 4)), B_OK);
    // Five bytes with a zero in the middle: treating them as a C string would stop after two.
    const char raw[] = {'4', '1', 0, '4', '2'};
    ASSERT_EQ(m.AddData("text/plain", B_MIME_TYPE, raw, sizeof raw), B_OK);

    int32 i;
    bool b;
    float f;
    const char* s;
    void* p;
    entry_ref r;
    int64 l;
    BPoint pt;
    BRect rc;
    const void* data;
    ssize_t size;
    EXPECT_EQ(m.FindInt32("i", &i), B_OK);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(m.FindBool("b", &b), B_OK);
    EXPECT_TRUE(b);
    EXPECT_EQ(m.FindFloat("f", &f), B_OK);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(m.FindString("s", &s), B_OK);
    EXPECT_STREQ(s, "hello");
    EXPECT_EQ(m.FindPointer("p", &p), B_OK);
    EXPECT_EQ(p, &marker);
    EXPECT_EQ(m.FindRef("r", &r), B_OK);
    EXPECT_EQ(r, ref);
    EXPECT_EQ(m.FindInt64("l", &l), B_OK);
    EXPECT_EQ(l, int64(1) << 40);
    EXPECT_EQ(m.FindPoint("pt", &pt), B_OK);
    EXPECT_EQ(pt, BPoint(3, 4));
    EXPECT_EQ(m.FindRect("rc", &rc), B_OK);
    EXPECT_EQ(rc, BRect(1, 2, 3, 4));
    ASSERT_EQ(m.FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
    ASSERT_EQ(size, ssize_t(sizeof raw));  // raw data keeps embedded zeros, adds none
    EXPECT_EQ(memcmp(data, raw, sizeof raw), 0);
    // Counts distinct names, not values; the type argument narrows the count, so only "i" is left
    // for B_INT32_TYPE.
    EXPECT_EQ(m.CountNames(B_ANY_TYPE), 10);
    EXPECT_EQ(m.CountNames(B_INT32_TYPE), 1);
}

TEST(Message, RepeatedFieldsAndInfo) {
    BMessage m('refs');
    entry_ref first("/a", "one"), second("/b", "two"), noName("/c", "");
    // Adding under an existing name appends, so the three refs get indexes 0 to 2 and index 3 is
    // the first bad one. A ref with an empty leaf name still counts as a value.
    m.AddRef("refs", &first);
    m.AddRef("refs", &second);
    m.AddRef("refs", &noName);
    type_code type;
    int32 count;
    ASSERT_EQ(m.GetInfo("refs", &type, &count), B_OK);
    EXPECT_EQ(type, uint32(B_REF_TYPE));
    EXPECT_EQ(count, 3);
    entry_ref r;
    EXPECT_EQ(m.FindRef("refs", 1, &r), B_OK);
    EXPECT_EQ(r, second);
    EXPECT_EQ(m.FindRef("refs", 2, &r), B_OK);
    EXPECT_EQ(r, noName);
    EXPECT_EQ(m.FindRef("refs", 3, &r), B_BAD_INDEX);

    // A missing field reports B_NAME_NOT_FOUND and a zero count, as a caller
    // counting "refs" relies on.
    count = 99;
    EXPECT_EQ(m.GetInfo("none", &type, &count), B_NAME_NOT_FOUND);
    EXPECT_EQ(count, 0);

    m.AddInt32("n", 1);
    const char* name;
    // With B_ANY_TYPE the index runs over the names in the order they were added: "refs" is 0 and
    // "n" is 1.
    EXPECT_EQ(m.GetInfo(B_ANY_TYPE, 1, &name, &type, &count), B_OK);
    EXPECT_STREQ(name, "n");
    // With a type given, only names of that type are numbered. "n" is then index 0, so 1 is out of
    // range, while a type that no field has is reported as B_BAD_TYPE instead.
    EXPECT_EQ(m.GetInfo(B_INT32_TYPE, 1, &name, &type), B_BAD_INDEX);
    EXPECT_EQ(m.GetInfo(B_FLOAT_TYPE, 0, &name, &type), B_BAD_TYPE);
}

// Each failure has its own code: an unknown name, a known name with another type, and the right
// type with an index past the end. Replace does not create a missing field, and null names or
// strings are refused.
TEST(Message, Errors) {
    BMessage m('errs');
    m.AddInt32("n", 5);
    int32 i;
    float f;
    const char* s;
    EXPECT_EQ(m.FindInt32("missing", &i), B_NAME_NOT_FOUND);
    EXPECT_EQ(m.FindFloat("n", &f), B_BAD_TYPE);
    EXPECT_EQ(m.FindString("n", &s), B_BAD_TYPE);
    EXPECT_EQ(m.FindInt32("n", 1, &i), B_BAD_INDEX);
    EXPECT_EQ(m.AddFloat("n", 1.0f), B_BAD_TYPE);  // a field keeps one type
    EXPECT_EQ(m.AddString("s", static_cast<const char*>(nullptr)), B_BAD_VALUE);
    EXPECT_EQ(m.FindInt32(nullptr, &i), B_BAD_VALUE);
    EXPECT_EQ(m.ReplaceInt32("missing", 1), B_NAME_NOT_FOUND);
    EXPECT_EQ(m.ReplaceBool("n", true), B_BAD_TYPE);
    EXPECT_EQ(m.RemoveName("missing"), B_NAME_NOT_FOUND);
}

TEST(Message, ReplaceRemoveAndEmpty) {
    BMessage m('repl');
    m.AddString("s", "short");
    const char* s;
    // The new text is longer than the old, so the field cannot simply be overwritten in place at
    // its former size.
    ASSERT_EQ(m.ReplaceString("s", "a much longer text than before"), B_OK);
    ASSERT_EQ(m.FindString("s", &s), B_OK);
    EXPECT_STREQ(s, "a much longer text than before");
    m.AddInt32("n", 1);
    m.AddInt32("n", 2);
    ASSERT_EQ(m.ReplaceInt32("n", 10), B_OK);  // the first value
    int32 i;
    // The second value must survive the replacement of the first, leaving 10 and 2.
    m.FindInt32("n", 1, &i);
    EXPECT_EQ(i, 2);
    m.FindInt32("n", &i);
    EXPECT_EQ(i, 10);
    EXPECT_EQ(m.RemoveName("s"), B_OK);
    EXPECT_FALSE(m.HasData("s"));
    EXPECT_TRUE(m.HasData("n", B_INT32_TYPE, 1));
    // Two values are stored, so index 1 exists and 2 does not; a wrong type also counts as having
    // no data.
    EXPECT_FALSE(m.HasData("n", B_INT32_TYPE, 2));
    EXPECT_FALSE(m.HasData("n", B_STRING_TYPE));
    m.MakeEmpty();
    EXPECT_TRUE(m.IsEmpty());
    // Emptying removes the fields but keeps the message's code.
    EXPECT_EQ(m.what, uint32('repl'));
}

TEST(Message, CopiesAreDeep) {
    BMessage inner('innr');
    inner.AddString("find", "41 42");
    BMessage original('orig');
    original.AddString("s", "one");
    original.AddMessage("inner", &inner);

    // Both ways of copying are taken before the original changes, so neither the replaced string
    // nor the added field may show up in them.
    BMessage copy(original);
    BMessage assigned;
    assigned = original;
    original.ReplaceString("s", "changed");
    original.AddInt32("later", 1);

    for (const BMessage* m : {&copy, &assigned}) {
        const char* s;
        ASSERT_EQ(m->FindString("s", &s), B_OK);
        EXPECT_STREQ(s, "one");
        EXPECT_FALSE(m->HasData("later"));
        EXPECT_EQ(m->what, uint32('orig'));
        // The nested message is read back from each copy, so its code and its own fields must have
        // been carried along.
        BMessage found;
        ASSERT_EQ(m->FindMessage("inner", &found), B_OK);
        EXPECT_EQ(found.what, uint32('innr'));
        ASSERT_EQ(found.FindString("find", &s), B_OK);
        EXPECT_STREQ(s, "41 42");
    }
}

}  // namespace
