#include "FileWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include <Looper.h>

#include "FileIO.h"

namespace {

// IN_ATTRIB also comes when the file loses a name (removed, or another file
// renamed over it) while the document still holds it open.
constexpr uint32_t kFileMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kFolderMask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR;

int64_t NowMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

FileWatch::FileWatch(const BMessenger& to, uint32 message) : target(to), what(message) {
    notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (notify < 0 || stop < 0) return;
    thread = std::thread([this] { Run(); });
}

FileWatch::FileWatch(int fd, const std::string& path, const BMessenger& to, uint32 message) : FileWatch(to, message) {
    Watch(fd, path);
}

void FileWatch::Watch(int fd, const std::string& path) {
    std::lock_guard<std::mutex> hold(lock);
    // Removing a watch, unlike closing the descriptor, does not wait for
    // the kernel; events of the removed ones are told apart by number.
    if (fileWatch >= 0) inotify_rm_watch(notify, fileWatch);
    if (folderWatch >= 0) inotify_rm_watch(notify, folderWatch);
    fileWatch = folderWatch = -1;
    leaf.clear();
    written.store(false);
    paused.store(false);
    if (notify < 0 || fd < 0) return;
    // The open file itself, through its descriptor: the very file the
    // document reads, even when no name leads to it any more.
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    fileWatch = inotify_add_watch(notify, self.c_str(), kFileMask);
    if (fileWatch < 0 || path.empty()) return;
    leaf = FileIO::LeafOf(path);
    // Without it a rename over the name is still found by the window's
    // own looks.
    folderWatch = inotify_add_watch(notify, FileIO::DirectoryOf(path).c_str(), kFolderMask);
}

bool FileWatch::Watching() const {
    std::lock_guard<std::mutex> hold(lock);
    return thread.joinable() && fileWatch >= 0;
}

FileWatch::~FileWatch() {
    if (thread.joinable()) {
        uint64_t one = 1;
        (void)!write(stop, &one, sizeof one);
        thread.join();
    }
    if (notify >= 0) close(notify);
    if (stop >= 0) close(stop);
}

bool FileWatch::Concerns(const char* buffer, ssize_t size) {
    std::lock_guard<std::mutex> hold(lock);
    bool concerns = false;
    for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->wd == fileWatch || (event->mask & IN_Q_OVERFLOW) != 0) {
            concerns = true;
            if ((event->mask & IN_MODIFY) != 0 && event->wd == fileWatch && !paused.load()) written.store(true);
        } else if (event->wd == folderWatch && event->len > 0 && leaf == event->name)
            concerns = true;
        at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
    }
    return concerns;
}

void FileWatch::Run() {
    alignas(inotify_event) char buffer[4096];
    // While a change waits to be posted: when it is due, and the latest it
    // may be. The application counts as busy meanwhile, so that a wait for
    // idleness waits for the message too.
    int64_t due = -1, latest = -1;
    for (;;) {
        int timeout = -1;
        if (due >= 0) {
            int64_t left = due - NowMs();
            timeout = left < 0 ? 0 : int(left);
        }
        pollfd fds[2] = {{notify, POLLIN, 0}, {stop, POLLIN, 0}};
        int ready = poll(fds, 2, timeout);
        if (ready < 0) continue;  // EINTR
        if (fds[1].revents != 0) break;
        if ((fds[0].revents & POLLIN) != 0) {
            bool concerns = false;
            for (ssize_t n; (n = read(notify, buffer, sizeof buffer)) > 0;)
                concerns = Concerns(buffer, n) || concerns;
            if (paused.load()) concerns = false;
            if (concerns) {
                int64_t now = NowMs();
                if (due < 0) {
                    platform::add_busy();
                    latest = now + kLongestMs;
                }
                due = now + kQuietMs < latest ? now + kQuietMs : latest;
            }
        }
        if (due >= 0 && paused.load()) {
            due = -1;
            platform::remove_busy();
        }
        if (due >= 0 && NowMs() >= due) {
            if (!posted.exchange(true)) target.SendMessage(what);
            due = -1;
            platform::remove_busy();
        }
    }
    if (due >= 0) platform::remove_busy();
}
