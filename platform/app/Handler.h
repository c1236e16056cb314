// Something that handles messages inside a looper.
#pragma once

#include <string>

#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

namespace platform {
uint64 handler_token(const BHandler* handler);
}

class BHandler {
public:
    explicit BHandler(const char* name = nullptr);
    virtual ~BHandler();

    virtual void MessageReceived(BMessage* message);

    BLooper* Looper() const { return looper; }
    const char* Name() const { return handlerName.c_str(); }
    void SetName(const char* name);
    BHandler* NextHandler() const { return nextHandler; }
    void SetNextHandler(BHandler* handler) { nextHandler = handler; }

private:
    friend class BLooper;
    friend uint64 platform::handler_token(const BHandler* handler);
    std::string handlerName;
    uint64 token;                     // unique for the process's lifetime; messages address it
    BLooper* looper = nullptr;        // not owned
    BHandler* nextHandler = nullptr;  // not owned; gets messages this one passes on
};
