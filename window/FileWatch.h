// A watch on the file a document reads on demand, on a small thread of the
// watch's own: another program writing, shortening, touching, removing or
// replacing it (a rename over its name) is seen at once, and `what` is
// posted to the window, one message per burst of changes. The window then
// looks at the file itself; the watch only says when to look. The window's
// thread never waits on it, and destroying the watch ends its thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include <Messenger.h>
#include <SupportDefs.h>

class FileWatch {
public:
    // A watch of nothing yet: Watch() points it at a file. Its descriptor
    // and thread live as long as the watch, because closing an inotify
    // descriptor waits for the kernel (now and then for milliseconds), and
    // the window re-points its watch at every save.
    FileWatch(const BMessenger& target, uint32 what);
    // Watches the file open as `fd` at once (see Watch()).
    FileWatch(int fd, const std::string& path, const BMessenger& target, uint32 what);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches the file open as `fd` (which the caller keeps open while it
    // is watched) and, when `path` is not empty, the name `path` in its
    // folder, so that another file taking that name is seen too; fd < 0
    // watches nothing. Ends a pause. Nothing is posted when the file cannot
    // be watched (no inotify, too many watches): the window's own looks, on
    // activation and before a save, remain.
    void Watch(int fd, const std::string& path);
    // Until the next Watch() changes are dropped, not posted, and a change
    // waiting to be posted is forgotten: the window's own save is writing.
    void Pause() { paused.store(true); }

    bool Watching() const;
    // The window has taken the last message: changes seen from now on post
    // another. Until then none is posted, so the queue never holds more than one.
    void Taken() { posted.store(false); }
    // Whether the watched file's bytes were written (not merely touched)
    // since the last call, outside a pause: the window's own saves pause
    // the watch, so such a write is another program's.
    bool TakeWritten() { return written.exchange(false); }

    // Quiet time after a change before it is posted, and the longest a
    // change waits while more keep coming.
    static constexpr int kQuietMs = 20;
    static constexpr int kLongestMs = 200;

private:
    void Run();
    // Whether the events in buffer[0, size) concern the file or its name;
    // notes in `written` a write of the file.
    bool Concerns(const char* buffer, ssize_t size);

    int notify = -1;  // the inotify descriptor
    int stop = -1;    // an eventfd: written once to end the thread
    // What is watched: set by Watch(), read by the thread.
    mutable std::mutex lock;
    int fileWatch = -1;
    int folderWatch = -1;
    std::string leaf;  // the watched name in the folder
    BMessenger target;
    uint32 what;
    std::atomic<bool> posted{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> written{false};
    std::thread thread;
};
