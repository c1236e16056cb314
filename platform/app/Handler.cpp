/*
 * Gives each handler a number and keeps a process-wide table from it to the live object, so that a
 * queued message can name its target without a pointer that may dangle. Construction enters the
 * handler, destruction takes it out, both under one mutex; a later lookup yields null.
 */
#include "Handler.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "Looper.h"
#include "LooperState.h"

namespace {

// Never destroyed: handlers on detached looper threads may still end while
// the process exits.
std::mutex& tokenMutex = *new std::mutex;
std::unordered_map<uint64, BHandler*>& Handlers() {
    static auto* handlers = new std::unordered_map<uint64, BHandler*>;
    return *handlers;
}
// Starts at 1, because token 0 stands for a null handler.
std::atomic<uint64> nextToken{1};

}  // namespace

namespace platform {

uint64 handler_token(const BHandler* handler) { return handler != nullptr ? handler->token : 0; }

BHandler* handler_for_token(uint64 token) {
    std::lock_guard<std::mutex> g(tokenMutex);
    auto it = Handlers().find(token);
    return it == Handlers().end() ? nullptr : it->second;
}

}  // namespace platform

BHandler::BHandler(const char* name) : handlerName(name != nullptr ? name : ""), token(nextToken++) {
    std::lock_guard<std::mutex> g(tokenMutex);
    Handlers()[token] = this;
}

BHandler::~BHandler() {
    {
        std::lock_guard<std::mutex> g(tokenMutex);
        // Out of the table before the looper lets go of it, so lookups from here on miss.
        Handlers().erase(token);
    }
    if (looper != nullptr && looper != this) looper->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage* message) {
    if (nextHandler != nullptr) nextHandler->MessageReceived(message);
}

void BHandler::SetName(const char* newName) { handlerName = newName != nullptr ? newName : ""; }
