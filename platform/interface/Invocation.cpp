/*
 * Chooses what an invocation sends and where: an override goes before the own message, and a set
 * target before the window.
 */
#include <Invocation.h>

#include <OS.h>
#include <Window.h>

void Invocation::SetMessage(BMessage* next) {
    // Resetting to the pointer already held would delete the message and leave it dangling.
    if (next != message.get()) message.reset(next);
}

status_t Invocation::SetTarget(const BHandler* handler, const BLooper* looper) {
    if (handler == nullptr && looper == nullptr) {
        target = BMessenger();
        targetSet = false;
        return B_BAD_VALUE;
    }
    status_t result = B_OK;
    target = BMessenger(handler, looper, &result);
    // Set even if the messenger came out invalid, so Target returns that one instead of falling
    // back to the window.
    targetSet = true;
    return result;
}

status_t Invocation::SetTarget(const BMessenger& messenger) {
    target = messenger;
    targetSet = true;
    return messenger.IsValid() ? B_OK : B_BAD_VALUE;
}

BMessenger Invocation::Target(BWindow* window) const {
    if (targetSet) return target;
    return window ? BMessenger(window, window) : BMessenger();
}

std::optional<BMessage> Invocation::Prepare(const BMessage* override, const void* source) const {
    const BMessage* from = override ? override : message.get();
    if (from == nullptr) return std::nullopt;
    BMessage copy(*from);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", source);
    return copy;
}
