#include "Clipboard.h"

#include <atomic>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <AppDefs.h>
#include <Backend.h>
#include <OS.h>

BClipboard* be_clipboard = nullptr;

namespace {

// One read beside its caller; shared by its thread and the clipboard.
struct Read {
    int32 id;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    std::mutex replying;  // held while the reply is sent, so that CancelRead can wait it out
    std::thread thread;
};

}  // namespace

struct BClipboard::Impl {
    std::string name;
    std::mutex readsMutex;
    std::vector<std::shared_ptr<Read>> reads;  // joined once finished, or at the end
    int32 lastRead = 0;

    // Joins the threads of reads that have ended. With readsMutex held.
    void Reap() {
        std::erase_if(reads, [](const std::shared_ptr<Read>& r) {
            if (!r->finished) return false;
            r->thread.join();
            return true;
        });
    }
    std::recursive_mutex mutex;
    std::atomic<std::thread::id> owner{};
    int32 depth = 0;  // the owner's Lock count
    BMessage data{B_SIMPLE_DATA};
    bool fetched = false;                                   // data holds the system clipboard (or was cleared)
    size_t textLimit = std::numeric_limits<size_t>::max();  // for this lock; see SetTextLimit
};

BClipboard::BClipboard(const char* name) : impl(std::make_unique<Impl>()) { impl->name = name != nullptr ? name : ""; }

BClipboard::~BClipboard() {
    std::vector<std::shared_ptr<Read>> left;
    {
        std::lock_guard guard(impl->readsMutex);
        left.swap(impl->reads);
    }
    for (auto& r : left) {
        r->cancelled = true;
        r->thread.join();
    }
}

bool BClipboard::Lock() {
    impl->mutex.lock();
    if (++impl->depth == 1) {
        impl->owner = std::this_thread::get_id();
        impl->fetched = false;  // read on first use, so a copy never waits for the system clipboard
        impl->textLimit = std::numeric_limits<size_t>::max();
    }
    return true;
}

void BClipboard::Unlock() {
    if (!IsLocked()) return;
    if (--impl->depth == 0) impl->owner = std::thread::id();
    impl->mutex.unlock();
}

bool BClipboard::IsLocked() const { return impl->owner == std::this_thread::get_id(); }

status_t BClipboard::Clear() {
    if (!IsLocked()) return B_NOT_ALLOWED;
    impl->data.MakeEmpty();
    impl->fetched = true;
    return B_OK;
}

status_t BClipboard::Commit() {
    if (!IsLocked()) return B_NOT_ALLOWED;
    // The text is handed over as the message holds it, not copied.
    std::shared_ptr<const std::string> text;
    if (Data()->FindData("text/plain", B_MIME_TYPE, &text) != B_OK) text = std::make_shared<const std::string>();
    platform::current_backend()->ShareClipboardText(std::move(text));
    return B_OK;
}

status_t BClipboard::Revert() {
    if (!IsLocked()) return B_NOT_ALLOWED;
    impl->fetched = false;
    Data();
    return B_OK;
}

BMessage* BClipboard::Data() const {
    if (!impl->fetched && IsLocked()) {
        impl->fetched = true;
        impl->data.MakeEmpty();
        // Refused (too long, or no memory for it) is the same as no text.
        std::shared_ptr<const std::string> text = platform::current_backend()->SharedClipboardText(impl->textLimit);
        if (text && !text->empty()) impl->data.AddData("text/plain", B_MIME_TYPE, std::move(text));
    }
    return &impl->data;
}

void BClipboard::SetTextLimit(size_t bytes) {
    if (IsLocked()) impl->textLimit = bytes;
}

const char* BClipboard::Name() const { return impl->name.c_str(); }

int32 BClipboard::ReadText(size_t limit, bigtime_t timeout, const BMessenger& target, const BMessage& reply,
                           TextRead* now) {
    platform::Backend* backend = platform::current_backend();
    if (backend->ClipboardAnswersAtOnce()) {
        static const std::atomic<bool> never{false};
        platform::Backend::ClipboardRead answer = backend->ReadClipboardText(limit, never, B_INFINITE_TIMEOUT);
        if (now != nullptr) *now = TextRead{std::move(answer.text), answer.status};
        return 0;
    }
    auto read = std::make_shared<Read>();
    std::lock_guard guard(impl->readsMutex);
    impl->Reap();
    read->id = ++impl->lastRead > 0 ? impl->lastRead : (impl->lastRead = 1);
    const bigtime_t deadline = system_time() + timeout;
    read->thread = std::thread([read, backend, limit, deadline, target, reply] {
        platform::Backend::ClipboardRead answer = backend->ReadClipboardText(limit, read->cancelled, deadline);
        {
            std::lock_guard replying(read->replying);
            if (!read->cancelled) {
                BMessage message(reply);
                message.AddInt32("be:read", read->id);
                message.AddInt32("status", answer.status);
                if (answer.text) message.AddData("text/plain", B_MIME_TYPE, std::move(answer.text));
                target.SendMessage(&message);
            }
        }
        read->finished = true;
    });
    impl->reads.push_back(read);
    return read->id;
}

void BClipboard::CancelRead(int32 id) {
    std::shared_ptr<Read> read;
    {
        std::lock_guard guard(impl->readsMutex);
        for (auto& r : impl->reads)
            if (r->id == id) read = r;
    }
    if (!read) return;
    std::lock_guard replying(read->replying);  // a reply being sent now is sent before this returns
    read->cancelled = true;
}

int32 BClipboard::ReadsInFlight() const {
    std::lock_guard guard(impl->readsMutex);
    int32 n = 0;
    for (auto& r : impl->reads)
        n += !r->finished;
    return n;
}
