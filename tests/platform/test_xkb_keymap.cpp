// What a key makes with Shift, read from a keymap in the text form a Wayland
// compositor sends: layouts compiled from the system's XKB rules.
#include <gtest/gtest.h>

#include <cstdlib>

#include <xkbcommon/xkbcommon.h>

#include <XkbKeymap.h>

namespace {

// The keymap of a layout (as "de" or "us,de") in XKB's text form; empty
// when the system's rules cannot compile it.
std::string keymap_text(const char* layout) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {"evdev", "pc105", layout, "", ""};
    xkb_keymap* keymap = context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    std::string text;
    if (keymap) {
        char* s = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        text = s;
        free(s);
    }
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return text;
}

TEST(XkbKeymap, ShiftedCharacterOfTheLayoutInForce) {
    // Linux input codes: 2 the "1" key, 11 the "0" key, 13 "=", 31 "S".
    struct Row {
        const char* label;
        const char* layout;
        uint32_t group;
        int code;
        const char* shifted;
    } rows[] = {
        {"us Shift+=", "us", 0, 13, "+"},
        {"de Shift+0", "de", 0, 11, "="},
        {"fr Shift+&", "fr", 0, 2, "1"},
        {"a letter", "fr", 0, 31, "S"},
        {"the second group", "us,de", 1, 11, "="},
        {"the first group", "us,de", 0, 11, ")"},
        {"no key", "us", 0, 0, ""},
    };
    for (const Row& row : rows) {
        const std::string text = keymap_text(row.layout);
        if (text.empty()) GTEST_SKIP() << "the system's XKB rules cannot compile " << row.layout;
        platform::XkbKeymap keymap;
        keymap.SetKeymap(text);
        keymap.SetGroup(row.group);
        EXPECT_EQ(keymap.ShiftedCharacter(row.code), row.shifted) << row.label;
    }
}

TEST(XkbKeymap, NothingKnownWithoutAKeymapThatCompiles) {
    platform::XkbKeymap keymap;
    EXPECT_EQ(keymap.ShiftedCharacter(11), "");
    keymap.SetKeymap(keymap_text("de"));
    keymap.SetKeymap("not a keymap");
    EXPECT_EQ(keymap.ShiftedCharacter(11), "");
}

}  // namespace
