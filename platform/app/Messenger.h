// A safe address for a handler in a looper. Sending to a looper that has quit
// fails with B_BAD_PORT_ID instead of touching freed memory.
#pragma once

#include <memory>

#include <Looper.h>
#include <Message.h>
#include <SupportDefs.h>

class BHandler;
class BLooper;
struct LooperState;

class BMessenger {
public:
    BMessenger();
    // handler may be null (the looper's preferred handler); looper may be null
    // when handler is attached to one.
    BMessenger(const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);
    BMessenger(const BMessenger& other);
    BMessenger& operator=(const BMessenger& other);
    ~BMessenger();

    bool IsValid() const;  // the looper still exists
    status_t SendMessage(uint32 command) const;
    status_t SendMessage(BMessage* message) const;  // posted, never waits for a reply

    // Runs f with the target looper locked, if it still exists; false if it is gone.
    // The raw pointers are valid only inside f.
    template <typename F>
    bool WithLockedTarget(F&& f) const;
    BLooper* LockTarget() const;  // locked looper or null; the caller unlocks

    BHandler* Target(BLooper** looper) const;  // unsafe to use once the looper quits
    bool operator==(const BMessenger& o) const;
    bool operator!=(const BMessenger& o) const { return !(*this == o); }

private:
    std::weak_ptr<LooperState> state;
    const BHandler* handler = nullptr;  // null: preferred handler
    uint64 handlerToken = 0;            // guards against a reused address
};

template <typename F>
bool BMessenger::WithLockedTarget(F&& f) const {
    BLooper* looper = LockTarget();
    if (looper == nullptr) return false;
    f(looper);
    looper->Unlock();
    return true;
}
