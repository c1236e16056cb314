#include "Clipboard.h"

#include <atomic>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include <AppDefs.h>
#include <Backend.h>

BClipboard* be_clipboard = nullptr;

struct BClipboard::Impl {
    std::string name;
    std::recursive_mutex mutex;
    std::atomic<std::thread::id> owner{};
    int32 depth = 0;  // the owner's Lock count
    BMessage data{B_SIMPLE_DATA};
    bool fetched = false;                                   // data holds the system clipboard (or was cleared)
    size_t textLimit = std::numeric_limits<size_t>::max();  // for this lock; see SetTextLimit
};

BClipboard::BClipboard(const char* name) : impl(std::make_unique<Impl>()) { impl->name = name != nullptr ? name : ""; }

BClipboard::~BClipboard() = default;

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
