/*
 * Keeps one watch pointer per thread, which nested scopes swap and restore.
 */
#include "WriteWatch.h"

namespace {

thread_local WriteWatch* current = nullptr;

}  // namespace

WriteWatch* WriteWatch::Current() { return current; }

WriteWatch::Scope::Scope(WriteWatch* watch) : previous(current) { current = watch; }

// Scopes must end in reverse order, on the thread that began them.
WriteWatch::Scope::~Scope() { current = previous; }

WriteWatch::Unstoppable::Unstoppable() {
    if (current != nullptr) current->SetStoppable(false);
}

WriteWatch::Unstoppable::~Unstoppable() {
    if (current != nullptr) current->SetStoppable(true);
}
