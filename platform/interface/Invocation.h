// What a control and a menu item share: the message they send when invoked
// and the target it goes to, which is the invoker's window while none is set.
#pragma once

#include <memory>
#include <optional>

#include <Message.h>
#include <Messenger.h>

class BWindow;

class Invocation {
public:
    explicit Invocation(BMessage* newMessage) : message(newMessage) {}  // takes ownership

    BMessage* Message() const { return message.get(); }
    uint32 Command() const { return message ? message->what : 0; }
    void SetMessage(BMessage* next);  // takes ownership

    // A null handler and looper unset the target (B_BAD_VALUE); an invalid
    // messenger is kept but reported.
    status_t SetTarget(const BHandler* handler, const BLooper* looper);
    status_t SetTarget(const BMessenger& messenger);
    // The set target, else window's own messenger, else an invalid one.
    BMessenger Target(BWindow* window) const;

    // A copy of override (or of the own message when null) stamped with
    // "when" and "source"; none without a message to copy.
    std::optional<BMessage> Prepare(const BMessage* override, const void* source) const;

private:
    std::unique_ptr<BMessage> message;
    BMessenger target;
    bool targetSet = false;
};
