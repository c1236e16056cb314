// Copy, Cut and Paste of blocks larger than the memory left to the process:
// each is refused (a beep, or nothing inserted) with the document as it was,
// and the program goes on; nothing throws out of the clipboard's paths.
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include <Sanitizers.h>

#include "PaneScenario.h"

using panetest::OneDocument;

namespace {

// The address space the process has mapped now, in bytes.
size_t MappedBytes() {
    size_t kib = 0;
    if (FILE* status = fopen("/proc/self/status", "r")) {
        char line[256];
        while (fgets(line, sizeof line, status) != nullptr)
            if (sscanf(line, "VmSize: %zu kB", &kib) == 1) break;
        fclose(status);
    }
    return kib * 1024;
}

}  // namespace

TEST(PaneClipboardMemory, CopyCutAndPastePastTheMemoryLimitChangeNothing) {
    EXPECT_CHILD_OK([]() -> std::string {
#if defined(TW_ADDRESS_SANITIZER) || defined(TW_THREAD_SANITIZER)
        // Their allocators end the process when the address space runs out.
        return "SKIP an address space limit under a sanitizer";
#endif
        constexpr int32 kLength = 32 << 20;  // its hex text: 80 MiB
        OneDocument doc(std::string(size_t(kLength), 'x'));
        {
            // Another program's text, larger than the room left below.
            std::string text(240 << 20, '7');
            doc.driver().SetClipboardText(text);
        }
        struct rlimit limit;
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = MappedBytes() + (48 << 20);
        if (setrlimit(RLIMIT_AS, &limit) != 0) return "SKIP no address space limit";
        auto length = [&] { return doc.Read([&] { return doc.Pane()->document->Length(); }); };

        doc.driver().Key(doc.w, 'a', B_COMMAND_KEY);
        doc.driver().ResetBeepCount();
        doc.editor.Command(doc.w, 'c');
        if (doc.driver().BeepCount() != 1) return "Copy did not beep";
        doc.editor.Command(doc.w, 'x');
        if (doc.driver().BeepCount() != 2 || length() != kLength || !doc.State().has)
            return "Cut deleted what it could not copy";

        doc.driver().Key(doc.w, B_DOWN_ARROW, B_COMMAND_KEY);
        doc.editor.Command(doc.w, 'v');
        if (length() != kLength) return "Paste changed the length to " + std::to_string(length());
        return "";
    });
}
