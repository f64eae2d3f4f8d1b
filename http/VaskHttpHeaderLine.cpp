// Header fields and the fixed-size field list of an HTTP head: the line pool, the text
// block and the name index that keep parsing a head free of per-field allocations.
#include "VaskHttpHeaderLine.h"

#include <new>
#include <string.h>

#include "VaskStatus.h"

namespace
{

// The number of characters to take: length, or up to the NUL when length is negative.
size_t effectiveLength(const char* text, long length)
{
    return length < 0 ? strlen(text) : static_cast<size_t>(length);
}

// Folds only A to Z and leaves other bytes alone, so the result does not depend on a locale.
inline unsigned char foldCase(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// A hash of the name that ignores case: the 0x20 bit is dropped from every byte, which
// maps each ASCII letter's two cases together (and a few other pairs, which the exact
// comparison after the hash tells apart).
uint32_t hashName(const char* name, size_t length)
{
    uint32_t h = 5381;
    for (size_t i = 0; i < length; ++i) {
        // Multiplies by 33 and adds the byte with bit 0x20 set: 'H' (0x48) and 'h' (0x68) both go
        // in as 0x68. '@' and '`' also meet this way, which is why Find still compares the names
        // after a hash match.
        h = (h << 5) + h + (static_cast<unsigned char>(name[i]) | 0x20u);
    }
    return h ^ (h >> 11);
}

// ASCII case-insensitive equality of two texts of length characters (strcasecmp's rule in
// the C locale, which the library runs in).
bool equalsIgnoringCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (foldCase(static_cast<unsigned char>(a[i])) != foldCase(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

} // namespace

VaskHttpHeaderLine::VaskHttpHeaderLine()
    : m_name{nullptr, 0, 0, false}, m_value{nullptr, 0, 0, false}, m_list(nullptr), m_poolOwner(nullptr),
      m_pinned(false)
{
}

VaskHttpHeaderLine::~VaskHttpHeaderLine()
{
    release(&m_name);
    release(&m_value);
}

// Only text from new[] is deleted. Text in the list's block is merely forgotten; its bytes stay
// taken until resetBlocks rewinds the block.
void VaskHttpHeaderLine::release(Text* text)
{
    if (text->owned) {
        delete[] text->data;
    }
    text->data = nullptr;
    text->length = 0;
    text->room = 0;
    text->owned = false;
}

// Makes a pool line ready for its next use. m_poolOwner stays, because the line still belongs to
// that pool; m_pinned has to go, or the reused line would take all its texts from new[].
void VaskHttpHeaderLine::clear()
{
    release(&m_name);
    release(&m_value);
    m_list = nullptr;
    m_pinned = false;
}

// An unpinned pool line takes its text from the list's block, others from new[]. A pinned line
// must not use the block: RemoveAll(false) keeps the line but rewinds the block to the mark, and
// later fields would overwrite the text. The owned flag tells release which case it was.
char* VaskHttpHeaderLine::obtain(size_t size, bool* owned)
{
    if (m_poolOwner != nullptr && !m_pinned) {
        *owned = false;
        return m_poolOwner->allocateText(size);
    }
    *owned = true;
    return new (std::nothrow) char[size];
}

int VaskHttpHeaderLine::setText(Text* text, const char* from, size_t n)
{
    bool owned = false;
    char* copy = obtain(n + 1, &owned);
    if (copy == nullptr) {
        return VASK_ERR_NO_MEMORY;
    }
    // Copied before the old text is released, so from may point into that old text, and a failed
    // allocation leaves the field as it was.
    memcpy(copy, from, n);
    copy[n] = '\0';
    release(text);
    text->data = copy;
    text->length = n;
    text->room = n + 1;
    text->owned = owned;
    return VASK_OK;
}

int VaskHttpHeaderLine::SetFieldName(const char* name, long length)
{
    if (name == nullptr) {
        return VASK_ERR_INVALID;
    }
    size_t n = effectiveLength(name, length);
    if (n > static_cast<size_t>(m_MAX_TEXT_LENGTH)) {
        return VASK_ERR_INVALID;
    }
    int rc = setText(&m_name, name, n);
    // m_list is null until the line is added, so naming a fresh line leaves the index valid.
    if (rc == VASK_OK && m_list != nullptr) {
        m_list->nameChanged(); // the index no longer knows where this name is
    }
    return rc;
}

int VaskHttpHeaderLine::SetFieldValue(const char* value, long length)
{
    if (value == nullptr) {
        return VASK_ERR_INVALID;
    }
    size_t n = effectiveLength(value, length);
    if (n > static_cast<size_t>(m_MAX_TEXT_LENGTH)) {
        return VASK_ERR_INVALID;
    }
    return setText(&m_value, value, n);
}

// Grows the value by the cheapest means available: within the room it has, then by extending it in
// the block, and last by moving it to a larger place.
int VaskHttpHeaderLine::AppendFieldValue(const char* value, long length)
{
    if (m_value.data == nullptr) {
        return SetFieldValue(value, length);
    }
    if (value == nullptr) {
        return VASK_ERR_INVALID;
    }
    size_t n = effectiveLength(value, length);
    // Subtracts instead of adding, so a huge n cannot wrap around. The difference is not negative
    // because no stored value exceeds the limit.
    if (n > static_cast<size_t>(m_MAX_TEXT_LENGTH) - m_value.length) {
        return VASK_ERR_INVALID;
    }
    size_t need = m_value.length + n + 1;
    if (need > m_value.room) {
        bool inBlock = m_poolOwner != nullptr && !m_pinned && !m_value.owned;
        // Room doubles in the block, so a field joined many times is copied only a few times.
        size_t room = need;
        if (inBlock) {
            // "abc" has room 4; appending ", d" needs 7 and asks for 14, so 7 more characters then
            // fit without a move. The cap below is the longest text plus its NUL, which need never
            // exceeds.
            room = 2 * need;
            if (room > static_cast<size_t>(m_MAX_TEXT_LENGTH) + 1) {
                room = static_cast<size_t>(m_MAX_TEXT_LENGTH) + 1;
            }
        }
        // Works only while the value is the last text in the current block. Otherwise it is
        // copied, and its old bytes in the block stay unused until the block is rewound.
        if (inBlock && m_poolOwner->extendText(m_value.data, m_value.room, room)) {
            m_value.room = room;
        } else {
            bool owned = false;
            char* joined = obtain(room, &owned);
            if (joined == nullptr) {
                return VASK_ERR_NO_MEMORY;
            }
            memcpy(joined, m_value.data, m_value.length);
            // release sets the length to zero, so it is saved first.
            size_t keep = m_value.length;
            release(&m_value);
            m_value.data = joined;
            m_value.length = keep;
            m_value.room = room;
            m_value.owned = owned;
        }
    }
    // value must not point into this same field's text, which may have been released above.
    memcpy(m_value.data + m_value.length, value, n);
    m_value.length += n;
    m_value.data[m_value.length] = '\0';
    return VASK_OK;
}

VaskHttpHeaderLineList::VaskHttpHeaderLineList()
    : m_lines(), m_count(0), m_protected(0), m_chunks(), m_poolUsed(0), m_poolProtected(0), m_blocks(nullptr),
      m_current(nullptr), m_markBlock(nullptr), m_markUsed(0), m_buckets(), m_chain(), m_hashes(),
      m_indexValid(true)
{
}

VaskHttpHeaderLineList::~VaskHttpHeaderLineList()
{
    // Runs first because it clears the pool lines and deletes the lines that came from elsewhere,
    // which needs the chunks still in place. The blocks can go last, as the lines do not read
    // their block text when destroyed.
    RemoveAll(true);
    for (unsigned int i = 0; i < m_CHUNKS; ++i) {
        delete[] m_chunks[i];
    }
    while (m_blocks != nullptr) {
        Block* next = m_blocks->next;
        delete[] m_blocks->data;
        delete m_blocks;
        m_blocks = next;
    }
}

// Hands out the next pool line, making its chunk on first use. Chunks never move, so pointers to
// earlier lines hold while the pool grows, and RemoveAll keeps them for reuse. Null means either
// that the pool is used up or that memory ran out.
VaskHttpHeaderLine* VaskHttpHeaderLineList::NewLine()
{
    uint32_t chunk = m_poolUsed / m_CHUNK_LINES;
    if (chunk >= m_CHUNKS) {
        return nullptr;
    }
    if (m_chunks[chunk] == nullptr) {
        VaskHttpHeaderLine* lines = new (std::nothrow) VaskHttpHeaderLine[m_CHUNK_LINES];
        if (lines == nullptr) {
            return nullptr;
        }
        for (unsigned int i = 0; i < m_CHUNK_LINES; ++i) {
            // Lets the line find the text block, and lets ReleaseLine and dropLine tell pool lines
            // from others.
            lines[i].m_poolOwner = this;
        }
        m_chunks[chunk] = lines;
    }
    return &m_chunks[chunk][m_poolUsed++ % m_CHUNK_LINES];
}

// For a line that did not get into the list, since its texts are cleared at once. A line from
// outside this pool is left untouched and stays with the caller.
void VaskHttpHeaderLineList::ReleaseLine(VaskHttpHeaderLine* line)
{
    if (line == nullptr || line->m_poolOwner != this || m_poolUsed == 0) {
        return;
    }
    line->clear();
    // Lines are handed out and given back in order; only the last one can be given back.
    uint32_t last = m_poolUsed - 1;
    if (line == &m_chunks[last / m_CHUNK_LINES][last % m_CHUNK_LINES]) {
        m_poolUsed = last;
    }
}

// Takes the first block from m_current onwards with enough space left. Blocks before m_current are
// not tried again until a reset. A new block has twice the size of the last one, or exactly the
// requested size if that is larger, so a growing head needs few blocks.
char* VaskHttpHeaderLineList::allocateText(size_t size)
{
    Block* block = m_current != nullptr ? m_current : m_blocks;
    Block* last = nullptr;
    for (; block != nullptr; block = block->next) {
        if (block->size - block->used >= size) {
            m_current = block;
            char* data = block->data + block->used;
            block->used += size;
            return data;
        }
        last = block;
    }
    if (last == nullptr) {
        for (last = m_blocks; last != nullptr && last->next != nullptr; last = last->next) {
        }
    }
    size_t blockSize = last != nullptr ? 2 * last->size : m_FIRST_BLOCK;
    if (blockSize < size) {
        blockSize = size;
    }
    Block* fresh = new (std::nothrow) Block;
    if (fresh == nullptr) {
        return nullptr;
    }
    fresh->data = new (std::nothrow) char[blockSize];
    // Nothing has been linked yet, so a failure leaves the chain of blocks as it was.
    if (fresh->data == nullptr) {
        delete fresh;
        return nullptr;
    }
    fresh->size = blockSize;
    fresh->used = size;
    fresh->next = nullptr;
    if (last != nullptr) {
        last->next = fresh;
    } else {
        m_blocks = fresh;
    }
    m_current = fresh;
    return fresh->data;
}

bool VaskHttpHeaderLineList::extendText(const char* data, size_t oldRoom, size_t newRoom)
{
    Block* block = m_current;
    // The text must end exactly where the used part of the current block ends. With used at 100, a
    // text at 90 with room 10 can grow to 24 if 14 bytes are free, and used becomes 114.
    if (block == nullptr || data + oldRoom != block->data + block->used || newRoom < oldRoom ||
        block->size - block->used < newRoom - oldRoom) {
        return false;
    }
    block->used += newRoom - oldRoom;
    return true;
}

// Rewinds the blocks without freeing them. Blocks before the mark are left alone because they hold
// texts of protected lines; the mark's block goes back to the saved position, and later ones
// become empty. Without a mark every block is emptied.
void VaskHttpHeaderLineList::resetBlocks(Block* mark, size_t used)
{
    Block* block = m_blocks;
    if (mark != nullptr) {
        mark->used = used;
        block = mark->next;
    }
    for (; block != nullptr; block = block->next) {
        block->used = 0;
    }
    m_current = mark != nullptr ? mark : m_blocks;
}

void VaskHttpHeaderLineList::addToIndex(uint32_t index, const uint32_t* known)
{
    VaskHttpHeaderLine* line = m_lines[index];
    // The slot may still hold a link from an earlier use or from before a rebuild.
    m_chain[index] = 0;
    line->m_list = this;
    if (line->GetFieldName() == nullptr) {
        return;
    }
    uint32_t h = known != nullptr ? *known : hashName(line->GetFieldName(), line->GetFieldNameLength());
    m_hashes[index] = h;
    uint16_t* link = &m_buckets[h % m_BUCKETS];
    while (*link != 0) {
        link = &m_chain[*link - 1];
    }
    *link = static_cast<uint16_t>(index + 1);
}

void VaskHttpHeaderLineList::rebuildIndex()
{
    memset(m_buckets, 0, sizeof m_buckets);
    for (uint32_t i = 0; i < m_count; ++i) {
        addToIndex(i, nullptr);
    }
    m_indexValid = true;
}

int VaskHttpHeaderLineList::Add(VaskHttpHeaderLine* line)
{
    return add(line, nullptr);
}

int VaskHttpHeaderLineList::Add(VaskHttpHeaderLine* line, uint32_t hash)
{
    return add(line, &hash);
}

// A null hash means that it is computed from the name. A given one must be what Find reported for
// this very name, or lookups would search another bucket. On success the list takes over the line;
// on an error it remains with the caller.
int VaskHttpHeaderLineList::add(VaskHttpHeaderLine* line, const uint32_t* hash)
{
    if (line == nullptr) {
        return VASK_ERR_INVALID;
    }
    if (m_count >= m_MAX_LINES) {
        return VASK_ERR_TOO_MANY_FIELDS;
    }
    m_lines[m_count] = line;
    addToIndex(m_count, hash);
    ++m_count;
    return VASK_OK;
}

VaskHttpHeaderLine* VaskHttpHeaderLineList::Get(unsigned int index) const
{
    return index < m_count ? m_lines[index] : nullptr;
}

VaskHttpHeaderLine* VaskHttpHeaderLineList::Get(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    return Find(name, strlen(name));
}

VaskHttpHeaderLine* VaskHttpHeaderLineList::Find(const char* name, size_t length) const
{
    uint32_t hash = 0;
    return Find(name, length, &hash);
}

// Fills in *hash on a miss too, unless name is null, so that the caller can pass it to Add.
VaskHttpHeaderLine* VaskHttpHeaderLineList::Find(const char* name, size_t length, uint32_t* hash) const
{
    if (name == nullptr) {
        return nullptr;
    }
    // Without a valid index the lines are compared in list order, which gives the same earliest
    // match as the chains do.
    if (!m_indexValid) {
        *hash = hashName(name, length);
        for (uint32_t i = 0; i < m_count; ++i) {
            const VaskHttpHeaderLine* line = m_lines[i];
            if (line->GetFieldName() != nullptr && line->GetFieldNameLength() == length &&
                equalsIgnoringCase(line->GetFieldName(), name, length)) {
                return m_lines[i];
            }
        }
        return nullptr;
    }
    uint32_t h = hashName(name, length);
    *hash = h;
    for (uint16_t link = m_buckets[h % m_BUCKETS]; link != 0; link = m_chain[link - 1]) {
        const VaskHttpHeaderLine* line = m_lines[link - 1];
        // Names that share a bucket mostly differ in hash or length, so the text is seldom
        // compared in vain. The name is not null here, as unnamed lines are not chained.
        if (m_hashes[link - 1] == h && line->GetFieldNameLength() == length &&
            equalsIgnoringCase(line->GetFieldName(), name, length)) {
            return m_lines[link - 1];
        }
    }
    return nullptr;
}

// Records how far lines, pool and text block are in use, and RemoveAll(false) returns to these
// marks. With 3 fields now and 5 added later, it leaves the first 3. Changes made to a protected
// field afterwards are kept, not undone.
void VaskHttpHeaderLineList::SetProtection()
{
    m_protected = m_count;
    m_poolProtected = m_poolUsed;
    m_markBlock = m_current;
    m_markUsed = m_current != nullptr ? m_current->used : 0;
    // Texts of protected lines stay below the mark; anything they get later goes to new[].
    for (uint32_t i = 0; i < m_count; ++i) {
        m_lines[i]->m_pinned = true;
    }
}

// A pool line is part of its chunk's array and cannot be deleted singly, so it is only cleared.
void VaskHttpHeaderLineList::dropLine(VaskHttpHeaderLine* line)
{
    if (line->m_poolOwner == this) {
        line->clear();
    } else {
        delete line;
    }
}

void VaskHttpHeaderLineList::RemoveAll(bool all)
{
    // With the marks at zero the loop below starts at the first line and the blocks are rewound
    // completely, so protected fields go as well.
    if (all) {
        m_protected = 0;
        m_poolProtected = 0;
        m_markBlock = nullptr;
        m_markUsed = 0;
    }
    for (uint32_t i = m_protected; i < m_count; ++i) {
        dropLine(m_lines[i]);
        m_lines[i] = nullptr;
    }
    m_count = m_protected;
    m_poolUsed = m_poolProtected;
    resetBlocks(m_markBlock, m_markUsed);
    // An empty list needs only empty buckets, since addToIndex rewrites a slot's chain entry
    // before using it. With protected lines left, the chains may still lead to removed lines and
    // have to be rebuilt.
    if (m_count == 0) {
        memset(m_buckets, 0, sizeof m_buckets);
        m_indexValid = true;
    } else {
        rebuildIndex();
    }
}
