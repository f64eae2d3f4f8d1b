// A comma-separated list of name=value parameters as used in Pragma-style fields; commas
// inside double quotes do not separate.
#ifndef VASK_PRAGMA_PARSER_H
#define VASK_PRAGMA_PARSER_H

class VaskPragmaParser
{
  public:
    VaskPragmaParser();
    virtual ~VaskPragmaParser();

    // Replaces the contents with the elements of text. 0, VASK_ERR_INVALID (null text),
    // VASK_ERR_NO_MEMORY (the parser is then empty).
    int Parse(const char* text);
    // The value of the first element named name (ignoring case), or null; owned by the parser.
    const char* GetParameter(const char* name) const;
    void clear();

    int GetCount() const { return m_count; }
    const char* GetName(int index) const;
    const char* GetValue(int index) const;

  private:
    VaskPragmaParser(const VaskPragmaParser&) = delete;
    VaskPragmaParser& operator=(const VaskPragmaParser&) = delete;

    char** m_elements;
    int m_capacity;
    int m_count;
    int m_separator;
    int m_quote;
    char** m_names;
    char** m_values;
};

#endif
