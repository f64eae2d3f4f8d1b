// MIME types to DLNA.ORG_PN profile names, for the types the media server knows.
#ifndef PIRL_MIME_TYPE_H
#define PIRL_MIME_TYPE_H

namespace pirldms
{

class PirlMimeType
{
  public:
    // The profile of the first entry whose MIME type agrees over 16 characters; null for none.
    static char const* mimeType2DlnaPn(char const* mimeType);

  private:
    struct Entry {
        char const* mimeType;
        char const* dlnaPn;
    };
    static const Entry myMap[10];
};

} // namespace pirldms

#endif
