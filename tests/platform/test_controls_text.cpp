// Text fields: typing through the allowed characters and the byte limit,
// editing keys, the clipboard, mouse selection, focus, the caret, Enter.
#include <gtest/gtest.h>

#include <Button.h>
#include <TextControl.h>
#include <TextView.h>

#include "ControlsFixture.h"

namespace {

// Feeds synthetic keys, clicks and clipboard text to text fields and compares the resulting text,
// selection and pixels. TextScene builds one window with two fields and a default button, gives
// the first field the focus, and reads state back under the window's lock. Input goes through the
// driver to the window, so it lands wherever the focus is at that moment. Rows of a table share
// one scene, so each has to reset the text, limit or allowed characters it depends on.
constexpr const char* kHexDigits = "0123456789ABCDEFabcdef ";

// Disallows everything before allowing the listed characters, so the result does not depend on
// what an earlier row left. The list ends in a space, which is why "4g1 Gx-bF" comes out as "41
// bF".
void restrict_to_hex(BTextView* view) {
    for (uint32 c = 1; c < 256; ++c)
        view->DisallowChar(c);
    for (const char* p = kHexDigits; *p; ++p)
        view->AllowChar(uint32(*p));
}

// Undoes restrict_to_hex for rows that reuse the same view.
void allow_all(BTextView* view) {
    for (uint32 c = 1; c < 256; ++c)
        view->AllowChar(c);
}

TEST(TextView, TextIsCopiedOutAndCutToTheByteLimitAtCharacterBoundaries) {
    BTextView view(BRect(0, 0, 99, 19), "text", BRect(0, 0, 99, 19), B_FOLLOW_NONE, B_WILL_DRAW);
    view.SetText("hello");
    char buffer[16];
    // Offset 3 with length 10 runs past the end and yields the two bytes that remain. An offset at
    // the end, or a negative one, yields an empty string.
    struct Row {
        int32 offset, length;
        const char* expected;
    } rows[] = {{0, 5, "hello"}, {1, 3, "ell"}, {3, 10, "lo"}, {5, 2, ""}, {-1, 2, ""}};
    for (const Row& row : rows) {
        // The buffer is reused, so an empty result must still write its terminator or the previous
        // row's text would show.
        view.GetText(row.offset, row.length, buffer);
        EXPECT_STREQ(buffer, row.expected) << row.offset << "," << row.length;
    }
    // SetText is not filtered by the allowed characters.
    restrict_to_hex(&view);
    view.SetText("xyz");
    EXPECT_STREQ(view.Text(), "xyz");
    // A smaller limit cuts the text, never inside a character.
    view.SetText("a\xC3\xA9\xE2\x82\xAC");  // a é €
    // The characters take 1, 2 and 3 bytes, 6 in all. A cut at 5 would split the last one, so 3
    // bytes stay.
    view.SetMaxBytes(5);
    EXPECT_STREQ(view.Text(), "a\xC3\xA9");
    // The limit of 5 still holds: of two 3-byte characters only the first fits.
    view.SetText("\xE2\x82\xAC\xE2\x82\xAC");
    EXPECT_STREQ(view.Text(), "\xE2\x82\xAC");
}

// A separate base listed before Scene, so the null defaults are set before Scene's constructor is
// given the lambda that fills the pointers. As members of TextScene they would be initialised
// after that constructor, losing anything stored during it.
struct TextParts {
    BTextControl* first = nullptr;
    BTextControl* second = nullptr;
    BButton* okay = nullptr;
};

struct TextScene : TextParts, Scene {
    TextScene()
        : Scene([this] {
              auto* w = new RecordingWindow(BRect(100, 100, 399, 199), "text");
              first = new BTextControl(BRect(10, 10, 200, 30), "first", "Find:", "", nullptr);
              first->SetDivider(50);
              second = new BTextControl(BRect(10, 45, 200, 66), "second", "Replace:", "", nullptr);
              second->SetDivider(50);
              okay = new BButton(BRect(210, 10, 280, 40), "okay", "OK", new BMessage('okay'));
              w->AddChild(first);
              w->AddChild(second);
              w->AddChild(okay);
              okay->MakeDefault(true);
              // Focus belongs to a window, so this follows AddChild. Tests can then type into the
              // first field without clicking it.
              first->MakeFocus(true);
              return w;
          }) {}

    std::string Text(BTextControl* control) {
        std::string text;
        Locked([&] { text = control->Text(); });
        return text;
    }
    // Offsets count bytes, low end first: selecting the é of "aéz" backwards still gives 1 and 3.
    // The -1 start values show up if nothing is filled in.
    std::pair<int32, int32> Selection(BTextControl* control) {
        int32 a = -1, b = -1;
        Locked([&] { control->TextView()->GetSelection(&a, &b); });
        return {a, b};
    }
    void Key(uint32 key, uint32 modifiers = 0) { driver.Key(window, key, modifiers); }
};

TEST(TextControl, TypingKeepsToTheAllowedCharactersAndTheByteLimit) {
    TextScene scene;
    struct Row {
        bool hex;
        // A refused character does not stop the typing. With a limit of 4, a and é take 3 bytes, €
        // is skipped, and b still fits as the fourth.
        int32 maxBytes;
        const char* typed;
        const char* expected;
    } rows[] = {
        {true, 255, "4g1 Gx-bF", "41 bF"},
        {true, 255, "\xC3\xA9\xE4\xB8\xAD", ""},  // é 中: nothing beyond the hex digits
        {false, 255, "Gx-\xC3\xA9", "Gx-\xC3\xA9"},
        {false, 4,
         "a\xC3\xA9\xE2\x82\xAC"
         "b",
         "a\xC3\xA9"
         "b"},  // € would pass 4 bytes: refused whole
        {true, 8, "123456789", "12345678"},
    };
    for (const Row& row : rows) {
        scene.Locked([&] {
            BTextView* view = scene.first->TextView();
            // Emptied first, so the previous row's text does not count against this row's limit.
            view->SetText("");
            view->SetMaxBytes(row.maxBytes);
            if (row.hex)
                restrict_to_hex(view);
            else
                allow_all(view);
        });
        scene.driver.Type(scene.window, row.typed);
        EXPECT_EQ(scene.Text(scene.first), row.expected) << row.typed;
    }
}

TEST(TextControl, EditingKeysMoveSelectAndDeleteByCharacters) {
    TextScene scene;
    struct Press {
        uint32 key;
        uint32 modifiers;
    };
    struct Row {
        const char* initial;  // the caret starts at its end
        std::vector<Press> keys;
        // Typed after the keys, so it replaces whatever they selected: Home and two Shift+Rights
        // select "he", and J turns "hello" into "Jllo" with the caret at 1.
        const char* typed;
        const char* expected;
        int32 selStart, selEnd;
    } rows[] = {
        {"hello", {{B_BACKSPACE, 0}}, "", "hell", 4, 4},
        {"hello", {{B_HOME, 0}, {B_DELETE, 0}}, "", "ello", 0, 0},
        {"hello", {{B_LEFT_ARROW, 0}, {B_LEFT_ARROW, 0}, {B_BACKSPACE, 0}}, "", "helo", 2, 2},
        {"hello", {{B_HOME, 0}, {B_RIGHT_ARROW, B_SHIFT_KEY}, {B_RIGHT_ARROW, B_SHIFT_KEY}}, "J", "Jllo", 1, 1},
        {"hello", {{B_LEFT_ARROW, B_SHIFT_KEY}, {B_LEFT_ARROW, B_SHIFT_KEY}}, "", "hello", 3, 5},
        {"hello", {{B_HOME, B_SHIFT_KEY}, {B_DELETE, 0}}, "", "", 0, 0},
        {"hello", {{B_HOME, B_SHIFT_KEY}, {B_RIGHT_ARROW, 0}}, "", "hello", 5, 5},  // collapses to the end
        {"a\xC3\xA9", {{B_BACKSPACE, 0}}, "", "a", 1, 1},
        {"\xC3\xA9z", {{B_HOME, 0}, {B_DELETE, 0}}, "", "z", 0, 0},
        {"a\xC3\xA9z", {{B_LEFT_ARROW, 0}, {B_LEFT_ARROW, B_SHIFT_KEY}}, "", "a\xC3\xA9z", 1, 3},
        {"ab", {{B_END, 0}, {B_HOME, B_SHIFT_KEY}}, "xy", "xy", 2, 2},
    };
    for (const Row& row : rows) {
        // The focus stays in the first field from row to row, so only the text and caret need
        // resetting.
        scene.Locked([&] { scene.first->SetText(row.initial); });
        for (const Press& p : row.keys)
            scene.Key(p.key, p.modifiers);
        scene.driver.Type(scene.window, row.typed);
        EXPECT_EQ(scene.Text(scene.first), row.expected) << row.initial << " -> " << row.expected;
        EXPECT_EQ(scene.Selection(scene.first), std::make_pair(row.selStart, row.selEnd)) << row.expected;
    }
}

TEST(TextControl, CutCopyAndPasteGoThroughTheClipboard) {
    TextScene scene;
    scene.Locked([&] { scene.first->SetText("hello"); });
    scene.Key('a', B_COMMAND_KEY);
    scene.Key('c', B_COMMAND_KEY);
    EXPECT_EQ(scene.driver.ClipboardText(), "hello");

    // Set from outside the field, so the paste has to read the clipboard and not a remembered
    // copy.
    scene.driver.SetClipboardText("XY");
    // Collapses the selection left by Command+A; otherwise the paste would replace "hello".
    scene.Key(B_END);
    scene.Key('v', B_COMMAND_KEY);
    EXPECT_EQ(scene.Text(scene.first), "helloXY");

    scene.Key(B_HOME, B_SHIFT_KEY);
    scene.Key('x', B_COMMAND_KEY);
    EXPECT_EQ(scene.Text(scene.first), "");
    EXPECT_EQ(scene.driver.ClipboardText(), "helloXY");

    // Pasting is not filtered by the allowed characters, only cut to the
    // byte limit at a character boundary.
    scene.Locked([&] {
        restrict_to_hex(scene.first->TextView());
        scene.first->TextView()->SetMaxBytes(6);
        scene.first->SetText("abc");
    });
    // Three bytes of room remain after "abc". The x takes one, € needs three and ends the paste,
    // and f is dropped although it would fit. Typing differs: it skips the refused character and
    // goes on.
    scene.driver.SetClipboardText(
        "x\xE2\x82\xAC"
        "f");
    scene.Key('v', B_COMMAND_KEY);
    EXPECT_EQ(scene.Text(scene.first), "abcx");
}

TEST(TextControl, ClicksFocusAndSelectTabMovesTheFocus) {
    TextScene scene;
    BRect field;  // the second control's text view, window coordinates
    scene.Locked([&] {
        scene.second->SetText("abcdef");
        BTextView* view = scene.second->TextView();
        field = view->ConvertToScreen(view->Bounds());
        // The driver takes window coordinates, so the window's origin is subtracted from the
        // screen rectangle.
        field.OffsetBy(-scene.window->Frame().left, -scene.window->Frame().top);
    });
    const float y = (field.top + field.bottom) / 2;
    // A click beyond the last character puts the caret at the end, offset 6.
    scene.driver.Click(scene.window, BPoint(field.right - 2, y));
    scene.Locked([&] { EXPECT_TRUE(scene.second->TextView()->IsFocus()); });
    EXPECT_EQ(scene.Selection(scene.second), std::make_pair(6, 6));

    // Shift keeps the anchor at 6 and extends the selection back to 0.
    scene.driver.Click(scene.window, BPoint(field.left + 1, y), B_SHIFT_KEY);
    EXPECT_EQ(scene.Selection(scene.second), std::make_pair(0, 6));
    scene.driver.Drag(scene.window, BPoint(field.left + 1, y), BPoint(field.right - 2, y));
    EXPECT_EQ(scene.Selection(scene.second), std::make_pair(0, 6));
    // The whole text is selected here, so 0,0 shows that a plain click collapses the selection.
    scene.driver.Click(scene.window, BPoint(field.left + 1, y));
    EXPECT_EQ(scene.Selection(scene.second), std::make_pair(0, 0));

    // Tab goes to the next field and selects its text; Shift+Tab comes back.
    scene.Locked([&] { scene.first->SetText("xyz"); });
    scene.Key(B_TAB, B_SHIFT_KEY);
    scene.Locked([&] { EXPECT_TRUE(scene.first->TextView()->IsFocus()); });
    EXPECT_EQ(scene.Selection(scene.first), std::make_pair(0, 3));
    scene.Key(B_TAB);
    scene.Locked([&] { EXPECT_TRUE(scene.second->TextView()->IsFocus()); });
}

TEST(TextControl, TheCaretBlinksWithPulsesWhileFocused) {
    TextScene scene;
    // The empty field's caret: the field starts at the divider, inside a
    // two-pixel well, its text two pixels in.
    const BPoint caret(10 + 50 + 2 + 2, 20);
    // The field is empty, so a dark pixel at this spot can only be the caret.
    auto dark = [&] { return scene.At(caret.x, caret.y).red < 128; };
    EXPECT_TRUE(dark());
    scene.driver.Pulse(scene.window);
    EXPECT_FALSE(dark());
    scene.driver.Pulse(scene.window);
    EXPECT_TRUE(dark());
    scene.driver.Type(scene.window, "");
    // The caret is visible at this point, so leaving the field has to erase it.
    scene.Key(B_TAB);  // the focus leaves: no caret
    EXPECT_FALSE(dark());
}

TEST(Button, EnterPressesTheDefaultButtonUnlessItIsDisabled) {
    TextScene scene;
    // The focus is in a text field, so the message can only come through the default button.
    scene.Key(B_ENTER);
    scene.Locked([&] {
        const auto& messages = static_cast<RecordingWindow*>(scene.window)->messages;
        // A failed ASSERT returns from this lambda only; the test goes on after it.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].what, uint32('okay'));
        void* source = nullptr;
        EXPECT_EQ(messages[0].FindPointer("source", &source), B_OK);
        EXPECT_EQ(source, scene.okay);
        EXPECT_TRUE(messages[0].HasData("when"));
        EXPECT_TRUE(scene.okay->IsDefault());
        scene.okay->SetEnabled(false);
    });
    scene.Key(B_ENTER);
    // The messages accumulate, so a count still at 1 means the second Enter added nothing.
    EXPECT_EQ(received(scene).size(), 1u);
}

}  // namespace
