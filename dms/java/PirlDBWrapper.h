// The query bridge of the content tree: a node describes the level it needs as a QueryInfo
// path, the bridge asks the app's media handler (or search mediator) for one page and flattens
// the objects into ContainerInfo or ContentInfo records. Its mutex is the innermost lock of the
// media server (after the ContentDirectory mutex, the upload list and the database) and is held
// across the Java call; only JNI work runs under it.
#ifndef PIRL_DB_WRAPPER_H
#define PIRL_DB_WRAPPER_H

#include <stdint.h>

#include "PirlMediaObjects.h"
#include "VaskMutex.h"

class PirlDBWrapper
{
  public:
    // One child container (artist, album, genre, year, month, day, date group).
    struct ContainerInfo {
        int64_t id = 0;
        char title[256] = {};
        char unusedText[256] = {};
        int64_t unusedNumber = 0;
    };

    // One item. Dates are milliseconds since 1970 UTC; 0 or less means none.
    struct ContentInfo {
        int64_t id = 0;
        char title[256] = {};
        char artist[256] = {};
        char album[256] = {};
        char genre[256] = {}; // the bucket name for photos and videos
        char albumArtUri[256] = {};
        char path[256] = {};
        char mimeType[64] = {};
        int64_t duration = 0;
        int64_t date = 0;
        int64_t size = 0;
        int64_t refId = 0;
        int64_t refIdIdx = 0;
        char protocolInfo[6][256] = {}; // the first empty one ends the main resources
        char resolution[6][32] = {};
        char thumbnailPath[256] = {};
        char thumbnailProtocolInfo[256] = {};
    };

    // The path of a query: kind (1 browse, 2 search), media (1 video, 2 music, 3 photo; 0 for a
    // search), view and the IDs of the levels.
    struct QueryInfo {
        static const int32_t ALL = 2147483647;              // every entry of the level
        static const int32_t ALL_GENRE_TRACKS = 2147483646; // id1 of the music genre view
        int32_t kind = 0;
        int32_t media = 0;
        int32_t view = 0;
        int32_t id0 = 0;
        int32_t id1 = 0;
        int32_t id2 = 0;
        int32_t id3 = 0;
    };

    PirlDBWrapper() = default;
    virtual ~PirlDBWrapper();

    int Init();
    int Term();

    // One page: 0, or 9 for a media other than 1 to 3 outside a search (5 when the page cannot
    // be held). *list receives a new array (delete[]) only when Java returned objects; total is
    // Java's total and *returned (when given) the number of entries.
    int GetContainerInfoList(QueryInfo& query, ContainerInfo** list, long& total, long start, long count,
                             long* returned);
    int GetContentInfoList(QueryInfo& query, ContentInfo** list, long& total, long start, long count,
                           long* returned, char const* criteria, char const* sort);

    static void SetVideoContentInfo(PirlVideoObject const* object, ContentInfo* info);
    static void SetMusicContentInfo(PirlMusicObject const* object, ContentInfo* info);
    static void SetPhotoContentInfo(PirlPhotoObject const* object, ContentInfo* info);

    PirlDBWrapper(const PirlDBWrapper&) = delete;
    PirlDBWrapper& operator=(const PirlDBWrapper&) = delete;

  private:
    int Connect();
    int OpenCursor();
    int CloseCursor();
    int CloseConnect();
    template <typename Entry>
    int GetInfoListTemplate(QueryInfo& query, Entry** list, long& total, long start, long count,
                            long* returned, char const* criteria, char const* sort);

    VaskMutex m_mutex;
    bool m_connected = false;
    bool m_cursorOpen = false;
};

#endif
