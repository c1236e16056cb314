/*
 * Keeps the pointers in a vector and compares them by address, searching from the front. An index
 * out of range is answered with false or null.
 */
#include "List.h"

#include <algorithm>

// blockSize only reserves room; zero or less falls back to 20, and the list still grows beyond it.
BList::BList(int32 blockSize) { items.reserve(blockSize > 0 ? blockSize : 20); }

bool BList::AddItem(void* item) {
    items.push_back(item);
    return true;
}

bool BList::AddItem(void* item, int32 index) {
    // An index equal to the count is accepted and appends.
    if (index < 0 || index > CountItems()) return false;
    items.insert(items.begin() + index, item);
    return true;
}

// Removes the first match only: a pointer added twice is still listed once afterwards.
bool BList::RemoveItem(void* item) {
    auto it = std::find(items.begin(), items.end(), item);
    if (it == items.end()) return false;
    items.erase(it);
    return true;
}

void* BList::RemoveItem(int32 index) {
    if (index < 0 || index >= CountItems()) return nullptr;
    void* item = items[index];
    items.erase(items.begin() + index);
    return item;
}

void BList::MakeEmpty() { items.clear(); }

void* BList::ItemAt(int32 index) const {
    if (index < 0 || index >= CountItems()) return nullptr;
    return items[index];
}

void* BList::FirstItem() const { return items.empty() ? nullptr : items.front(); }
void* BList::LastItem() const { return items.empty() ? nullptr : items.back(); }

int32 BList::IndexOf(void* item) const {
    auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : int32(it - items.begin());
}

bool BList::HasItem(void* item) const { return IndexOf(item) >= 0; }
int32 BList::CountItems() const { return int32(items.size()); }
bool BList::IsEmpty() const { return items.empty(); }
