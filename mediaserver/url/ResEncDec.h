// The query coder of content URLs: the seven describing values of a resource travel in the
// query as fields between "%21" separators, each field percent-encoded on its own.
#ifndef RES_ENC_DEC_H
#define RES_ENC_DEC_H

#include <stdint.h>

// The seven values in their wire order; null when absent.
struct UrlData {
    const char* objectId;
    const char* protocolInfo;
    const char* size;
    const char* bitrate;
    const char* duration;
    const char* ifoFileUri;
    const char* resolution;
};

class ResEncDec
{
  public:
    enum { FIELD_COUNT = 7 };

    ResEncDec();
    ~ResEncDec();

    // The seven texts of data in wire order.
    static void GetFields(const UrlData& data, const char* (&fields)[FIELD_COUNT]);
    ResEncDec(const ResEncDec&) = delete;
    ResEncDec& operator=(const ResEncDec&) = delete;

    // Copies the seven texts and returns the length Encode will produce; -1 when memory runs
    // out or data is null (no copy is kept then).
    int64_t SetData(const UrlData* data);
    // The query of the texts set: a separator, then each field followed by a separator, so an
    // empty record gives eight separators. Letters and digits stay, every other byte becomes
    // "%" and two lower-case hexadecimal digits. Owned by the coder; null when out of memory.
    const char* Encode();
    // Percent-decodes the whole query once and splits it at "!": the text before the first one
    // is ignored, seven fields follow (the last ends at an eighth "!" or at the end). 0 with
    // the fields set (null for empty ones; they point into the coder and live as long as it
    // or until the next Decode), or -1 for fewer than seven "!", a null argument or memory.
    int Decode(const char* query, UrlData* out);

  private:
    void freeFields();

    char* m_fields[FIELD_COUNT]; // owned copies, null when absent
    uint64_t m_length;
    char* m_encoded; // owned
    char* m_decoded; // owned; the decoded fields point into it
};

#endif
