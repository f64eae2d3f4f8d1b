// One header field of an HTTP head and the fixed-size list that holds a head's fields in
// arrival order. Used by VaskHttpHeader; the list owns the lines handed to it.
#ifndef VASK_HTTP_HEADER_LINE_H
#define VASK_HTTP_HEADER_LINE_H

#include <stddef.h>
#include <stdint.h>

class VaskHttpHeaderLine
{
  public:
    // Longest field name and longest field value, in characters.
    static constexpr long m_MAX_TEXT_LENGTH = 8192;

    VaskHttpHeaderLine();
    virtual ~VaskHttpHeaderLine();

    // Copy length characters (negative: up to the NUL) into a new owned text.
    // VASK_ERR_INVALID past m_MAX_TEXT_LENGTH or for a null text, VASK_ERR_NO_MEMORY.
    int SetFieldName(const char* name, long length = -1);
    int SetFieldValue(const char* value, long length = -1);
    // SetFieldValue while the line has no value; otherwise appends. VASK_ERR_INVALID when
    // the joined value would exceed m_MAX_TEXT_LENGTH (the old value stays).
    int AppendFieldValue(const char* value, long length = -1);

    const char* GetFieldName() const { return m_name; }
    const char* GetFieldValue() const { return m_value; }
    size_t GetFieldNameLength() const { return m_nameLength; }
    size_t GetFieldValueLength() const { return m_valueLength; }

  private:
    VaskHttpHeaderLine(const VaskHttpHeaderLine&) = delete;
    VaskHttpHeaderLine& operator=(const VaskHttpHeaderLine&) = delete;

    char* m_name;
    char* m_value;
    size_t m_nameLength;
    size_t m_valueLength;
};

class VaskHttpHeaderLineList
{
  public:
    static constexpr unsigned int m_MAX_LINES = 300;

    VaskHttpHeaderLineList();
    virtual ~VaskHttpHeaderLineList();

    // Appends and takes ownership; VASK_ERR_TOO_MANY_FIELDS when full (the caller keeps the line).
    int Add(VaskHttpHeaderLine* line);
    VaskHttpHeaderLine* Get(unsigned int index) const;
    // The first line whose name is set and equals name ignoring case, or null.
    VaskHttpHeaderLine* Get(const char* name) const;
    unsigned int Size() const { return m_count; }
    // The lines held now survive RemoveAll(false).
    void SetProtection() { m_protected = m_count; }
    // all: every line is deleted and the protection dropped; otherwise only the unprotected ones.
    void RemoveAll(bool all);

  private:
    VaskHttpHeaderLineList(const VaskHttpHeaderLineList&) = delete;
    VaskHttpHeaderLineList& operator=(const VaskHttpHeaderLineList&) = delete;

    VaskHttpHeaderLine* m_lines[m_MAX_LINES];
    uint32_t m_count;
    uint32_t m_protected;
};

#endif
