// A separated list of texts, the parser under the base library's value classes: comma lists
// with backslash escapes here, and (in subclasses) protocolInfo, name=value lists and MIME
// types, which change the separator, the escape character and a few operations.
#ifndef VASK_CSV_STRING_H
#define VASK_CSV_STRING_H

#include <stdint.h>

class VaskCsvString
{
  public:
    enum { SEPARATOR = ',', ESCAPE = '\\' };

    // An empty list with room for capacity elements; when the array cannot be allocated the
    // capacity is 0 and the status VASK_ERR_STATE.
    explicit VaskCsvString(int capacity);
    // Parses text (not null); the outcome is the status.
    explicit VaskCsvString(const char* text);
    // Room for the other's count; its elements added in order. Status VASK_ERR_FAILURE (and
    // nothing copied) when the other is not valid.
    VaskCsvString(const VaskCsvString& other);
    VaskCsvString& operator=(const VaskCsvString&) = delete;
    virtual ~VaskCsvString();

    // Replaces the contents by the elements of text (not null). An empty text gives one
    // empty element, a text ending in a separator a last empty element. 0 or the failure,
    // which also becomes the status: VASK_ERR_FAILURE for an unterminated escape,
    // VASK_ERR_NO_MEMORY.
    virtual int Parse(const char* text);
    // Appends a copy. VASK_ERR_STATE without an array, VASK_ERR_FAILURE when full,
    // VASK_ERR_NO_MEMORY when the copy cannot be made.
    virtual int AddElement(const char* text);
    virtual int GetCount();
    // Element i, or null when out of range.
    virtual const char* GetElement(int i);
    // True when an element equals text exactly.
    virtual bool IsIncluded(const char* text);
    // The elements joined by the separator, each comma and backslash escaped with a
    // backslash. VASK_ERR_STATE without an array, VASK_ERR_NO_MEMORY for a missing element,
    // VASK_ERR_BUFFER_TOO_SMALL when it does not fit (what was written stays terminated).
    virtual int Serialize(char* buffer, unsigned long size);
    virtual bool IsValid();
    // Frees everything; capacity, count and status become 0.
    virtual void clear();

    int GetStatus() const { return status_; }
    int GetCapacity() const { return capacity_; }

  protected:
    // For subclasses: an empty list (no array) with their own separator and escape character.
    VaskCsvString(int separator, int escape);

    // Upper bound of the elements of text: one more than its separator characters.
    virtual int getMaxElements(const char* text);
    // *position is at an escape character. Returns how many characters the escaped part
    // yields and moves past it; *failure is set for an unterminated escape.
    virtual int getEscapedLen(const char** position, int* failure);
    // Copies the escaped part at *position to *output, moving both; 0 or a failure.
    virtual int deescape(const char** position, char** output);
    // Measures, allocates and copies the element at *position and appends it. On return
    // *position is after the separator, or null at the end of the text. 0 or a failure.
    virtual int parseElement(const char** position);
    // Appends a copy of the first length characters of text (no checks of state).
    virtual int addElement(const char* text, unsigned long length);

    char** elements_; // owned, each element owned
    int32_t capacity_;
    int32_t count_;
    int32_t status_; // 0 valid, else the code of the failure
    int32_t separator_;
    int32_t escape_;
};

#endif
