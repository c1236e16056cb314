// Opening a file as a document's store, by the size rule:
//   up to kLargestInOneBlock bytes     in one block (HEData), read at open;
//   up to kLargestInMemory bytes       pieces over the file read into memory at open;
//   beyond                             pieces over the file read on demand.
// Up to the second bound a document is its own copy, which nothing another
// program does to the file can change; beyond it, opening reads nothing and
// memory stays bounded whatever the file's size.
#pragma once

#include <memory>

#include <EntryRef.h>
#include <HEData.h>
#include <Store.h>
#include <SupportDefs.h>

#include "FileIdentity.h"

namespace DocumentOpen {

// The first keystroke in an HEData document moves every byte after it:
// about 0.03 ms at 1 MiB, 0.7 ms at 2 MiB, 10 ms at 16 MiB, 120 ms at 256 MiB.
constexpr int64 kLargestInOneBlock = int64(1) << 20;
// Files up to the longest HEData document are read whole, as they always were.
constexpr int64 kLargestInMemory = HEData::kMaxLength;

// The store for the regular file `ref` names; the errors of
// DocumentFile::ReadInto. *identity (if given) is the file's as opened.
status_t Open(const entry_ref& ref, std::unique_ptr<Store>* store, FileIdentity* identity = nullptr);

}  // namespace DocumentOpen
