// The stores a document can sit on, each made from the same bytes, so that
// one suite of behaviour runs against every one of them.
#pragma once

#include <Document.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct StoreMaker {
    std::string name;
    std::function<std::unique_ptr<Store>(const std::vector<unsigned char>& bytes)> make;
};

std::vector<StoreMaker> AllStores();

// Named by its store in test output.
inline void PrintTo(const StoreMaker& maker, std::ostream* out) { *out << maker.name; }

inline std::unique_ptr<Document> MakeDocumentOn(const StoreMaker& maker, const std::vector<unsigned char>& bytes) {
    return std::make_unique<Document>(maker.make(bytes));
}

inline std::vector<unsigned char> AllBytes(const Document& doc) {
    std::vector<unsigned char> bytes(size_t(doc.Length()));
    if (!bytes.empty()) doc.Read(0, doc.Length(), bytes.data());
    return bytes;
}
