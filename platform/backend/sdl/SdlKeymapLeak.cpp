// Workaround, January 2027, for SDL before 2.30.8 ("wayland: Fix memory
// leaks", September 2024; Debian 12 ships 2.26.5): for each keymap the
// compositor sends, SDL's Wayland keyboard compiles the keymap and a compose
// table for the locale and never frees the ones before. A compose table is
// about 100 KB, and keymaps come often: every virtual keyboard (wtype, an
// on-screen keyboard, a KVM switch) brings its own, and the seat's keymap
// changes back when it goes. After some hundred they were megabytes that
// stayed.
//
// The program's own definitions come first in the dynamic lookup, and SDL
// links libxkbcommon directly: the same keymap text (and the same locale's
// compose table) is compiled once and then handed out again with one more
// reference. What SDL drops costs a reference, not a copy. Delete this file
// once the SDL we build on has the fix.
#include <dlfcn.h>

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

template <typename F>
F next_definition(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// A few distinct ones at most: the seat's own keymap and those of the
// virtual keyboards that come and go.
constexpr size_t kMaxKept = 16;

struct KeptKeymap {
    xkb_context* context;
    xkb_keymap_format format;
    int flags;
    std::string text;
    xkb_keymap* keymap;  // one reference is ours
};

struct KeptTable {
    xkb_context* context;
    std::string locale;
    int flags;
    xkb_compose_table* table;  // one reference is ours
};

// Kept to the process's end, past the static destructors: SDL may still hold
// what they name.
std::mutex keptLock;
std::vector<KeptKeymap>& keptKeymaps = *new std::vector<KeptKeymap>;
std::vector<KeptTable>& keptTables = *new std::vector<KeptTable>;

}  // namespace

extern "C" {

xkb_keymap* xkb_keymap_new_from_string(xkb_context* context, const char* text, xkb_keymap_format format,
                                       xkb_keymap_compile_flags flags) {
    using Real = decltype(&xkb_keymap_new_from_string);
    static const Real real = next_definition<Real>("xkb_keymap_new_from_string");
    if (!real) return nullptr;
    if (!context || !text) return real(context, text, format, flags);
    std::lock_guard guard(keptLock);
    for (const KeptKeymap& k : keptKeymaps) {
        if (k.context == context && k.format == format && k.flags == int(flags) && k.text == text)
            return xkb_keymap_ref(k.keymap);
    }
    xkb_keymap* keymap = real(context, text, format, flags);
    if (!keymap) return nullptr;
    if (keptKeymaps.size() >= kMaxKept) {
        xkb_keymap_unref(keptKeymaps.front().keymap);
        keptKeymaps.erase(keptKeymaps.begin());
    }
    keptKeymaps.push_back({context, format, int(flags), text, xkb_keymap_ref(keymap)});
    return keymap;
}

xkb_compose_table* xkb_compose_table_new_from_locale(xkb_context* context, const char* locale,
                                                     xkb_compose_compile_flags flags) {
    using Real = decltype(&xkb_compose_table_new_from_locale);
    static const Real real = next_definition<Real>("xkb_compose_table_new_from_locale");
    if (!real) return nullptr;
    if (!context || !locale) return real(context, locale, flags);
    std::lock_guard guard(keptLock);
    for (const KeptTable& k : keptTables) {
        if (k.context == context && k.flags == int(flags) && k.locale == locale) return xkb_compose_table_ref(k.table);
    }
    xkb_compose_table* table = real(context, locale, flags);
    if (!table) return nullptr;
    if (keptTables.size() >= kMaxKept) {
        xkb_compose_table_unref(keptTables.front().table);
        keptTables.erase(keptTables.begin());
    }
    keptTables.push_back({context, locale, int(flags), xkb_compose_table_ref(table)});
    return table;
}

}  // extern "C"
