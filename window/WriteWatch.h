// What watches the calling thread's file writes while a save runs as long
// work (and its reads while a file is opened so): each piece FileIO::WriteAll writes is counted, and the save may be
// stopped between pieces (WriteAll then fails with B_CANCELED) while
// stopping leaves the old file whole. A rewrite in place holds an
// Unstoppable for its whole length: stopped half way it would leave neither
// the old content nor the new.
#pragma once

#include <cstddef>

class WriteWatch {
public:
    virtual ~WriteWatch() = default;
    // After each piece written; false stops the write.
    virtual bool Written(size_t bytes) = 0;
    // After each piece read (a file being opened); false stops the read.
    virtual bool Read(size_t) { return true; }
    // Whether a stop may be asked now.
    virtual void SetStoppable(bool stoppable) = 0;

    // The calling thread's watch, or null.
    static WriteWatch* Current();

    // Makes `watch` the calling thread's for the scope's life.
    class Scope {
    public:
        explicit Scope(WriteWatch* watch);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        WriteWatch* previous;
    };

    // For its life, the calling thread's writes cannot be stopped.
    class Unstoppable {
    public:
        Unstoppable();
        ~Unstoppable();
        Unstoppable(const Unstoppable&) = delete;
        Unstoppable& operator=(const Unstoppable&) = delete;
    };
};
