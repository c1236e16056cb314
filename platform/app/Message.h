// A message: a 32-bit code and named, typed fields. Copies behave as deep
// ones: they share the values, which are never changed in place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <EntryRef.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

class BHandler;
class BLooper;
class BMessenger;

class BMessage {
public:
    uint32 what = 0;

    BMessage();
    explicit BMessage(uint32 what);
    BMessage(const BMessage& other);
    BMessage& operator=(const BMessage& other);
    ~BMessage();

    // B_NO_MEMORY (the message unchanged) when the bytes cannot be held.
    status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes);
    // Not in the Be API: adds bytes held elsewhere without copying them, and
    // finds the first value of a field as those shared bytes, so that large
    // data (the clipboard's text) passes through messages uncopied.
    status_t AddData(const char* name, type_code type, std::shared_ptr<const std::string> data);
    status_t FindData(const char* name, type_code type, std::shared_ptr<const std::string>* data) const;
    status_t AddInt8(const char* name, int8 value);
    status_t AddInt16(const char* name, int16 value);
    status_t AddInt32(const char* name, int32 value);
    status_t AddInt64(const char* name, int64 value);
    status_t AddBool(const char* name, bool value);
    status_t AddFloat(const char* name, float value);
    status_t AddDouble(const char* name, double value);
    status_t AddString(const char* name, const char* value);
    status_t AddString(const char* name, const std::string& value);
    status_t AddPointer(const char* name, const void* pointer);
    status_t AddRef(const char* name, const entry_ref* ref);
    status_t AddPoint(const char* name, BPoint point);
    status_t AddRect(const char* name, BRect rect);
    status_t AddMessage(const char* name, const BMessage* message);

    // Find*: B_NAME_NOT_FOUND when the field is missing, B_BAD_TYPE when it has
    // another type, B_BAD_INDEX when index is past its count.
    status_t FindData(const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const;
    status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
    status_t FindInt8(const char* name, int8* value) const;
    status_t FindInt16(const char* name, int16* value) const;
    status_t FindInt32(const char* name, int32* value) const;
    status_t FindInt32(const char* name, int32 index, int32* value) const;
    status_t FindInt64(const char* name, int64* value) const;
    status_t FindBool(const char* name, bool* value) const;
    status_t FindBool(const char* name, int32 index, bool* value) const;
    status_t FindFloat(const char* name, float* value) const;
    status_t FindFloat(const char* name, int32 index, float* value) const;
    status_t FindDouble(const char* name, double* value) const;
    // The pointer stays valid while the message lives and the field is unchanged.
    status_t FindString(const char* name, const char** value) const;
    status_t FindString(const char* name, int32 index, const char** value) const;
    status_t FindString(const char* name, std::string* value) const;
    status_t FindPointer(const char* name, void** pointer) const;
    status_t FindPointer(const char* name, int32 index, void** pointer) const;
    status_t FindRef(const char* name, entry_ref* ref) const;
    status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
    status_t FindPoint(const char* name, BPoint* point) const;
    status_t FindRect(const char* name, BRect* rect) const;
    status_t FindMessage(const char* name, BMessage* message) const;

    // Replace the first (or index-th) value of an existing field of the same type.
    status_t ReplaceInt32(const char* name, int32 value);
    status_t ReplaceBool(const char* name, bool value);
    status_t ReplaceFloat(const char* name, float value);
    status_t ReplaceString(const char* name, const char* value);
    status_t ReplacePointer(const char* name, const void* pointer);
    status_t ReplaceRef(const char* name, const entry_ref* ref);
    status_t ReplacePoint(const char* name, BPoint point);

    // Type and number of values of a field; B_NAME_NOT_FOUND when missing.
    status_t GetInfo(const char* name, type_code* type, int32* count = nullptr) const;
    // The index-th field of the given type (B_ANY_TYPE for all) in order of addition.
    status_t GetInfo(type_code type, int32 index, const char** name, type_code* foundType,
                     int32* count = nullptr) const;
    int32 CountNames(type_code type) const;
    bool HasData(const char* name, type_code type = B_ANY_TYPE, int32 index = 0) const;
    bool IsEmpty() const;
    status_t RemoveName(const char* name);
    status_t MakeEmpty();

    // Set by the looper when it delivers the message.
    bool WasDropped() const { return false; }

private:
    struct Field {
        std::string name;
        type_code type;
        std::vector<std::shared_ptr<const std::string>> values;
    };
    std::vector<Field> fields;

    Field* FindField(const char* name);
    const Field* FindField(const char* name) const;
    const std::string* FindValue(const char* name, type_code type, int32 index, status_t* status) const;
    status_t ReplaceData(const char* name, type_code type, const void* data, size_t numBytes);
    status_t ReplaceData(const char* name, type_code type, int32 index, const void* data, size_t numBytes);
    // Byte form of a message, for messages held inside messages.
    std::vector<uint8> Flatten() const;
    bool Unflatten(const std::vector<uint8>& bytes);
};
