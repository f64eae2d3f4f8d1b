// Iterator over the tokens of a C string. A delimiter is any character of the delimiter
// string; runs of delimiters separate tokens. With keepDelimiters the run after a token is
// part of what next(), NextToken() and GetNextTokenLength() give (never of CountTokens() or
// SkipToken()). Neither text nor delimiters are copied: both must outlive the tokenizer.
#ifndef VASK_STRING_TOKENIZER_H
#define VASK_STRING_TOKENIZER_H

#include <stddef.h>
#include <stdint.h>

#include "VaskIteratorT.h"

class VaskStringTokenizer : public VaskIteratorT<char*>
{
  public:
    VaskStringTokenizer(const char* text, const char* delimiters, bool keepDelimiters);
    ~VaskStringTokenizer() override;

    // A new tokenizer (the caller deletes it): null with 2003 for a null text or delimiters,
    // null with 2002 when out of memory, else status 0. status may be null.
    static VaskStringTokenizer* Parse(const char* text, const char* delimiters, bool keepDelimiters,
                                      int* status);

    bool hasNext() override;
    // The next token copied into the tokenizer's own buffer (reused until the next call); the
    // reference holds null when no token is left.
    char*& next() override;
    // A pointer into the text at the next token and its length, consumed without copying;
    // null and 0 when none is left.
    const char* NextToken(int& length);
    int GetNextTokenLength(); // -1 when none is left
    bool SkipToken();         // false when none is left
    int CountTokens();        // tokens from the current position; the position stays
    bool remove() override { return false; }

    VaskStringTokenizer(const VaskStringTokenizer&) = delete;
    VaskStringTokenizer& operator=(const VaskStringTokenizer&) = delete;

  private:
    bool isDelimiter(char c) const;
    int64_t skipDelimiters(int64_t from) const;
    int64_t tokenEnd(int64_t start) const; // first delimiter or the end of the text
    // Start and length of the next token (delimiters included when withDelimiters); false
    // when none is left.
    bool findNext(bool withDelimiters, int64_t* start, int64_t* length);

    const char* m_text;
    const char* m_delimiters;
    bool m_keepDelimiters;
    int64_t m_textLength;
    int64_t m_position;
    int64_t m_nextStart; // -1 while not computed
    size_t m_delimiterCount;
    char* m_buffer;
    int64_t m_bufferSize;
};

#endif
