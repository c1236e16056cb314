// The application object on a stand-in display: launch references before
// ReadyToRun, quitting through QuitRequested, cursors and the clipboard.
#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <Application.h>
#include <Backend.h>
#include <Clipboard.h>

namespace {

// Just enough of a display: an event loop that waits for Stop, a cursor and a
// clipboard string.
class FakeBackend : public platform::Backend {
public:
    // Fills in errorText on failure alone; the exit test below looks for the start of that text on
    // stderr.
    status_t Init(std::string* errorText) override {
        if (failInit) *errorText = "No display: DISPLAY is not set.";
        return failInit ? B_ERROR : B_OK;
    }
    void Run() override {
        std::unique_lock<std::mutex> g(mutex);
        // The predicate is checked before the first wait, so a Stop that came earlier lets Run
        // return at once, and a spurious wakeup goes back to waiting. Nothing resets stopped, so
        // one instance serves one run.
        cv.wait(g, [this] { return stopped; });
    }
    void Stop() override {
        std::lock_guard<std::mutex> g(mutex);
        stopped = true;  // may come before Run
        cv.notify_all();
    }
    std::unique_ptr<platform::BackendWindow> CreateWindow(const platform::BackendWindowOptions&,
                                                          platform::BackendWindowListener*) override {
        return nullptr;
    }
    void Beep() override {}
    uint32 Modifiers() override { return 0; }
    void SetCursor(int32 c) override { cursor = c; }
    std::string ClipboardText() override {
        // Counted so that the clipboard test can tell a fetch of the system's text from an answer
        // out of the clipboard's own copy.
        reads++;
        return clipboard;
    }
    void SetClipboardText(const std::string& text) override { clipboard = text; }
    void ScreenSize(int32* w, int32* h) override { *w = 1280, *h = 1024; }
    float ScaleFactor() override { return 1; }

    bool failInit = false;
    // Starts outside the values 0, 1 and 2 that the cursor test expects, so a SetCursor that did
    // not arrive cannot pass for one that did.
    int32 cursor = -1;
    std::string clipboard;
    int reads = 0;

private:
    std::mutex mutex;
    std::condition_variable cv;
    bool stopped = false;
};

FakeBackend* InstallFakeBackend() {
    auto backend = std::make_unique<FakeBackend>();
    FakeBackend* raw = backend.get();
    platform::set_backend(std::move(backend));
    return raw;
}

// Records its hooks (all on the application's thread; read after Run returns).
class RecordingApp : public BApplication {
public:
    RecordingApp() : BApplication("application/x-vnd.test") {}
    void ReadyToRun() override {
        events.push_back("ready");
        // Posts one quit message for each answer QuitRequested is to give. The last one is agreed
        // to, which ends Run without help from outside.
        for (int i = 0; i < quitAttempts; i++)
            PostMessage(B_QUIT_REQUESTED);
    }
    void RefsReceived(BMessage* m) override {
        int32 count = 0;
        m->GetInfo("refs", nullptr, &count);
        // One message may carry several refs: all are appended in order, but a single "refs" event
        // is recorded. Two launch paths in one message thus give one event and two entries in
        // refs.
        for (int32 i = 0; i < count; i++) {
            entry_ref ref;
            m->FindRef("refs", i, &ref);
            refs.push_back(ref);
        }
        events.push_back("refs");
    }
    void AboutRequested() override { events.push_back("about"); }
    bool QuitRequested() override {
        events.push_back("quit?");
        // Counts the call first, then compares: with quitAttempts at 3 the answers are false for 1
        // and 2 and true for 3.
        return ++asked >= quitAttempts;
    }
    void MessageReceived(BMessage* m) override {
        if (m->what == 'earl') events.push_back("early");
    }

    int quitAttempts = 1;
    int asked = 0;
    std::vector<std::string> events;
    std::vector<entry_ref> refs;
};

// Each test gets a fresh stand-in display and no launch paths; the default
// backend comes back afterwards for the tests that follow in this process.
class Application : public testing::Test {
protected:
    void SetUp() override {
        backend = InstallFakeBackend();
        // The paths are set through a static function, before an application object exists, so
        // they are cleared here to keep one test's paths out of the next.
        BApplication::SetLaunchPaths({});
    }
    void TearDown() override { platform::set_backend(nullptr); }
    FakeBackend* backend = nullptr;
};
using Clipboard = Application;

// The directory against which the tests expect relative paths to be resolved.
std::string Cwd() { return std::filesystem::current_path().string(); }

TEST_F(Application, LaunchPathsArriveAsRefsBeforeReadyToRun) {
    // Has to come before Run, which delivers the paths. One is absolute and the other relative, to
    // cover both ways of finding the directory.
    BApplication::SetLaunchPaths({"/no/such/dir/file.bin", "relative.bin"});
    RecordingApp app;
    app.PostMessage('earl');  // posted before Run: comes after the launch messages
    app.Run();
    EXPECT_EQ(app.events, (std::vector<std::string>{"refs", "ready", "early", "quit?"}));
    ASSERT_EQ(app.refs.size(), 2u);
    EXPECT_EQ(app.refs[0], entry_ref("/no/such/dir", "file.bin"));  // names nothing: still a ref
    EXPECT_EQ(app.refs[1], entry_ref(Cwd(), "relative.bin"));
}

TEST_F(Application, WithoutPathsOnlyReadyToRun) {
    RecordingApp app;
    app.Run();
    // No "refs" event at all is expected, not one with an empty list.
    EXPECT_EQ(app.events, (std::vector<std::string>{"ready", "quit?"}));
}

TEST_F(Application, QuitRequestedFalseKeepsItRunning) {
    RecordingApp app;
    app.quitAttempts = 3;  // refuses twice, agrees the third time
    app.Run();
    EXPECT_EQ(app.events, (std::vector<std::string>{"ready", "quit?", "quit?", "quit?"}));
}

TEST_F(Application, AboutRequestedAndMessengerToTheApplication) {
    class App : public RecordingApp {
    public:
        // Replaces the inherited hook, so the quit message comes from the messenger alone. It is
        // sent after the about message, and the expected events show that the order is kept. With
        // quitAttempts still 1, the first request is agreed to.
        void ReadyToRun() override {
            events.push_back("ready");
            be_app_messenger.SendMessage(B_ABOUT_REQUESTED);
            be_app_messenger.SendMessage(B_QUIT_REQUESTED);
        }
    } app;
    // The global pointer is set by the constructor, before Run.
    EXPECT_EQ(be_app, &app);
    app.Run();
    EXPECT_EQ(app.events, (std::vector<std::string>{"ready", "about", "quit?"}));
}

TEST_F(Application, CursorsReachTheBackend) {
    RecordingApp app;
    // Run is not called in this test: the cursor has to reach the backend straight from SetCursor.
    app.SetCursor(B_I_BEAM_CURSOR);
    EXPECT_EQ(backend->cursor, 1);
    app.SetCursor(B_HAND_CURSOR);
    EXPECT_EQ(backend->cursor, 2);
    app.SetCursor(nullptr);
    EXPECT_EQ(backend->cursor, 0);
}

TEST_F(Application, WithoutADisplayItSaysSoAndExits) {
    // In this style the child starts the test binary afresh instead of going on from a bare fork,
    // which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child process, so failInit and the exit leave the parent's backend
    // and the later tests untouched.
    EXPECT_EXIT(
        {
            backend->failInit = true;
            RecordingApp app;
            app.Run();
        },
        testing::ExitedWithCode(1), "No display");
}

TEST_F(Application, RefForPath) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that share the temporary directory apart.
    fs::path base = fs::temp_directory_path() / ("refs-" + std::to_string(getpid()));
    fs::create_directories(base / "real");
    fs::create_symlink(base / "real", base / "link");
    // The temporary directory may itself be reached through a link. The expected refs therefore
    // use the resolved spelling, while the paths passed in keep the unresolved one.
    std::string canonicalBase = fs::canonical(base).string();
    struct Row {
        std::string path;
        entry_ref ref;
    } rows[] = {
        {"/a/b/c.bin", entry_ref("/a/b", "c.bin")},
        {"/a/b/../c.bin", entry_ref("/a", "c.bin")},
        {"name", entry_ref(Cwd(), "name")},
        {"/", entry_ref("/", "")},
        {(base / "real/").string(), entry_ref(canonicalBase, "real")},          // a directory with a slash
        {(base / "link/f").string(), entry_ref(canonicalBase + "/real", "f")},  // links resolved
    };
    for (const Row& row : rows)
        EXPECT_EQ(BApplication::RefForPath(row.path), row.ref) << row.path;
    // The loop uses EXPECT, not ASSERT, so a mismatch still gets here and the directory is
    // removed.
    fs::remove_all(base);
}

TEST_F(Clipboard, LockReadsTheSystemTextAndCommitPublishes) {
    RecordingApp app;
    ASSERT_NE(be_clipboard, nullptr);
    // Set after the application exists, so the text found below must have been fetched later than
    // construction.
    backend->clipboard = "41 42";

    ASSERT_TRUE(be_clipboard->Lock());
    EXPECT_TRUE(be_clipboard->IsLocked());
    const void* data;
    ssize_t size;
    ASSERT_EQ(be_clipboard->Data()->FindData("text/plain", B_MIME_TYPE, &data, &size), B_OK);
    // The string is built from the returned size, so the data need not end in a null.
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), "41 42");
    be_clipboard->Unlock();
    EXPECT_FALSE(be_clipboard->IsLocked());

    // A copy clears and commits without asking the system for its text first.
    int readsBefore = backend->reads;
    // The second round takes the same lock but clears before touching the data. The unchanged read
    // count shows that neither Lock nor Data after Clear fetches the system's text.
    ASSERT_TRUE(be_clipboard->Lock());
    be_clipboard->Clear();
    // The size 5 counts the characters of "00 FF" without the terminating null.
    be_clipboard->Data()->AddData("text/plain", B_MIME_TYPE, "00 FF", 5);
    EXPECT_EQ(be_clipboard->Commit(), B_OK);
    be_clipboard->Unlock();
    EXPECT_EQ(backend->clipboard, "00 FF");
    EXPECT_EQ(backend->reads, readsBefore);

    EXPECT_EQ(be_clipboard->Commit(), B_NOT_ALLOWED);  // not locked
}

}  // namespace
