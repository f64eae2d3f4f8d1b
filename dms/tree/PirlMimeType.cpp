// The MIME type to DLNA profile table.
#include "PirlMimeType.h"

#include <string.h>

namespace pirldms
{

// Looks up a DLNA profile name by MIME type alone in a constant table, scanned from the top, and
// hands back a pointer to a literal that the caller must not free.
const PirlMimeType::Entry PirlMimeType::myMap[10] = {{"audio/mpeg", "MP3"},
                                                     {"audio/mp4", "AAC_ISO_320"},
                                                     {"audio/x-wav", "LPCM"},
                                                     {"audio/x-ms-wma", "WMA"},
                                                     {"video/mp4", "AVC_MP4_BL_CIF15_AAC_520"},
                                                     {"video/3gpp", "3GP"},
                                                     {"video/3gpp2", "3G2"},
                                                     {"video/x-ms-wmv", "WMV"},
                                                     {"image/jpeg", "JPEG_SM"},
                                                     {"image/png", "PNG_LRG"}};

char const* PirlMimeType::mimeType2DlnaPn(char const* mimeType)
{
    if (mimeType == nullptr) {
        return nullptr;
    }
    for (Entry const& e : myMap) {
        // No listed type is longer than 14 characters, so 16 takes in the terminator and the match
        // is exact: video/3gpp2 passes the video/3gpp entry and gets 3G2.
        if (strncmp(mimeType, e.mimeType, 16) == 0) {
            return e.dlnaPn;
        }
    }
    return nullptr;
}

} // namespace pirldms
