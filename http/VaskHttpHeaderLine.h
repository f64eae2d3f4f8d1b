// One header field of an HTTP head and the fixed-size list that holds a head's fields in
// arrival order. Used by VaskHttpHeader; the list owns the lines handed to it. The lines the
// head makes itself come from the list's pool and keep their texts in the list's text block,
// both reused from head to head, and a small hash index finds a field by name.
#ifndef VASK_HTTP_HEADER_LINE_H
#define VASK_HTTP_HEADER_LINE_H

#include <stddef.h>
#include <stdint.h>

class VaskHttpHeaderLineList;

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

    const char* GetFieldName() const { return m_name.data; }
    const char* GetFieldValue() const { return m_value.data; }
    size_t GetFieldNameLength() const { return m_name.length; }
    size_t GetFieldValueLength() const { return m_value.length; }

  private:
    friend class VaskHttpHeaderLineList;

    VaskHttpHeaderLine(const VaskHttpHeaderLine&) = delete;
    VaskHttpHeaderLine& operator=(const VaskHttpHeaderLine&) = delete;

    struct Text {
        char* data;    // NUL-terminated, null while absent
        size_t length; // characters
        size_t room;   // bytes the storage holds, NUL included
        bool owned;    // new[] storage of this line; otherwise in the list's text block
    };

    // Storage for size bytes: from the list's block for a pool line, else new[].
    char* obtain(size_t size, bool* owned);
    static void release(Text* text);
    int setText(Text* text, const char* from, size_t n);
    // Drops both texts; a pool line is then ready to be handed out again.
    void clear();

    Text m_name;
    Text m_value;
    VaskHttpHeaderLineList* m_list;      // the list whose index holds this line's name, null for none
    VaskHttpHeaderLineList* m_poolOwner; // the list whose pool holds this line, null for a line of its own
    bool m_pinned;                       // protected: new texts go to new[] so a partial clear keeps them
};

class VaskHttpHeaderLineList
{
  public:
    static constexpr unsigned int m_MAX_LINES = 300;

    VaskHttpHeaderLineList();
    virtual ~VaskHttpHeaderLineList();

    // Appends and takes ownership; VASK_ERR_TOO_MANY_FIELDS when full (the caller keeps the line).
    int Add(VaskHttpHeaderLine* line);
    // Add for a line whose name hashes to hash (from Find of the same name).
    int Add(VaskHttpHeaderLine* line, uint32_t hash);
    VaskHttpHeaderLine* Get(unsigned int index) const;
    // The first line whose name is set and equals name ignoring case, or null.
    VaskHttpHeaderLine* Get(const char* name) const;
    // The same for a name of length characters (not NUL-terminated). The second form also
    // gives the name's hash, which Add takes for a line of just that name.
    VaskHttpHeaderLine* Find(const char* name, size_t length) const;
    VaskHttpHeaderLine* Find(const char* name, size_t length, uint32_t* hash) const;
    unsigned int Size() const { return m_count; }
    // The lines held now survive RemoveAll(false).
    void SetProtection();
    // all: every line is deleted and the protection dropped; otherwise only the unprotected ones.
    void RemoveAll(bool all);

    // A line of the list's pool, empty, its texts kept in the list's block; it belongs to
    // the list from now on: Add it, or give it back with ReleaseLine. Null when memory is short.
    VaskHttpHeaderLine* NewLine();
    void ReleaseLine(VaskHttpHeaderLine* line);

  private:
    friend class VaskHttpHeaderLine;

    VaskHttpHeaderLineList(const VaskHttpHeaderLineList&) = delete;
    VaskHttpHeaderLineList& operator=(const VaskHttpHeaderLineList&) = delete;

    static constexpr unsigned int m_CHUNK_LINES = 32;
    // Room for every line of a full list and the one being made.
    static constexpr unsigned int m_CHUNKS = (m_MAX_LINES + m_CHUNK_LINES) / m_CHUNK_LINES;
    static constexpr unsigned int m_BUCKETS = 256;
    static constexpr size_t m_FIRST_BLOCK = 2048;

    struct Block {
        char* data;
        size_t size;
        size_t used;
        Block* next;
    };

    char* allocateText(size_t size);
    // Grows the storage at data from oldRoom to newRoom bytes in place when it is the last
    // piece handed out of the current block and the block has room.
    bool extendText(const char* data, size_t oldRoom, size_t newRoom);
    void resetBlocks(Block* mark, size_t used);
    int add(VaskHttpHeaderLine* line, const uint32_t* hash);
    void addToIndex(uint32_t index, const uint32_t* known);
    void rebuildIndex();
    void nameChanged() { m_indexValid = false; }
    void dropLine(VaskHttpHeaderLine* line);

    VaskHttpHeaderLine* m_lines[m_MAX_LINES];
    uint32_t m_count;
    uint32_t m_protected;

    VaskHttpHeaderLine* m_chunks[m_CHUNKS]; // pool lines, allocated as needed
    uint32_t m_poolUsed;
    uint32_t m_poolProtected;

    Block* m_blocks; // the text block: a chain of pieces that never move
    Block* m_current;
    Block* m_markBlock; // the block use SetProtection left, null for none
    size_t m_markUsed;

    // Hash index over the names: bucket heads and chains in arrival order (index + 1, 0 ends).
    uint16_t m_buckets[m_BUCKETS];
    uint16_t m_chain[m_MAX_LINES];
    uint32_t m_hashes[m_MAX_LINES];
    bool m_indexValid; // false once a listed line was renamed: lookups scan the list
};

#endif
