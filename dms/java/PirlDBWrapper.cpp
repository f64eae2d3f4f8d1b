// The query bridge: paths to Java queries, Java objects to flat records.
#include "PirlDBWrapper.h"

#include <limits.h>
#include <string.h>
#include <time.h>

#include <memory>
#include <new>

#include "PirlDmsCallback.h"
#include "PirlDmsSearchCallback.h"
#include "PirlJniLog.h"

namespace
{

// The record texts are NUL-terminated standard UTF-8 already; a narrower target cuts at the
// last whole character.
template <size_t N> void CopyText(char (&to)[N], const char* from)
{
    // n ends at the terminator or at N - 1, the last index of the target, so from[n] tells whether
    // the text has to be cut.
    size_t n = strnlen(from, N - 1);
    if (from[n] != '\0') {
        // A continuation byte at n means the cut would split a character, so n steps back to its
        // first byte, which is left out as well. With N = 256 and a three-byte character at 253 to
        // 255, n goes from 255 to 253 and bytes 0 to 252 are copied.
        while (n > 0 && (static_cast<unsigned char>(from[n]) & 0xC0) == 0x80) {
            --n;
        }
    }
    memcpy(to, from, n);
    to[n] = '\0';
}

// Midnight of 1 January of year, local time, in milliseconds since 1970 (years up to 1900
// count as 1900, which lies before 1970 and so gives no date).
int64_t YearToMillis(int32_t year)
{
    struct tm t;
    memset(&t, 0, sizeof(t));
    t.tm_year = (year > 1900 ? year : 1900) - 1900;
    t.tm_mday = 1;
    // A negative value makes mktime work out itself whether daylight saving time applies on that
    // day.
    t.tm_isdst = -1;
    time_t seconds = mktime(&t);
    // Widened before the multiplication, because the product can exceed 32 bits: in UTC the year
    // 2000 gives 946684800 s and so 946684800000 ms. A failed mktime returns -1, which becomes
    // -1000 and also counts as no date.
    return static_cast<int64_t>(seconds) * 1000;
}

// GetInfoListTemplate selects among these overloads by object type and entry type. The
// ContainerInfo ones set only the ID and the title; the other members keep the defaults they got
// when the array was created.
void FillContainer(const PirlVideoObject& o, PirlDBWrapper::ContainerInfo* e)
{
    e->id = o.mediaId;
    CopyText(e->title, o.title);
}
void FillContainer(const PirlMusicObject& o, PirlDBWrapper::ContainerInfo* e)
{
    e->id = o.mediaId;
    CopyText(e->title, o.title);
}
void FillContainer(const PirlPhotoObject& o, PirlDBWrapper::ContainerInfo* e)
{
    e->id = o.mediaId;
    CopyText(e->title, o.title);
}
void FillContainer(const PirlVideoObject& o, PirlDBWrapper::ContentInfo* e)
{
    PirlDBWrapper::SetVideoContentInfo(&o, e);
}
void FillContainer(const PirlMusicObject& o, PirlDBWrapper::ContentInfo* e)
{
    PirlDBWrapper::SetMusicContentInfo(&o, e);
}
void FillContainer(const PirlPhotoObject& o, PirlDBWrapper::ContentInfo* e)
{
    PirlDBWrapper::SetPhotoContentInfo(&o, e);
}

} // namespace

// Closes the cursor before the connection, the reverse of Init. No lock is taken, so no other
// thread may still be using the object.
PirlDBWrapper::~PirlDBWrapper()
{
    if (m_cursorOpen) {
        CloseCursor();
    }
    if (m_connected) {
        CloseConnect();
    }
}

// Connect and the three functions below only set or clear a flag. They take no lock themselves;
// Init and Term call them under m_mutex.
int PirlDBWrapper::Connect()
{
    m_connected = true;
    return 0;
}

int PirlDBWrapper::OpenCursor()
{
    m_cursorOpen = true;
    return 0;
}

int PirlDBWrapper::CloseCursor()
{
    m_cursorOpen = false;
    return 0;
}

int PirlDBWrapper::CloseConnect()
{
    m_connected = false;
    return 0;
}

// Can be called repeatedly, as a step already done is skipped. If only the cursor fails,
// m_connected stays set and the next call tries just the cursor again.
int PirlDBWrapper::Init()
{
    VaskMutexGuard lock(m_mutex);
    if (!m_connected) {
        int ret = Connect();
        if (ret != 0) {
            PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "Connect Error");
            return ret;
        }
    }
    if (!m_cursorOpen) {
        int ret = OpenCursor();
        if (ret != 0) {
            PIRL_JNI_DLOG(ANDROID_LOG_WARN, "OpenCursor Error\n");
            return ret;
        }
    }
    return 0;
}

// A failed close is only logged. Both flags are cleared anyway and the result is 0, so a later
// Init starts from the beginning.
int PirlDBWrapper::Term()
{
    VaskMutexGuard lock(m_mutex);
    if (m_cursorOpen && CloseCursor() != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "CloseCursor Error\n");
    }
    if (m_connected && CloseConnect() != 0) {
        PIRL_JNI_DLOG(ANDROID_LOG_WARN, "CloseConnect Error\n");
    }
    m_cursorOpen = false;
    m_connected = false;
    return 0;
}

int PirlDBWrapper::GetContainerInfoList(QueryInfo& query, ContainerInfo** list, long& total, long start,
                                        long count, long* returned)
{
    // A search path sent through here reaches Search with null criteria and a null sort order.
    return GetInfoListTemplate(query, list, total, start, count, returned, nullptr, nullptr);
}

int PirlDBWrapper::GetContentInfoList(QueryInfo& query, ContentInfo** list, long& total, long start,
                                      long count, long* returned, char const* criteria, char const* sort)
{
    return GetInfoListTemplate(query, list, total, start, count, returned, criteria, sort);
}

template <typename Entry>
int PirlDBWrapper::GetInfoListTemplate(QueryInfo& query, Entry** list, long& total, long start, long count,
                                       long* returned, char const* criteria, char const* sort)
{
    // Held until the return, so queries on one object run one after another, and Init and Term
    // wait for a running Java call.
    VaskMutexGuard lock(m_mutex);
    PirlQueryParam param;
    // The order matters to the receivers: CheckParam in PirlDmsCallback.cpp reads the media from
    // index 1.
    const int32_t path[7] = {query.kind, query.media, query.view, query.id0, query.id1, query.id2, query.id3};
    memcpy(param.mPath, path, sizeof(path));
    param.mStartIndex = static_cast<int32_t>(start);
    param.mRequestCount = static_cast<int32_t>(count);

    // These own the native arrays, so every return below frees them; the entries handed out are
    // copies.
    std::unique_ptr<PirlVideoObject[]> videos;
    std::unique_ptr<PirlMusicObject[]> musics;
    std::unique_ptr<PirlPhotoObject[]> photos;
    unsigned long numVideos = 0, numMusics = 0, numPhotos = 0, javaTotal = 0;
    // media is tested before kind, so a path with kind 2 and media 1 goes to the video callback.
    // Search is reached only with a media outside 1 to 3.
    if (query.media == 1) {
        videos.reset(pirl_dms_video_cb(&param, &numVideos, &javaTotal));
    } else if (query.media == 2) {
        musics.reset(pirl_dms_music_cb(&param, &numMusics, &javaTotal));
    } else if (query.media == 3) {
        photos.reset(pirl_dms_photo_cb(&param, &numPhotos, &javaTotal));
    } else if (query.kind == 2) {
        PirlDmsSearchCallback* search = PirlDmsSearchCallback::GetInstance();
        PirlVideoObject* v = nullptr;
        PirlMusicObject* m = nullptr;
        PirlPhotoObject* p = nullptr;
        long nv = 0, nm = 0, np = 0;
        if (search != nullptr) {
            search->Search(param.mPath, criteria, sort, static_cast<unsigned>(param.mStartIndex),
                           static_cast<unsigned>(param.mRequestCount), &javaTotal, &v, &m, &p, &nv, &nm, &np);
        }
        videos.reset(v);
        musics.reset(m);
        photos.reset(p);
        // Search keeps each count within its array (0 without one).
        numVideos = static_cast<unsigned long>(nv);
        numMusics = static_cast<unsigned long>(nm);
        numPhotos = static_cast<unsigned long>(np);
    } else {
        // total and *returned keep the caller's values on this exit, while the later ones set
        // both.
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "GetInfoListTemplate() failed. ret=%d", 9);
        return 9;
    }
    // No array at all is a success with zero entries, even if Java reported a total. *list is not
    // written, so the caller has to set it to null beforehand.
    if (!videos && !musics && !photos) {
        if (returned != nullptr) {
            *returned = 0;
        }
        total = 0;
        return 0;
    }
    // A count without its array would make the loops below index a null pointer.
    if (!videos) {
        numVideos = 0;
    }
    if (!musics) {
        numMusics = 0;
    }
    if (!photos) {
        numPhotos = 0;
    }
    total = static_cast<long>(javaTotal);
    unsigned long entries = numVideos + numMusics + numPhotos;
    if (numVideos > INT_MAX || numMusics > INT_MAX || numPhotos > INT_MAX ||
        entries >= static_cast<unsigned long>(INT_MAX)) {
        total = 0;
        if (returned != nullptr) {
            *returned = 0;
        }
        return 5;
    }
    // The extra entry stays at its default values behind the last filled one. The limit above
    // keeps entries + 1 within INT_MAX, and nothrow turns a failed allocation into the null tested
    // next.
    Entry* out = new (std::nothrow) Entry[entries + 1];
    if (out == nullptr) {
        PIRL_JNI_DLOG(ANDROID_LOG_ERROR, "GetInfoListTemplate() failed. ret=%d", 5);
        total = 0;
        if (returned != nullptr) {
            *returned = 0;
        }
        return 5;
    }
    // The index runs on through the three loops, so the order is videos, music, photos: 2 videos
    // and 3 photos fill out[0] to out[1] and out[2] to out[4], and *returned becomes 5.
    unsigned long at = 0;
    for (unsigned long i = 0; i < numVideos; ++i) {
        FillContainer(videos[i], &out[at++]);
    }
    for (unsigned long i = 0; i < numMusics; ++i) {
        FillContainer(musics[i], &out[at++]);
    }
    for (unsigned long i = 0; i < numPhotos; ++i) {
        FillContainer(photos[i], &out[at++]);
    }
    *list = out;
    if (returned != nullptr) {
        *returned = static_cast<long>(entries);
    }
    return 0;
}

// artist, album and albumArtUri are not touched, so a reused record would keep its older values
// there.
void PirlDBWrapper::SetVideoContentInfo(PirlVideoObject const* o, ContentInfo* e)
{
    e->id = o->mediaId;
    CopyText(e->title, o->title);
    CopyText(e->genre, o->bucketDisplayName);
    CopyText(e->path, o->data);
    CopyText(e->mimeType, o->mimeType);
    e->duration = o->duration;
    e->date = o->dateTaken;
    e->size = o->size;
    e->refId = o->refId;
    e->refIdIdx = o->refIdIdx;
    for (int i = 0; i < 6; ++i) {
        CopyText(e->protocolInfo[i], o->pinfo[i]);
        CopyText(e->resolution[i], o->resolution[i]);
    }
    CopyText(e->thumbnailPath, o->thumbData);
    CopyText(e->thumbnailProtocolInfo, o->thumbPinfo);
}

// genre is the one text not written here; it stays empty in a fresh record.
void PirlDBWrapper::SetMusicContentInfo(PirlMusicObject const* o, ContentInfo* e)
{
    e->id = o->mediaId;
    CopyText(e->title, o->title);
    CopyText(e->artist, o->artist);
    CopyText(e->album, o->album);
    CopyText(e->albumArtUri, o->albumArt);
    CopyText(e->path, o->data);
    CopyText(e->mimeType, o->mimeType);
    e->duration = o->duration;
    e->date = YearToMillis(o->year);
    e->size = o->size;
    e->refId = o->refId;
    e->refIdIdx = o->refIdIdx;
    for (int i = 0; i < 6; ++i) {
        CopyText(e->protocolInfo[i], o->pinfo[i]);
        // Blanked explicitly, like the thumbnail texts below, so that they are empty in a reused
        // record too.
        e->resolution[i][0] = '\0';
    }
    e->thumbnailPath[0] = '\0';
    e->thumbnailProtocolInfo[0] = '\0';
}

// Leaves duration, artist, album and albumArtUri as they are; in a fresh record the duration is
// then 0.
void PirlDBWrapper::SetPhotoContentInfo(PirlPhotoObject const* o, ContentInfo* e)
{
    e->id = o->mediaId;
    CopyText(e->title, o->title);
    CopyText(e->genre, o->bucketDisplayName);
    CopyText(e->path, o->data);
    CopyText(e->mimeType, o->mimeType);
    e->date = o->dateTaken;
    e->size = o->size;
    e->refId = o->refId;
    e->refIdIdx = o->refIdIdx;
    for (int i = 0; i < 6; ++i) {
        CopyText(e->protocolInfo[i], o->pinfo[i]);
        CopyText(e->resolution[i], o->resolution[i]);
    }
    CopyText(e->thumbnailPath, o->thumbData);
    CopyText(e->thumbnailProtocolInfo, o->thumbPinfo);
}
