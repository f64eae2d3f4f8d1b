// Base of every AV document (DIDL-Lite and its sister dialects): a fixed number of owned
// objects, a status that makes a bad document refuse work, and the document writer and
// length count that the dialects share; they differ in header, footer and object type.
#ifndef UPNP_AV_RESULT_H
#define UPNP_AV_RESULT_H

#include <cstdint>

#include "UpnpAvObject.h"

class UpnpMmFilter;

class UpnpAvResult
{
  public:
    enum { TEXT_CAPACITY = 1000 }; // objects a document read from text keeps

    virtual int Parse(const char* text) = 0;
    virtual int Status() const { return static_cast<int>(m_status); }
    virtual ~UpnpAvResult(); // deletes every object
    virtual int GetCount() const { return m_count; }
    // The whole document into buf (len bytes with the terminator); escape 1 escapes it once
    // more as a whole. 0, or a code; after 7004 buf holds a terminated prefix.
    virtual int Serialize(char* buf, int len, int escape) = 0; // filter "*"
    virtual int Serialize(char* buf, int len, const UpnpMmFilter* filter, int escape) = 0;
    // The characters Serialize writes, without terminator; -1 with the code through err.
    virtual int GetSerializedLength(int escape, int* err) = 0; // filter "*"
    virtual int GetSerializedLength(const UpnpMmFilter* filter, int escape, int* err) = 0;

    // Takes ownership: 0; 2004 bad status; 7005 no array; 7000 full or null (the caller
    // keeps the object).
    int AddObject(UpnpAvObject* object);
    // Still the document's; null out of range or with a bad status.
    UpnpAvObject* GetObject(int i) const;
    // What object i adds to the document written with this filter (escape 1: escaped once
    // more); -1 out of range, with a bad status, or when the object cannot be measured.
    int64_t GetObjectSerializedLength(int i, const UpnpMmFilter* filter, int escape) const;
    // Deletes the objects from index count on, so the document keeps its first count.
    void TruncateObjects(int count);

  protected:
    explicit UpnpAvResult(int capacity);     // status 2002 and capacity 0 without the array
    explicit UpnpAvResult(const char* text); // capacity TEXT_CAPACITY; the derived class parses

    // The writer and the length count around the objects; header and footer are the
    // dialect's texts. The object hooks below write and measure one object.
    int serializeDocument(char* buf, int len, const UpnpMmFilter* filter, int escape, const char* header,
                          const char* footer);
    int serializedDocumentLength(const UpnpMmFilter* filter, int escape, int* err, const char* header,
                                 const char* footer);
    // The forms with filter "*"; 2002 when it cannot be made.
    int serializeAll(char* buf, int len, int escape);
    int serializedAllLength(int escape, int* err);

    virtual int serializeObject(const UpnpAvObject* object, char** pos, unsigned long* remaining,
                                const UpnpMmFilter* filter) const;
    virtual int64_t objectLength(const UpnpAvObject* object, bool escaped, const UpnpMmFilter* filter) const;

    uint32_t m_status;
    UpnpAvObject** m_objects;
    int32_t m_capacity;
    int32_t m_count;

  private:
    UpnpAvResult(const UpnpAvResult&) = delete;
    UpnpAvResult& operator=(const UpnpAvResult&) = delete;
    void allocate(int capacity);
};

#endif
