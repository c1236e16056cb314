// A Command chord is named by the character its key makes on the user's
// layout; Shift stays a modifier of the shortcut only where it did not make
// that character (a letter's case does not count).
#include <gtest/gtest.h>

#include <ChordKey.h>
#include <InputDefs.h>

namespace {

TEST(ChordKey, NamedByTheCharacterTheLayoutMakes) {
    constexpr uint32 cmd = B_COMMAND_KEY | B_CONTROL_KEY, shift = B_SHIFT_KEY;
    struct Row {
        const char* label;
        const char* unshifted;
        const char* shifted;
        uint32 modifiers;
        const char* bytes;
        uint32 expected;
    } rows[] = {
        {"us Ctrl+=", "=", "+", cmd, "=", cmd},
        {"us Ctrl+Shift+= is Ctrl++", "=", "+", cmd | shift, "+", cmd},
        {"de Ctrl+Shift+0 is Ctrl+=", "0", "=", cmd | shift, "=", cmd},
        {"de Ctrl+0", "0", "=", cmd, "0", cmd},
        {"fr Ctrl+Shift+& is Ctrl+1", "&", "1", cmd | shift, "1", cmd},
        {"Ctrl+Shift+S keeps Shift", "s", "S", cmd | shift, "s", cmd | shift},
        {"de Ctrl+Shift+Ä keeps Shift", "\xC3\xA4", "\xC3\x84", cmd | shift, "\xC3\xA4", cmd | shift},
        {"Alt stays", "0", "=", cmd | shift | B_OPTION_KEY, "=", cmd | B_OPTION_KEY},
        {"shifted character unknown", "0", "", cmd | shift, "0", cmd | shift},
        {"Shift makes no other character", "0", "0", cmd | shift, "0", cmd | shift},
    };
    for (const Row& row : rows) {
        const platform::ChordKey chord = platform::chord_key(row.unshifted, row.shifted, row.modifiers);
        EXPECT_EQ(chord.bytes, row.bytes) << row.label;
        EXPECT_EQ(chord.modifiers, row.expected) << row.label;
    }
}

}  // namespace
