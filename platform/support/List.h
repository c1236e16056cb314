// An ordered list of untyped pointers; holds them, never owns them.
#pragma once

#include <vector>

#include "SupportDefs.h"

class BList {
public:
    explicit BList(int32 blockSize = 20);

    bool AddItem(void* item);
    bool AddItem(void* item, int32 index);
    bool RemoveItem(void* item);
    void* RemoveItem(int32 index);
    void MakeEmpty();
    void* ItemAt(int32 index) const;
    void* FirstItem() const;
    void* LastItem() const;
    int32 IndexOf(void* item) const;
    bool HasItem(void* item) const;
    int32 CountItems() const;
    bool IsEmpty() const;

private:
    std::vector<void*> items;
};
