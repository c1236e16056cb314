#include "Clipboard.h"

#include <atomic>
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
    int32 depth = 0;       // the owner's Lock count
    BMessage data{B_SIMPLE_DATA};
    bool fetched = false;  // data holds the system clipboard (or was cleared)
};

BClipboard::BClipboard(const char* name) : impl(std::make_unique<Impl>()) {
    impl->name = name != nullptr ? name : "";
}

BClipboard::~BClipboard() = default;

bool BClipboard::Lock() {
    impl->mutex.lock();
    if (++impl->depth == 1) {
        impl->owner = std::this_thread::get_id();
        impl->fetched = false;  // read on first use, so a copy never waits for the system clipboard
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
    const void* text = nullptr;
    ssize_t size = 0;
    std::string published;
    if (Data()->FindData("text/plain", B_MIME_TYPE, &text, &size) == B_OK)
        published.assign(static_cast<const char*>(text), size_t(size));
    platform::current_backend()->SetClipboardText(published);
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
        std::string text = platform::current_backend()->ClipboardText();
        if (!text.empty()) impl->data.AddData("text/plain", B_MIME_TYPE, text.data(), ssize_t(text.size()));
    }
    return &impl->data;
}

const char* BClipboard::Name() const { return impl->name.c_str(); }
