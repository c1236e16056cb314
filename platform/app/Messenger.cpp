/*
 * Addresses a looper through a weak reference to its shared LooperState plus a token naming one
 * handler. The constructor fills both in; every other call first locks the weak reference and
 * then, where it reads the looper pointer, the state's mutex. Token 0 stands for the preferred
 * handler.
 */
#include "Messenger.h"

#include "Handler.h"
#include "Looper.h"
#include "LooperState.h"

BMessenger::BMessenger() = default;

// On failure the state stays empty, so IsValid is false and sending gives B_BAD_PORT_ID even when
// the caller passes no result.
BMessenger::BMessenger(const BHandler* target, const BLooper* looper, status_t* result) {
    status_t status = B_OK;
    if (target != nullptr) {
        BLooper* owner = target->Looper();
        if (owner == nullptr) {
            status = B_BAD_HANDLER;
        } else if (looper != nullptr && looper != owner) {
            status = B_MISMATCHED_VALUES;
        } else {
            state = owner->state;
            handler = target;
            handlerToken = platform::handler_token(target);
        }
    } else if (looper != nullptr) {
        state = looper->state;  // its preferred handler
    } else {
        status = B_BAD_VALUE;
    }
    if (result != nullptr) *result = status;
}

BMessenger::BMessenger(const BMessenger& other) = default;
BMessenger& BMessenger::operator=(const BMessenger& other) = default;
BMessenger::~BMessenger() = default;

bool BMessenger::IsValid() const {
    std::shared_ptr<LooperState> s = state.lock();
    if (!s) return false;
    std::lock_guard<std::mutex> g(s->mutex);
    return s->looper != nullptr && !s->quitting;
}

status_t BMessenger::SendMessage(uint32 command) const {
    BMessage message(command);
    return SendMessage(&message);
}

status_t BMessenger::SendMessage(BMessage* message) const {
    if (message == nullptr) return B_BAD_VALUE;
    std::shared_ptr<LooperState> s = state.lock();
    if (!s) return B_BAD_PORT_ID;
    // A copy is posted, so the caller keeps its message and may change or free it at once.
    return s->Post(std::make_unique<BMessage>(*message), handlerToken);
}

BLooper* BMessenger::LockTarget() const {
    std::shared_ptr<LooperState> s = state.lock();
    if (!s) return nullptr;
    std::unique_lock<std::mutex> g(s->mutex);
    // The looper pointer is tested under the mutex, and Acquire is handed that held lock.
    if (s->looper == nullptr || !s->Acquire(g)) return nullptr;
    return s->looper;
}

BHandler* BMessenger::Target(BLooper** looper) const {
    std::shared_ptr<LooperState> s = state.lock();
    BLooper* l = nullptr;
    if (s) {
        std::lock_guard<std::mutex> g(s->mutex);
        l = s->looper;
    }
    if (looper != nullptr) *looper = l;
    if (l == nullptr) return nullptr;
    return handlerToken != 0 ? platform::handler_for_token(handlerToken) : nullptr;
}

bool BMessenger::operator==(const BMessenger& o) const {
    // Comparing ownership rather than pointers also works once the states have expired; two
    // default messengers are equal.
    bool sameLooper = !state.owner_before(o.state) && !o.state.owner_before(state);
    return sameLooper && handlerToken == o.handlerToken;
}
