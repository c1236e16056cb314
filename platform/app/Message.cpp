/*
 * Keeps a message's fields in order of addition, each a name, one type and a list of immutable
 * byte strings, and converts ordinary values to and from those bytes. The typed Add methods encode
 * a value and hand it to AddData, which finds or creates the field. The typed Find methods go
 * through FindValue, which checks name, type and index, and then check the bytes before decoding
 * them. Replacing uses the same lookup and swaps in a new byte string, because copies of a message
 * may share the old one. Flatten and Unflatten turn a whole message into bytes and back, so that
 * one message can be a value in another. Nothing here locks, so threads sharing a message must do
 * so themselves.
 */
#include "Message.h"

#include <array>
#include <cstring>
#include <new>

namespace {

// Strings are stored with their terminating zero, so FindString can hand out
// a pointer into the field.
std::vector<uint8> StringBytes(const char* s, size_t length) {
    // Takes an explicit length, so zero bytes inside a std::string are stored too. The empty
    // string becomes one byte, the terminator.
    std::vector<uint8> bytes(s, s + length);
    bytes.push_back(0);
    return bytes;
}

// An entry_ref is stored as "directory\0name\0".
std::vector<uint8> RefBytes(const entry_ref& ref) {
    std::vector<uint8> bytes(ref.directory.begin(), ref.directory.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), ref.name.begin(), ref.name.end());
    bytes.push_back(0);
    return bytes;
}

// Reverses RefBytes and returns false, with ref untouched, when no byte follows the directory's
// zero. The lengths are bounded by strnlen, since the bytes need not contain a zero at all.
bool RefFromBytes(const std::vector<uint8>& bytes, entry_ref* ref) {
    const char* p = reinterpret_cast<const char*>(bytes.data());
    size_t dirLength = strnlen(p, bytes.size());
    // For "a\0b\0" the size is 4 and dirLength is 1, so 2 < 4 passes and the name starts at offset
    // 2. For "a\0" the size is 2 and the test 2 >= 2 rejects it. An empty name still passes,
    // because its own terminator is there. Empty input gives 1 >= 0 and is rejected before p is
    // read.
    if (dirLength + 1 >= bytes.size()) return false;
    ref->directory.assign(p, dirLength);
    const char* name = p + dirLength + 1;
    ref->name.assign(name, strnlen(name, bytes.size() - dirLength - 1));
    return true;
}

// Appends in the machine's own byte order, which Get32 must share. The copy goes through memcpy
// because the offset may be unaligned after a name or value of odd length.
void Put32(std::vector<uint8>& out, uint32 v) {
    size_t at = out.size();
    out.resize(at + 4);
    memcpy(out.data() + at, &v, 4);
}

// Moves pos on only when four bytes were there to read, so after a success pos is at most
// in.size().
bool Get32(const std::vector<uint8>& in, size_t& pos, uint32* v) {
    // The first test keeps the unsigned subtraction from wrapping round to a huge number when pos
    // is past the end.
    if (pos > in.size() || in.size() - pos < 4) return false;
    memcpy(v, in.data() + pos, 4);
    pos += 4;
    return true;
}

}  // namespace

BMessage::BMessage() = default;
BMessage::BMessage(uint32 newWhat) : what(newWhat) {}
// Copies the names and the pointers to the values, so the cost depends on the number of fields and
// values, not on how many bytes the values hold.
BMessage::BMessage(const BMessage& other) = default;
BMessage& BMessage::operator=(const BMessage& other) = default;
BMessage::~BMessage() = default;

// Linear search that compares case-sensitively. The result points into the fields vector, so
// adding or removing a field can invalidate it.
BMessage::Field* BMessage::FindField(const char* name) {
    if (name == nullptr) return nullptr;
    for (Field& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

const BMessage::Field* BMessage::FindField(const char* name) const {
    // Casting const away is sound here because the other overload changes nothing, and the result
    // becomes const again on return.
    return const_cast<BMessage*>(this)->FindField(name);
}

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes) {
    // B_ANY_TYPE is the wildcard of the lookups, so no field may be added with it. Null data is
    // accepted only together with a length of zero.
    if (name == nullptr || numBytes < 0 || (data == nullptr && numBytes > 0) || type == B_ANY_TYPE) return B_BAD_VALUE;
    // Data from outside (the clipboard, a file) may be too large to hold.
    std::shared_ptr<const std::string> value;
    try {
        // Copies the caller's bytes, which may therefore be freed or changed as soon as this
        // returns.
        value = std::make_shared<const std::string>(static_cast<const char*>(data), size_t(numBytes));
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return AddData(name, type, std::move(value));
}

// Appends to the field's values if the name exists, else starts a new field at the end. All values
// of a field share one type: adding a string to an existing int32 field gives B_BAD_TYPE and
// leaves the field as it was.
status_t BMessage::AddData(const char* name, type_code type, std::shared_ptr<const std::string> data) {
    if (name == nullptr || data == nullptr || type == B_ANY_TYPE) return B_BAD_VALUE;
    try {
        Field* f = FindField(name);
        if (f == nullptr) {
            fields.push_back(Field{name, type, {}});
            // Taken after push_back, which may have moved the whole vector.
            f = &fields.back();
        } else if (f->type != type) {
            return B_BAD_TYPE;
        }
        f->values.push_back(std::move(data));
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type, std::shared_ptr<const std::string>* data) const {
    status_t status;
    if (FindValue(name, type, 0, &status) == nullptr) return status;
    // The lookup above succeeded, so the field exists and has a first value. The caller becomes a
    // co-owner of the bytes, which outlive the message or a later replacement of the value.
    if (data != nullptr) *data = FindField(name)->values[0];
    return B_OK;
}

status_t BMessage::AddInt8(const char* name, int8 value) { return AddData(name, B_INT8_TYPE, &value, sizeof value); }
status_t BMessage::AddInt16(const char* name, int16 value) { return AddData(name, B_INT16_TYPE, &value, sizeof value); }
status_t BMessage::AddInt32(const char* name, int32 value) { return AddData(name, B_INT32_TYPE, &value, sizeof value); }
status_t BMessage::AddInt64(const char* name, int64 value) { return AddData(name, B_INT64_TYPE, &value, sizeof value); }
status_t BMessage::AddBool(const char* name, bool value) {
    // Stored as one byte, 0 or 1, whatever the size of bool; FindBool reads it back the same way.
    uint8 b = value ? 1 : 0;
    return AddData(name, B_BOOL_TYPE, &b, 1);
}
status_t BMessage::AddFloat(const char* name, float value) { return AddData(name, B_FLOAT_TYPE, &value, sizeof value); }
status_t BMessage::AddDouble(const char* name, double value) {
    return AddData(name, B_DOUBLE_TYPE, &value, sizeof value);
}

status_t BMessage::AddString(const char* name, const char* value) {
    // Must come before strlen, which may not be given null.
    if (value == nullptr) return B_BAD_VALUE;
    std::vector<uint8> bytes = StringBytes(value, strlen(value));
    return AddData(name, B_STRING_TYPE, bytes.data(), ssize_t(bytes.size()));
}

status_t BMessage::AddString(const char* name, const std::string& value) {
    std::vector<uint8> bytes = StringBytes(value.data(), value.size());
    return AddData(name, B_STRING_TYPE, bytes.data(), ssize_t(bytes.size()));
}

status_t BMessage::AddPointer(const char* name, const void* pointer) {
    // Stores the address itself, not what it points to. The message neither owns nor keeps alive
    // the object behind it.
    return AddData(name, B_POINTER_TYPE, &pointer, sizeof pointer);
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref) {
    if (ref == nullptr) return B_BAD_VALUE;
    std::vector<uint8> bytes = RefBytes(*ref);
    return AddData(name, B_REF_TYPE, bytes.data(), ssize_t(bytes.size()));
}

status_t BMessage::AddPoint(const char* name, BPoint point) {
    // Two doubles, 16 bytes, in the order FindPoint reads them; AddRect likewise writes four, 32
    // bytes.
    double v[2] = {point.x, point.y};
    return AddData(name, B_POINT_TYPE, v, sizeof v);
}

status_t BMessage::AddRect(const char* name, BRect rect) {
    double v[4] = {rect.left, rect.top, rect.right, rect.bottom};
    return AddData(name, B_RECT_TYPE, v, sizeof v);
}

status_t BMessage::AddMessage(const char* name, const BMessage* message) {
    if (message == nullptr) return B_BAD_VALUE;
    // Takes a snapshot, so later changes to the given message don't reach the stored one. The
    // bytes are complete before the field is added, so a message can even be added to itself.
    std::vector<uint8> bytes = message->Flatten();
    return AddData(name, B_MESSAGE_TYPE, bytes.data(), ssize_t(bytes.size()));
}

// The one place that decides why a lookup fails, testing name, then type, then index. It sets
// status on every path, so callers may leave theirs uninitialised. The result still belongs to the
// message.
const std::string* BMessage::FindValue(const char* name, type_code type, int32 index, status_t* status) const {
    if (name == nullptr) {
        *status = B_BAD_VALUE;
        return nullptr;
    }
    const Field* f = FindField(name);
    if (f == nullptr) {
        *status = B_NAME_NOT_FOUND;
        return nullptr;
    }
    if (type != B_ANY_TYPE && f->type != type) {
        *status = B_BAD_TYPE;
        return nullptr;
    }
    // The negative test comes first because the index is later used to subscript the vector. A
    // field without values fails here for every index.
    if (index < 0 || index >= int32(f->values.size())) {
        *status = B_BAD_INDEX;
        return nullptr;
    }
    *status = B_OK;
    return f->values[index].get();
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const {
    status_t status;
    const std::string* v = FindValue(name, type, index, &status);
    if (v == nullptr) return status;
    // Hands out a pointer into the stored value, not a copy. Either output may be null when the
    // caller doesn't need it.
    if (data != nullptr) *data = v->data();
    if (numBytes != nullptr) *numBytes = ssize_t(v->size());
    return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const {
    return FindData(name, type, 0, data, numBytes);
}

namespace {
// Reads a value of fixed size by copying its bytes, so T must be trivially copyable and laid out
// as the matching Add method wrote it. A null out makes this a mere check that the value exists
// and has the right size.
template <typename T>
status_t FindFixed(const BMessage& m, const char* name, type_code type, int32 index, T* out) {
    const void* data = nullptr;
    ssize_t size = 0;
    status_t status = m.FindData(name, type, index, &data, &size);
    if (status != B_OK) return status;
    // AddData accepts any length for any type, so the type alone doesn't prove the size. Three
    // bytes stored as B_INT32_TYPE end here with B_BAD_DATA, and out stays untouched.
    if (size != ssize_t(sizeof(T))) return B_BAD_DATA;
    if (out != nullptr) memcpy(out, data, sizeof(T));
    return B_OK;
}
}  // namespace

status_t BMessage::FindInt8(const char* name, int8* value) const {
    return FindFixed(*this, name, B_INT8_TYPE, 0, value);
}
status_t BMessage::FindInt16(const char* name, int16* value) const {
    return FindFixed(*this, name, B_INT16_TYPE, 0, value);
}
status_t BMessage::FindInt32(const char* name, int32* value) const { return FindInt32(name, 0, value); }
status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const {
    return FindFixed(*this, name, B_INT32_TYPE, index, value);
}
status_t BMessage::FindInt64(const char* name, int64* value) const {
    return FindFixed(*this, name, B_INT64_TYPE, 0, value);
}
status_t BMessage::FindBool(const char* name, bool* value) const { return FindBool(name, 0, value); }
status_t BMessage::FindBool(const char* name, int32 index, bool* value) const {
    // Read as a byte rather than into a bool, which may not hold bit patterns other than true and
    // false. Any nonzero byte counts as true.
    uint8 b;
    status_t status = FindFixed(*this, name, B_BOOL_TYPE, index, &b);
    if (status == B_OK && value != nullptr) *value = b != 0;
    return status;
}
status_t BMessage::FindFloat(const char* name, float* value) const { return FindFloat(name, 0, value); }
status_t BMessage::FindFloat(const char* name, int32 index, float* value) const {
    return FindFixed(*this, name, B_FLOAT_TYPE, index, value);
}
status_t BMessage::FindDouble(const char* name, double* value) const {
    return FindFixed(*this, name, B_DOUBLE_TYPE, 0, value);
}

status_t BMessage::FindString(const char* name, const char** value) const { return FindString(name, 0, value); }

status_t BMessage::FindString(const char* name, int32 index, const char** value) const {
    status_t status;
    const std::string* v = FindValue(name, B_STRING_TYPE, index, &status);
    if (v == nullptr) return status;
    // Raw AddData can store a string without its terminator; handing that out would let the caller
    // read past the end.
    if (v->empty() || v->back() != 0) return B_BAD_DATA;
    if (value != nullptr) *value = v->data();
    return B_OK;
}

status_t BMessage::FindString(const char* name, std::string* value) const {
    const char* s = nullptr;
    status_t status = FindString(name, 0, &s);
    // Assigns from a C string, so the copy ends at the first zero byte.
    if (status == B_OK && value != nullptr) *value = s;
    return status;
}

status_t BMessage::FindPointer(const char* name, void** pointer) const { return FindPointer(name, 0, pointer); }
status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const {
    return FindFixed(*this, name, B_POINTER_TYPE, index, pointer);
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const { return FindRef(name, 0, ref); }
status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const {
    status_t status;
    const std::string* v = FindValue(name, B_REF_TYPE, index, &status);
    if (v == nullptr) return status;
    // Decoded into a local first, so the caller's ref keeps its old contents when the bytes are
    // malformed.
    entry_ref found;
    if (!RefFromBytes(std::vector<uint8>(v->begin(), v->end()), &found)) return B_BAD_DATA;
    if (ref != nullptr) *ref = std::move(found);
    return B_OK;
}

// Points and rectangles are stored as doubles, as AddPoint and AddRect write them.
status_t BMessage::FindPoint(const char* name, BPoint* point) const {
    // A std::array of two doubles has the same 16 bytes as the plain array AddPoint stores, and
    // can be passed to FindFixed as one object.
    std::array<double, 2> v;
    status_t status = FindFixed(*this, name, B_POINT_TYPE, 0, &v);
    if (status == B_OK && point != nullptr) *point = BPoint(v[0], v[1]);
    return status;
}

status_t BMessage::FindRect(const char* name, BRect* rect) const {
    std::array<double, 4> v;
    status_t status = FindFixed(*this, name, B_RECT_TYPE, 0, &v);
    if (status == B_OK && rect != nullptr) *rect = BRect(v[0], v[1], v[2], v[3]);
    return status;
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const {
    status_t status;
    const std::string* v = FindValue(name, B_MESSAGE_TYPE, 0, &status);
    if (v == nullptr) return status;
    BMessage found;
    // Rebuilds one level only: a message nested in this one stays as bytes until FindMessage is
    // called for it in turn.
    if (!found.Unflatten(std::vector<uint8>(v->begin(), v->end()))) return B_BAD_DATA;
    if (message != nullptr) *message = std::move(found);
    return B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, size_t numBytes) {
    return ReplaceData(name, type, 0, data, numBytes);
}

// Changes an existing value only. A missing field, another type or a bad index comes back as
// FindValue's error, and nothing is added.
status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data, size_t numBytes) {
    status_t status;
    const std::string* v = FindValue(name, type, index, &status);
    if (v == nullptr) return status;
    // Values may be shared with copies of this message: a new one replaces it.
    try {
        FindField(name)->values[size_t(index)] =
            std::make_shared<const std::string>(static_cast<const char*>(data), numBytes);
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_OK;
}

status_t BMessage::ReplaceInt32(const char* name, int32 value) {
    return ReplaceData(name, B_INT32_TYPE, &value, sizeof value);
}
status_t BMessage::ReplaceBool(const char* name, bool value) {
    uint8 b = value ? 1 : 0;
    return ReplaceData(name, B_BOOL_TYPE, &b, 1);
}
status_t BMessage::ReplaceFloat(const char* name, float value) {
    return ReplaceData(name, B_FLOAT_TYPE, &value, sizeof value);
}
status_t BMessage::ReplaceString(const char* name, const char* value) {
    if (value == nullptr) return B_BAD_VALUE;
    std::vector<uint8> bytes = StringBytes(value, strlen(value));
    return ReplaceData(name, B_STRING_TYPE, bytes.data(), bytes.size());
}
status_t BMessage::ReplacePointer(const char* name, const void* pointer) {
    return ReplaceData(name, B_POINTER_TYPE, &pointer, sizeof pointer);
}
status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref) {
    if (ref == nullptr) return B_BAD_VALUE;
    std::vector<uint8> bytes = RefBytes(*ref);
    return ReplaceData(name, B_REF_TYPE, bytes.data(), bytes.size());
}
status_t BMessage::ReplacePoint(const char* name, BPoint point) {
    double v[2] = {point.x, point.y};
    return ReplaceData(name, B_POINT_TYPE, v, sizeof v);
}

status_t BMessage::GetInfo(const char* name, type_code* type, int32* count) const {
    if (name == nullptr) return B_BAD_VALUE;
    const Field* f = FindField(name);
    if (f == nullptr) {
        if (count != nullptr) *count = 0;
        return B_NAME_NOT_FOUND;
    }
    if (type != nullptr) *type = f->type;
    if (count != nullptr) *count = int32(f->values.size());
    return B_OK;
}

// Lets a caller walk the fields by counting index up until an error comes back. The name handed
// out points into the field, so removing fields during the walk invalidates it and shifts the
// later indexes.
status_t BMessage::GetInfo(type_code type, int32 index, const char** name, type_code* foundType, int32* count) const {
    if (index < 0) return B_BAD_INDEX;
    int32 seen = 0;
    for (const Field& f : fields) {
        if (type != B_ANY_TYPE && f.type != type) continue;
        // Skips the first index matches. With fields of type int32, string, int32 and a search for
        // int32 at index 1, the first raises seen to 1, the string isn't counted, and the third is
        // returned.
        if (seen++ < index) continue;
        if (name != nullptr) *name = f.name.c_str();
        if (foundType != nullptr) *foundType = f.type;
        if (count != nullptr) *count = int32(f.values.size());
        return B_OK;
    }
    // B_BAD_TYPE means no field matched at all, which includes an empty message searched with
    // B_ANY_TYPE. B_BAD_INDEX means some matched, but too few.
    return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

// Counts fields, not values: a field with three values adds one. The result is the number of valid
// indexes for GetInfo with the same type.
int32 BMessage::CountNames(type_code type) const {
    int32 n = 0;
    for (const Field& f : fields)
        if (type == B_ANY_TYPE || f.type == type) n++;
    return n;
}

bool BMessage::HasData(const char* name, type_code type, int32 index) const {
    status_t status;
    return FindValue(name, type, index, &status) != nullptr;
}

// Looks at the fields only; a message with just a what code is empty, and MakeEmpty likewise
// leaves what alone.
bool BMessage::IsEmpty() const { return fields.empty(); }

status_t BMessage::RemoveName(const char* name) {
    Field* f = FindField(name);
    if (f == nullptr) return name == nullptr ? B_BAD_VALUE : B_NAME_NOT_FOUND;
    // Turns the pointer into an index by its distance from the first element. Erasing keeps the
    // order of the remaining fields, which GetInfo by index relies on.
    fields.erase(fields.begin() + (f - fields.data()));
    return B_OK;
}

status_t BMessage::MakeEmpty() {
    fields.clear();
    return B_OK;
}

// Layout: what, field count, then per field its name (length + bytes), type,
// value count and each value (length + bytes). Only used within this process.
std::vector<uint8> BMessage::Flatten() const {
    // An empty message takes 8 bytes. One field named "a" with a single int32 adds 4 + 1 for the
    // name, 4 for the type, 4 for the value count and 4 + 4 for the value, 29 in all.
    std::vector<uint8> out;
    Put32(out, what);
    Put32(out, uint32(fields.size()));
    for (const Field& f : fields) {
        Put32(out, uint32(f.name.size()));
        out.insert(out.end(), f.name.begin(), f.name.end());
        Put32(out, f.type);
        Put32(out, uint32(f.values.size()));
        for (const std::shared_ptr<const std::string>& v : f.values) {
            Put32(out, uint32(v->size()));
            out.insert(out.end(), v->begin(), v->end());
        }
    }
    return out;
}

// Reads the fields in exactly the order Flatten writes them and returns false as soon as a length
// or count runs past the input. Bytes after the last field are ignored.
bool BMessage::Unflatten(const std::vector<uint8>& in) {
    size_t pos = 0;
    uint32 w, fieldCount;
    if (!Get32(in, pos, &w) || !Get32(in, pos, &fieldCount)) return false;
    // Grows as fields are really read instead of being reserved from fieldCount, so a wrong count
    // fails at the first missing field and not in one huge allocation.
    std::vector<Field> read;
    for (uint32 i = 0; i < fieldCount; i++) {
        uint32 nameLength, type, valueCount;
        // Get32 runs first and, on success, leaves pos within the input, so the subtraction can't
        // wrap. The same holds for each value's size below.
        if (!Get32(in, pos, &nameLength) || in.size() - pos < nameLength) return false;
        Field f{std::string(reinterpret_cast<const char*>(in.data()) + pos, nameLength), 0, {}};
        pos += nameLength;
        if (!Get32(in, pos, &type) || !Get32(in, pos, &valueCount)) return false;
        f.type = type;
        for (uint32 k = 0; k < valueCount; k++) {
            uint32 size;
            if (!Get32(in, pos, &size) || in.size() - pos < size) return false;
            f.values.push_back(std::make_shared<const std::string>(in.begin() + pos, in.begin() + pos + size));
            pos += size;
        }
        read.push_back(std::move(f));
    }
    // Assigned only once everything has been read, so a false return leaves the message as it was.
    what = w;
    fields = std::move(read);
    return true;
}
