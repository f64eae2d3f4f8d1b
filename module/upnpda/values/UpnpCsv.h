// Comma-separated lists of the UPnP argument types (Filter, SearchCaps, SortCaps, lists of
// protocolInfo values): owned text elements parsed from and written to separated text with
// an escape character. The element syntax lives in the virtual lower-case steps, which the
// protocolInfo, parameter-list and MIME-type parsers replace.
#ifndef UPNP_CSV_H
#define UPNP_CSV_H

#include <cstdint>

class UpnpCsv
{
  public:
    enum { SEPARATOR = ',', ESCAPE = '\\' };

    // Empty, with room for n elements; when the array cannot be made the maximum is 0 and
    // the status 7005.
    explicit UpnpCsv(int n);
    // Empty, then Parse(text); the result stays in the status.
    explicit UpnpCsv(const char* text);
    virtual ~UpnpCsv();

    // Replaces the content with the elements of text. A comma between letters gives two
    // elements, an escaped comma stays in its element, an empty text gives one empty
    // element, a trailing comma an empty last one. 0; 7000 for null, an escape character at
    // the very end or too many elements; 2002. The list is full afterwards (its maximum
    // is its count).
    virtual int Parse(const char* text);
    virtual int GetCount() const;
    // The elements CSV-escaped and joined by the separator, NUL-terminated within size.
    // 7005 without array; 2002 for a missing element; 7004 when cut (never past size).
    virtual int Serialize(char* buffer, long size) const;
    virtual bool IsValid() const; // status 0
    // Appends a copy: 7005 without array, 7000 when full, 2002 when the copy fails.
    virtual int AddElementString(const char* text);
    // Element i (still owned by the list); null out of range.
    virtual const char* GetElementString(int i) const;
    // Exact, case-sensitive membership.
    virtual bool IsIncludedString(const char* text) const;

    int GetStatus() const { return m_status; }
    int GetMaxElements() const { return m_maxElements; }

  protected:
    // For derived parsers: an empty list without array, with their own separator and escape.
    UpnpCsv(int separator, int escape);

    // Frees every element and the array; maximum, count and status become 0.
    virtual void clear();
    // One more than the number of separator characters (escaped ones too): an upper bound.
    virtual int getMaxElements(const char* text) const;
    // *position is at an escape character: returns what the escaped part yields and moves
    // past it with *status 0; at the end of the text *status 7000, result 0.
    virtual int getEscapedLen(const char** position, int* status) const;
    // Copies the escaped part at *source to *destination, moving both; 0 or a failure.
    virtual int deescape(const char** source, char** destination) const;
    // One element from *position: -1 when a separator was consumed and another element
    // follows, 0 at the end of the text, else a failure.
    virtual int parseElement(const char** position);
    // Appends a copy of the first length characters (no checks of room).
    virtual int addElement(const char* text, unsigned long length);

    char** m_elements; // owned, each element owned
    int32_t m_maxElements;
    int32_t m_count;
    int32_t m_status;
    int32_t m_separator;
    int32_t m_escape; // 0: no escapes

  private:
    UpnpCsv(const UpnpCsv&) = delete;
    UpnpCsv& operator=(const UpnpCsv&) = delete;
};

#endif
