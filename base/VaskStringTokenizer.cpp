// Tokens of a C string, with or without the delimiter run that follows each token.
#include "VaskStringTokenizer.h"

#include <limits.h>
#include <string.h>

#include <new>

#include "VaskStatus.h"

// Walks a borrowed text by position and gives out one token at a time. hasNext finds the start of
// the next token and caches it in m_nextStart; findNext adds the length without consuming
// anything. next, NextToken and SkipToken consume the token by moving m_position past it and
// setting m_nextStart back to -1, so that the next lookup scans again. GetNextTokenLength and
// CountTokens leave m_position alone and can be called in between.
VaskStringTokenizer::VaskStringTokenizer(const char* text, const char* delimiters, bool keepDelimiters)
    : m_text(text != nullptr ? text : ""), m_delimiters(delimiters != nullptr ? delimiters : ""),
      m_keepDelimiters(keepDelimiters), m_textLength(0), m_position(0), m_nextStart(-1), m_delimiterCount(0),
      m_buffer(nullptr), m_bufferSize(0)
{
    m_textLength = static_cast<int64_t>(strlen(m_text));
    m_delimiterCount = strlen(m_delimiters);
}

VaskStringTokenizer::~VaskStringTokenizer()
{
    delete[] m_buffer;
}

VaskStringTokenizer* VaskStringTokenizer::Parse(const char* text, const char* delimiters, bool keepDelimiters,
                                                int* status)
{
    int result = VASK_OK;
    VaskStringTokenizer* tokenizer = nullptr;
    if (text == nullptr || delimiters == nullptr) {
        result = VASK_ERR_INVALID;
    } else {
        tokenizer = new (std::nothrow) VaskStringTokenizer(text, delimiters, keepDelimiters);
        if (tokenizer == nullptr) {
            result = VASK_ERR_NO_MEMORY;
        }
    }
    if (status != nullptr) {
        *status = result;
    }
    return tokenizer;
}

bool VaskStringTokenizer::isDelimiter(char c) const
{
    // With no delimiter characters nothing matches, and the rest of the text is one token.
    return m_delimiterCount > 0 && memchr(m_delimiters, c, m_delimiterCount) != nullptr;
}

int64_t VaskStringTokenizer::skipDelimiters(int64_t from) const
{
    while (from < m_textLength && isDelimiter(m_text[from])) {
        ++from;
    }
    return from;
}

int64_t VaskStringTokenizer::tokenEnd(int64_t start) const
{
    while (start < m_textLength && !isDelimiter(m_text[start])) {
        ++start;
    }
    return start;
}

bool VaskStringTokenizer::hasNext()
{
    if (m_nextStart < 0) {
        // Delimiters before a token are dropped here even with m_keepDelimiters: ", a, b" with the
        // delimiters ", " gives "a, " and then "b".
        m_nextStart = skipDelimiters(m_position);
    }
    return m_nextStart < m_textLength;
}

bool VaskStringTokenizer::findNext(bool withDelimiters, int64_t* start, int64_t* length)
{
    if (!hasNext()) {
        return false;
    }
    int64_t end = tokenEnd(m_nextStart);
    if (withDelimiters) {
        end = skipDelimiters(end);
    }
    *start = m_nextStart;
    *length = end - m_nextStart;
    return true;
}

char*& VaskStringTokenizer::next()
{
    int64_t start = 0;
    int64_t length = 0;
    if (!findNext(m_keepDelimiters, &start, &length)) {
        delete[] m_buffer;
        m_buffer = nullptr;
        m_bufferSize = 0;
        return m_buffer;
    }
    m_position = start + length;
    m_nextStart = -1;
    // The terminator needs one more byte: a buffer of 4 holds a token of 3, but a token of 4 needs
    // a new buffer of 5.
    if (length >= m_bufferSize) {
        delete[] m_buffer;
        // Set to 0 first, so that after a failed allocation the next call allocates again.
        m_bufferSize = 0;
        m_buffer = new (std::nothrow) char[static_cast<size_t>(length) + 1];
        if (m_buffer == nullptr) {
            return m_buffer; // the token is consumed, so a loop over next() still ends
        }
        m_bufferSize = length + 1;
    }
    memcpy(m_buffer, m_text + start, static_cast<size_t>(length));
    m_buffer[length] = '\0';
    return m_buffer;
}

const char* VaskStringTokenizer::NextToken(int& length)
{
    int64_t start = 0;
    int64_t count = 0;
    if (!findNext(m_keepDelimiters, &start, &count)) {
        length = 0;
        return nullptr;
    }
    m_position = start + count;
    m_nextStart = -1;
    length = count > INT_MAX ? INT_MAX : static_cast<int>(count);
    return m_text + start;
}

int VaskStringTokenizer::GetNextTokenLength()
{
    int64_t start = 0;
    int64_t length = 0;
    if (!findNext(m_keepDelimiters, &start, &length)) {
        return -1;
    }
    return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

bool VaskStringTokenizer::SkipToken()
{
    int64_t start = 0;
    int64_t length = 0;
    // The run after the token is left in place; the next lookup skips it, so m_keepDelimiters
    // makes no difference here.
    if (!findNext(false, &start, &length)) {
        return false;
    }
    m_position = start + length;
    m_nextStart = -1;
    return true;
}

int VaskStringTokenizer::CountTokens()
{
    int count = 0;
    // Tokens already consumed are not counted: "a=1;b=2" with ";" gives 2 at first and 1 after one
    // next().
    int64_t at = skipDelimiters(m_position);
    while (at < m_textLength && count < INT_MAX) {
        ++count;
        at = skipDelimiters(tokenEnd(at));
    }
    return count;
}
