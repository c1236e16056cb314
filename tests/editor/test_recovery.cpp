// Unsaved changes brought back after the program stopped: a child process
// runs the editor, makes changes, waits until its journal holds them and
// ends without a word (as a kill would end it); the next start offers them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include <Entry.h>

#include "EditorDriver.h"
#include "EditorTestSupport.h"
#include "JournalFormat.h"
#include "JournalReplay.h"
#include "PieceStore.h"
#include "SaveFaults.h"
#include "SaveSideFiles.h"

using apptest::Editor;
using apptest::ScratchDir;

namespace {

// The state folder a test's editors share, set for the test's length.
class StateHome {
public:
    StateHome() {
        const char* old = std::getenv("XDG_STATE_HOME");
        if (old != nullptr) previous = old;
        had = old != nullptr;
        setenv("XDG_STATE_HOME", dir.Path("state").c_str(), 1);
    }
    ~StateHome() {
        if (had)
            setenv("XDG_STATE_HOME", previous.c_str(), 1);
        else
            unsetenv("XDG_STATE_HOME");
    }
    std::string Folder() const { return dir.Path("state/tarnwicket/recovery"); }
    std::vector<std::string> Journals() const {
        std::vector<std::string> found;
        if (DIR* d = opendir(Folder().c_str())) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".twj") == 0)
                    found.push_back(Folder() + "/" + name);
            }
            closedir(d);
        }
        return found;
    }
    // Whether the one journal there, replayed on `base`, gives `bytes`.
    bool Holds(const std::string& base, const std::string& bytes) const {
        auto journals = Journals();
        if (journals.size() != 1) return false;
        std::string file = ScratchDir::ReadPath(journals[0]);
        auto c = JournalFormat::Read(reinterpret_cast<const unsigned char*>(file.data()), file.size());
        if (c.status != JournalFormat::ReadStatus::Ok) return false;
        JournalReplay replay(reinterpret_cast<const unsigned char*>(base.data()), int64_t(base.size()));
        if (replay.ApplyAll(c.records) != JournalReplay::Result::Applied) return false;
        std::string result(size_t(replay.Length()), '\0');
        replay.CopyTo(reinterpret_cast<unsigned char*>(result.data()));
        return result == bytes;
    }

    ScratchDir dir;

private:
    std::string previous;
    bool had = false;
};

// Runs the editor in a child on `paths` (at most one file), makes each
// step's changes and waits until its journal holds them, then kills it.
// `held`, when given, tells that instead of replaying the journal on the
// whole file (which a file far larger than memory cannot be read into).
void EditThenStop(const StateHome& state, std::vector<std::string> paths,
                  const std::vector<std::function<void(Editor&)>>& steps,
                  const std::function<bool(Editor&)>& held = {}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        auto report = [&](const std::string& problem) {
            ssize_t ignored = write(fds[1], problem.data(), problem.size());
            (void)ignored;
            _exit(1);
        };
        Editor editor(paths);
        for (const auto& step : steps) {
            step(editor);
            if (::testing::Test::HasFailure()) report("a step failed");
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            if (held) {
                while (!held(editor)) {
                    if (std::chrono::steady_clock::now() > deadline) report("the journal never held the changes");
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                continue;
            }
            // The file as the journal's changes start from it (read back by a revert).
            std::string base = paths.empty() ? "" : ScratchDir::ReadPath(paths[0]);
            auto titles = editor.DocumentTitles();
            if (titles.size() != 1) report("not one window");
            std::string bytes = editor.Bytes(editor.Document(titles[0]));
            while (!state.Holds(base, bytes)) {
                if (std::chrono::steady_clock::now() > deadline) report("the journal never held the changes");
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        raise(SIGKILL);  // no quit, no save: killed
    }
    close(fds[1]);
    std::string problem;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        problem.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(problem, "");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended otherwise";
}

std::string AnswerOffer(Editor& editor, const std::string& button) {
    editor.driver.WaitForIdle();
    std::string text = editor.driver.AlertText();
    if (!text.empty()) editor.driver.AnswerAlert(button);
    editor.driver.WaitForIdle();
    return text;
}

const std::string kOffer = "Unsaved changes to \"";

}  // namespace

// Typed at the start and the end of a file, then stopped: recovered at the
// next start with and without the file named, saved as the user saw it.
TEST(Recovery, ChangesToAFileComeBackAndSave) {
    for (bool named : {false, true}) {
        StateHome state;
        std::string path = state.dir.Write("doc.bin", apptest::Bytes({0x10, 0x20, 0x30}));
        EditThenStop(state, {path}, {[](Editor& e) {
                         HEWindow* w = e.Document("doc.bin");
                         e.driver.Type(w, "AB");  // at the start
                         e.Command(w, B_DOWN_ARROW);
                         e.driver.Type(w, "CD");
                         e.driver.Key(w, B_BACKSPACE);
                         e.driver.Type(w, "E");
                     }});
        Editor editor(named ? std::vector<std::string>{path} : std::vector<std::string>{});
        std::string text = AnswerOffer(editor, "Recover");
        EXPECT_EQ(text.rfind(kOffer + "doc.bin\" were kept when Tarnwicket stopped.\nThey were last made on ", 0), 0u)
            << text;
        EXPECT_NE(text.find(" and add 2 bytes."), std::string::npos) << text;
        EXPECT_EQ(editor.DocumentTitles(), std::vector<std::string>{"doc.bin"}) << "named: " << named;
        HEWindow* w = editor.Document("doc.bin");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(editor.Bytes(w), apptest::Bytes({0xAB, 0x10, 0x20, 0x30, 0xE0}));
        EXPECT_TRUE(editor.Modified(w));
        EXPECT_EQ(state.dir.Read("doc.bin"), apptest::Bytes({0x10, 0x20, 0x30})) << "recovering saved";
        // The journal goes on (the caret starts at the top): one more change,
        // and saving ends it.
        editor.driver.Type(w, "F");
        editor.Command(w, 's');
        EXPECT_EQ(state.dir.Read("doc.bin"), apptest::Bytes({0xF0, 0xAB, 0x10, 0x20, 0x30, 0xE0}));
        EXPECT_TRUE(state.Journals().empty());
    }
}

// A save in place killed half way through its rewrite, the change it was
// saving still in the journal: at the next start, with and without the file
// named, the file's old content is put back first, the change comes back on
// it, and saving then writes the document.
TEST(Recovery, AnInterruptedSaveIsPutBackAndItsChangesComeBackOnIt) {
    const std::string old = savetest::Pattern(size_t(3) << 20);
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "at start");
        StateHome state;
        std::string path = state.dir.Write("doc.bin", old);
        // A second name: the save rewrites the file in place.
        ASSERT_EQ(link(path.c_str(), state.dir.Path("other.bin").c_str()), 0);
        EditThenStop(state, {path},
                     {[](Editor& e) { e.driver.Type(e.Document("doc.bin"), "AB"); },
                      [](Editor& e) {
                          // Once the backup has its name, the rewrite's first write is cut half way.
                          faults::during = [] { faults::Arm({"write", 1, false, faults::Act::KillHalfway}); };
                          faults::Arm({"rename", 1, false, faults::Act::Call});
                          e.Command(e.Document("doc.bin"), 's');
                      }});
        ASSERT_FALSE(state.dir.Read("doc.bin") == old) << "the save was not cut short in its rewrite";
        std::vector<std::string> backups = SaveSideFiles::FindBackups(path);
        ASSERT_EQ(backups.size(), 1u);

        Editor editor(named ? std::vector<std::string>{path} : std::vector<std::string>{});
        EXPECT_EQ(AnswerOffer(editor, "Put Back"), HEWindow::PutBackText("doc.bin", backups));
        std::string text = AnswerOffer(editor, "Recover");
        EXPECT_EQ(text.rfind(kOffer + "doc.bin\" were kept when Tarnwicket stopped.\n", 0), 0u) << text;
        HEWindow* w = editor.Document("doc.bin");
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(editor.Bytes(w) == "\xAB" + old);
        EXPECT_TRUE(editor.Modified(w));
        EXPECT_TRUE(state.dir.Read("doc.bin") == old) << "put back as it was";
        // The window's journal started afresh on the file put back: a stop
        // now brings the same document back, not the file twice.
        EXPECT_TRUE(state.Holds(old, "\xAB" + old));
        EXPECT_EQ(SaveSideFiles::FindBackups(path), std::vector<std::string>{});
        editor.Command(w, 's');
        EXPECT_EQ(editor.driver.AlertText(), "");
        EXPECT_TRUE(state.dir.Read("doc.bin") == "\xAB" + old);
        EXPECT_TRUE(state.Journals().empty());
    }
}

// Everything an untitled window held, with paste, cut, Replace All and Undo.
TEST(Recovery, AnUntitledWindowComesBackWhole) {
    StateHome state;
    EditThenStop(state, {}, {[](Editor& e) {
                     HEWindow* w = e.Document("Untitled 1");
                     e.driver.Type(w, "00112233");
                     e.driver.SetClipboardText("aa bb");
                     e.Command(w, 'v');
                     e.driver.Key(w, B_LEFT_ARROW, B_SHIFT_KEY);
                     e.Command(w, 'x');  // cuts BB
                     BMessage all(kCmdReplaceAll);
                     all.AddString("find", "11");
                     all.AddString("replace", "4444");
                     all.AddBool("stringmode", false);
                     w->PostMessage(&all);
                     e.driver.WaitForIdle();
                     e.driver.Type(w, "5");
                     e.Command(w, 'z');  // back to the checkpoint before the replacement
                 }});
    Editor editor;
    std::string text = AnswerOffer(editor, "Recover");
    EXPECT_EQ(text.rfind(kOffer + "Untitled\" were kept", 0), 0u) << text;
    EXPECT_EQ(editor.DocumentTitles(), std::vector<std::string>{"Untitled 1"});
    HEWindow* w = editor.Document("Untitled 1");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(editor.Bytes(w), apptest::Bytes({0x00, 0x11, 0x22, 0x33, 0xAA}));
    EXPECT_TRUE(editor.Modified(w));
}

TEST(Recovery, DiscardedChangesGoAndTheFileOpensAsItIs) {
    StateHome state;
    std::string path = state.dir.Write("doc.bin", "abc");
    EditThenStop(state, {path}, {[](Editor& e) { e.driver.Type(e.Document("doc.bin"), "12"); }});
    Editor editor({path});
    EXPECT_EQ(AnswerOffer(editor, "Discard").rfind(kOffer, 0), 0u);
    EXPECT_EQ(editor.Bytes(editor.Document("doc.bin")), "abc");
    EXPECT_TRUE(state.Journals().empty());
}

// The file was written by someone else since: changes that replaced all of
// it go to an untitled window; changes to some of its bytes are kept.
TEST(Recovery, AChangedFileIsToldAndOnlyWholeChangesRecover) {
    struct Row {
        const char* name;
        bool replaceAll;  // select all, then paste
        const char* answer;
        const char* says;
        bool kept;
    } rows[] = {
        {"typed into", false, "Keep", "They cannot be applied to the file as it is now.", true},
        {"pasted over all", true, "Recover as Untitled", "They hold the whole document", false},
    };
    for (const Row& row : rows) {
        StateHome state;
        std::string path = state.dir.Write("doc.bin", "abcdef");
        EditThenStop(state, {path}, {[&](Editor& e) {
                         HEWindow* w = e.Document("doc.bin");
                         if (row.replaceAll) {
                             e.Command(w, 'a');
                             e.driver.SetClipboardText("0102");
                             e.Command(w, 'v');
                         } else {
                             e.driver.Type(w, "7");
                         }
                     }});
        std::vector<std::string> before = state.Journals();
        ASSERT_EQ(before.size(), 1u);
        state.dir.Write("doc.bin", "changed by another program");
        Editor editor;
        std::string text = AnswerOffer(editor, row.answer);
        EXPECT_NE(text.find("but the file has changed since."), std::string::npos) << row.name << ": " << text;
        EXPECT_NE(text.find(row.says), std::string::npos) << row.name << ": " << text;
        EXPECT_EQ(access(before[0].c_str(), F_OK) == 0, row.kept) << row.name;
        if (!row.kept) {
            HEWindow* w = editor.Document("Untitled 1");
            ASSERT_NE(w, nullptr) << row.name;
            EXPECT_EQ(editor.Bytes(w), apptest::Bytes({0x01, 0x02}));
            EXPECT_TRUE(editor.Modified(w));
            EXPECT_EQ(editor.DocumentTitles(), std::vector<std::string>{"Untitled 1"}) << row.name;
        } else {
            // Kept: asked again when the file is opened, which then opens as it is.
            entry_ref ref;
            ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
            BMessage refs(B_REFS_RECEIVED);
            refs.AddRef("refs", &ref);
            be_app->PostMessage(&refs);
            text = AnswerOffer(editor, "Keep");
            EXPECT_NE(text.find("but the file has changed since."), std::string::npos) << row.name << ": " << text;
            EXPECT_EQ(editor.Bytes(editor.Document("doc.bin")), "changed by another program");
        }
    }
}

TEST(Recovery, ADamagedJournalIsRefusedWhole) {
    StateHome state;
    std::string path = state.dir.Write("doc.bin", "abc");
    EditThenStop(state, {path},
                 {[](Editor& e) { e.driver.Type(e.Document("doc.bin"), "12"); },
                  [](Editor& e) { e.driver.Type(e.Document("doc.bin"), "34"); }});
    auto journals = state.Journals();
    ASSERT_EQ(journals.size(), 1u);
    std::string bytes = ScratchDir::ReadPath(journals[0]);
    // Past the preamble and the header's frame: the first change's frame,
    // with the second one after it.
    // A frame: its body's length as a varint, a checksum, the body.
    auto bodyAt = [&](size_t at) {
        while (uint8_t(bytes[at]) & 0x80)
            at++;
        return at + 1 + 4;
    };
    auto length = [&](size_t at) {
        size_t n = 0;
        for (int shift = 0;; shift += 7, at++) {
            n |= size_t(uint8_t(bytes[at]) & 0x7F) << shift;
            if ((uint8_t(bytes[at]) & 0x80) == 0) return n;
        }
    };
    size_t first = bodyAt(8) + length(8);
    ASSERT_LT(bodyAt(first) + length(first), bytes.size());
    bytes[bodyAt(first)] ^= 0x55;
    std::ofstream(journals[0], std::ios::binary | std::ios::trunc) << bytes;
    Editor editor({path});
    editor.driver.WaitForIdle();
    std::string text = AnswerOffer(editor, "Discard");
    EXPECT_NE(text.find("cannot be used: it is damaged."), std::string::npos) << text;
    EXPECT_EQ(editor.Bytes(editor.Document("doc.bin")), "abc");
    EXPECT_TRUE(state.Journals().empty());
}

// A state folder that cannot be made: told once, the window works on and
// saves.
TEST(Recovery, AJournalThatCannotBeWrittenIsToldOnce) {
    StateHome state;
    std::string blocker = state.dir.Write("state", "a file where the folder would be");
    std::string path = state.dir.Write("doc.bin", "abc");
    Editor editor({path});
    HEWindow* w = editor.Document("doc.bin");
    editor.driver.Type(w, "12");
    std::string text;
    for (int i = 0; i < 200 && text.empty(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        editor.driver.WaitForIdle();
        text = editor.driver.AlertText();
    }
    EXPECT_EQ(text.rfind("Unsaved changes to \"doc.bin\" can no longer be kept for recovery", 0), 0u) << text;
    editor.driver.AnswerAlert("OK");
    editor.driver.Type(w, "34");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    editor.driver.WaitForIdle();
    EXPECT_EQ(editor.driver.AlertText(), "");
    editor.Command(w, 's');
    EXPECT_EQ(state.dir.Read("doc.bin"), std::string("\x12\x34", 2) + "abc");
}

// A revert leaves nothing unsaved: the journal goes, and the next change
// starts one over the file as read back, which is what comes back.
TEST(Recovery, ARevertEndsTheJournalAndTheNextChangeStartsAnother) {
    StateHome state;
    std::string path = state.dir.Write("doc.bin", "abc");
    EditThenStop(state, {path}, {[&](Editor& e) {
                     HEWindow* w = e.Document("doc.bin");
                     e.driver.Type(w, "12");
                     auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                     while (state.Journals().empty() && std::chrono::steady_clock::now() < deadline)
                         std::this_thread::sleep_for(std::chrono::milliseconds(10));
                     state.dir.Write("doc.bin", "xyz");  // the file as it will be read back
                     ASSERT_TRUE(e.driver.ChooseMenuItem(w, "File/Revert" + std::string(apptest::kEllipsis)));
                     ASSERT_TRUE(e.driver.AnswerAlert("Revert"));
                     EXPECT_TRUE(state.Journals().empty()) << "a reverted document's journal stays";
                     e.driver.Type(w, "34");
                 }});
    Editor editor;
    std::string text = AnswerOffer(editor, "Recover");
    EXPECT_EQ(text.rfind(kOffer + "doc.bin\"", 0), 0u) << text;
    EXPECT_NE(text.find("add 1 byte."), std::string::npos) << text;
    HEWindow* w = editor.Document("doc.bin");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(editor.Bytes(w), "\x34xyz");
}

namespace {

constexpr int64 kGiB = int64(1) << 30;
constexpr int64 kMiB = int64(1) << 20;

// A file far past what memory holds, sparse, with marks that show where its
// bytes moved to.
struct BigFile {
    std::string path;
    static constexpr int64 kSize = 8 * kGiB;
    explicit BigFile(const ScratchDir& dir) : path(dir.Path("huge.bin")) {
        int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        bool ok = fd >= 0 && ftruncate(fd, off_t(kSize)) == 0;
        for (auto [at, mark] : std::vector<std::pair<int64, std::string>>{{0, "head"},
                                                                          {3 * kGiB, "M1"},
                                                                          {5 * kGiB - 2, "C"},
                                                                          {5 * kGiB - 1 + kMiB, "DE"},
                                                                          {7 * kGiB, "M2"},
                                                                          {kSize - 4, "tail"}})
            ok = ok && pwrite(fd, mark.data(), mark.size(), off_t(at)) == ssize_t(mark.size());
        if (fd >= 0) close(fd);
        EXPECT_TRUE(ok) << "no sparse file of 8 GiB here";
    }
};

// What the document must hold: its length and bytes at some places.
struct Model {
    int64 length;
    std::vector<std::pair<int64, std::string>> places;
};

// `count` bytes at `at` of what the only journal there makes of `file`,
// read through the replay's runs (the file's own bytes read where they
// lie), and the result's length in *length; empty when there is no one
// readable journal.
std::string JournalGives(const StateHome& state, const std::string& file, int64 at, int64 count, int64* length) {
    auto journals = state.Journals();
    if (journals.size() != 1) return "";
    std::string bytes = ScratchDir::ReadPath(journals[0]);
    auto c = JournalFormat::Read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    struct stat st;
    if (c.status != JournalFormat::ReadStatus::Ok || stat(file.c_str(), &st) != 0) return "";
    JournalReplay replay(JournalReplay::BaseReader(), int64(st.st_size));
    if (replay.ApplyAll(c.records) != JournalReplay::Result::Applied) return "";
    *length = replay.Length();
    int fd = open(file.c_str(), O_RDONLY);
    std::string out;
    int64 pos = 0;
    replay.ForEachRun([&](const JournalReplay::Run& run) {
        int64 from = std::max(at, pos), to = std::min(at + count, pos + run.length);
        if (from < to) {
            std::string part(size_t(to - from), '\0');
            if (run.bytes != nullptr)
                memcpy(part.data(), run.bytes + (from - pos), part.size());
            else if (pread(fd, part.data(), part.size(), off_t(run.baseOffset + from - pos)) != ssize_t(part.size()))
                part.clear();
            out += part;
        }
        pos += run.length;
        return pos < at + count;
    });
    close(fd);
    return out;
}

bool JournalHolds(const StateHome& state, const std::string& file, const Model& model) {
    for (const auto& [at, bytes] : model.places) {
        int64 length = -1;
        if (JournalGives(state, file, at, int64(bytes.size()), &length) != bytes || length != model.length)
            return false;
    }
    return true;
}

std::string DocumentAt(Editor& editor, HEWindow* w, int64 at, size_t count) {
    return editor.Read(w, [&] {
        std::string bytes(count, '?');
        if (Editor::Pane(w)->document->Read(at, int64(count), reinterpret_cast<unsigned char*>(bytes.data())) != 0)
            bytes = "(unreadable)";
        return bytes;
    });
}

void ExpectDocument(Editor& editor, HEWindow* w, const Model& model, const std::string& when) {
    EXPECT_EQ(editor.Read(w, [&] { return Editor::Pane(w)->document->Length(); }), model.length) << when;
    for (const auto& [at, bytes] : model.places)
        EXPECT_EQ(DocumentAt(editor, w, at, bytes.size()), bytes) << when << ", at " << at;
}

void Select(Editor& editor, HEWindow* w, int64 start, int64 end) {
    editor.driver.WithLocked(w, [&] { Editor::Pane(w)->Select(start, end); });
}

}  // namespace

// A file read on demand, far larger than memory: typed at its start and at
// 4 GiB, 1 MiB deleted, a paste, then the program killed. Recovered, the
// document is the file's pieces with the changes, not a copy; Undo comes
// back to it; a second kill after one more change brings all of it back
// from the journal that went on; saving writes it, holes kept.
TEST(Recovery, ChangesToAFileLargerThanMemoryComeBackOnTheFileReadOnDemand) {
    StateHome state;
    BigFile file(state.dir);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const Model first{BigFile::kSize + 2 - kMiB,
                      {{0, "\x12head"},
                       {3 * kGiB + 1, "M1"},
                       {4 * kGiB - 1, std::string("\0\x7A\0", 3)},
                       {5 * kGiB - 1, "CDE"},
                       {6 * kGiB - 1, std::string("\0\xAA\xBB\0", 4)},
                       {7 * kGiB + 2 - kMiB, "M2"},
                       {BigFile::kSize + 2 - kMiB - 5, std::string("\0tail", 5)}}};
    EditThenStop(state, {file.path}, {[](Editor& e) {
                     HEWindow* w = e.Document("huge.bin");
                     e.driver.Type(w, "12");  // inserted at the start
                     Select(e, w, 4 * kGiB, 4 * kGiB + 1);
                     e.driver.Type(w, "7A");  // over the selected byte
                     Select(e, w, 5 * kGiB, 5 * kGiB + kMiB);
                     e.driver.Key(w, B_DELETE);
                     Select(e, w, 6 * kGiB, 6 * kGiB + 1);
                     e.driver.SetClipboardText("aa bb");
                     e.Command(w, 'v');
                 }},
                 [&](Editor&) { return JournalHolds(state, file.path, first); });

    // Recovered in a child, one more change, and killed again.
    Model second = first;
    second.places.push_back({7 * kGiB, "\x5A"});
    EditThenStop(state, {}, {[&](Editor& e) {
                     EXPECT_EQ(AnswerOffer(e, "Recover").rfind(kOffer + "huge.bin\" were kept", 0), 0u);
                     HEWindow* w = e.Document("huge.bin");
                     ASSERT_NE(w, nullptr);
                     ExpectDocument(e, w, first, "recovered");
                     Select(e, w, 7 * kGiB, 7 * kGiB + 1);
                     e.driver.Type(w, "5A");
                 }},
                 [&](Editor&) { return JournalHolds(state, file.path, second); });

    Editor editor;
    std::string text = AnswerOffer(editor, "Recover");
    EXPECT_EQ(text.rfind(kOffer + "huge.bin\" were kept", 0), 0u) << text;
    EXPECT_NE(text.find("remove 1048574 bytes."), std::string::npos) << text;
    HEWindow* w = editor.Document("huge.bin");
    ASSERT_NE(w, nullptr);
    ExpectDocument(editor, w, second, "recovered twice");
    EXPECT_TRUE(editor.Modified(w));
    editor.driver.WithLocked(w, [&] {
        auto* pieces = dynamic_cast<const PieceStore*>(&Editor::Pane(w)->document->Bytes());
        ASSERT_NE(pieces, nullptr) << "copied out of the file";
        EXPECT_NE(pieces->File(), nullptr) << "no longer read on demand";
        EXPECT_LE(pieces->PieceCount(), 16) << "the changes made as pieces";
    });

    // Undo goes back to the recovered document, not to the file.
    Select(editor, w, 0, 0);
    editor.driver.Type(editor.Document("huge.bin"), "FF");
    editor.Command(w, 'z');
    ExpectDocument(editor, w, second, "undone");

    editor.Command(w, 's');
    EXPECT_EQ(editor.driver.AlertText(), "");
    EXPECT_FALSE(editor.Modified(w));
    struct stat st;
    ASSERT_EQ(stat(file.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, second.length);
    EXPECT_LE(int64(st.st_blocks) * 512, 8 * kMiB) << "the holes stay holes";
    for (const auto& [at, bytes] : second.places)
        EXPECT_EQ(apptest::ReadFileAt(file.path, at, bytes.size()), bytes) << "saved, at " << at;
    EXPECT_TRUE(state.Journals().empty());
}

// Such a file changed since: changes that replaced all of it come back
// whole in an untitled window, without the file being read.
TEST(Recovery, ChangesThatReplacedAFileLargerThanMemoryComeBackAsUntitled) {
    StateHome state;
    BigFile file(state.dir);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const Model whole{2, {{0, "\x01\x02"}}};
    EditThenStop(state, {file.path}, {[](Editor& e) {
                     HEWindow* w = e.Document("huge.bin");
                     e.Command(w, 'a');
                     e.driver.SetClipboardText("0102");
                     e.Command(w, 'v');
                 }},
                 [&](Editor&) { return JournalHolds(state, file.path, whole); });
    int fd = open(file.path.c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, "changed", 7, 0), 7);
    close(fd);
    Editor editor;
    std::string text = AnswerOffer(editor, "Recover as Untitled");
    EXPECT_NE(text.find("They hold the whole document"), std::string::npos) << text;
    HEWindow* w = editor.Document("Untitled 1");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(editor.Bytes(w), "\x01\x02");
    EXPECT_EQ(apptest::ReadFileAt(file.path, 0, 7), "changed");
}
