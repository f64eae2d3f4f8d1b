// The native mirrors of the app's Java media value classes and of two records exchanged with
// Java. Each media record lists its exchanged fields once, in transfer order (Visit), so that
// reading and writing never disagree about names, types or widths.
#ifndef PIRL_MEDIA_OBJECTS_H
#define PIRL_MEDIA_OBJECTS_H

#include <stdint.h>

struct PirlMusicObject {
    PirlMusicObject() = default;
    virtual ~PirlMusicObject() = default;

    char album[256] = {};
    char albumArt[256] = {};
    char artist[256] = {};
    char extraText[256] = {}; // not exchanged with Java
    char data[256] = {};
    char mimeType[64] = {};
    char title[256] = {};
    int32_t albumId = -1;
    int32_t artistId = -1;
    int32_t extraId = -1; // not exchanged with Java
    int32_t mediaId = -1;
    int32_t track = 0;
    int32_t year = 0;
    int64_t duration = 0;
    int64_t size = 0;
    int32_t refId = -1;
    int32_t refIdIdx = -1;
    char pinfo[6][256] = {};

    template <typename V> bool Visit(V& v)
    {
        return v.Text("mAlbum", album, sizeof(album)) && v.Text("mAlbumArt", albumArt, sizeof(albumArt)) &&
               v.Text("mArtist", artist, sizeof(artist)) && v.Text("mData", data, sizeof(data)) &&
               v.Text("mMimeType", mimeType, sizeof(mimeType)) && v.Text("mTitle", title, sizeof(title)) &&
               v.Int("mAlbumId", albumId) && v.Int("mArtistId", artistId) && v.Int("mMediaId", mediaId) &&
               v.Int("mTrack", track) && v.Int("mYear", year) && v.Long("mDuration", duration) &&
               v.Long("mSize", size) && v.Int("mRefId", refId) && v.Int("mRefIdIdx", refIdIdx) &&
               v.Texts("mPinfo", pinfo);
    }
};

struct PirlPhotoObject {
    PirlPhotoObject() = default;
    virtual ~PirlPhotoObject() = default;

    char bucketDisplayName[256] = {};
    char data[256] = {};
    char mimeType[64] = {};
    char title[256] = {};
    int32_t bucketId = -1;
    int32_t mediaId = -1;
    int32_t extraValue = -1; // not exchanged with Java
    int64_t dateTaken = -1;
    int64_t size = 0;
    int32_t refId = -1;
    int32_t refIdIdx = -1;
    char pinfo[6][256] = {};
    char resolution[6][32] = {};
    char thumbData[256] = {};
    char thumbPinfo[256] = {};

    template <typename V> bool Visit(V& v)
    {
        return v.Text("mBucketDisplayName", bucketDisplayName, sizeof(bucketDisplayName)) &&
               v.Text("mData", data, sizeof(data)) && v.Text("mMimeType", mimeType, sizeof(mimeType)) &&
               v.Text("mTitle", title, sizeof(title)) && v.Int("mBucketId", bucketId) &&
               v.Int("mMediaId", mediaId) && v.Long("mDateTaken", dateTaken) && v.Long("mSize", size) &&
               v.Int("mRefId", refId) && v.Int("mRefIdIdx", refIdIdx) && v.Texts("mPinfo", pinfo) &&
               v.Texts("mResolution", resolution) && v.Text("mThumbData", thumbData, sizeof(thumbData)) &&
               v.Text("mThumbPinfo", thumbPinfo, sizeof(thumbPinfo));
    }
};

// A plain record (no virtual functions).
struct PirlVideoObject {
    char bucketDisplayName[256] = {};
    char data[256] = {};
    char mimeType[256] = {}; // at most 63 bytes used
    char title[256] = {};
    int32_t mediaId = -1;
    int32_t bucketId = -1;
    int64_t duration = -1;
    int64_t dateTaken = -1;
    int64_t size = 0;
    int32_t refId = -1;
    int32_t refIdIdx = -1;
    char pinfo[6][256] = {};
    char resolution[6][32] = {};
    char thumbData[256] = {};
    char thumbPinfo[256] = {};

    // The date taken travels before the duration.
    template <typename V> bool Visit(V& v)
    {
        return v.Text("mBucketDisplayName", bucketDisplayName, sizeof(bucketDisplayName)) &&
               v.Text("mData", data, sizeof(data)) && v.Text("mMimeType", mimeType, 64) &&
               v.Text("mTitle", title, sizeof(title)) && v.Int("mMediaId", mediaId) &&
               v.Int("mBucketId", bucketId) && v.Long("mDateTaken", dateTaken) &&
               v.Long("mDuration", duration) && v.Long("mSize", size) && v.Int("mRefId", refId) &&
               v.Int("mRefIdIdx", refIdIdx) && v.Texts("mPinfo", pinfo) &&
               v.Texts("mResolution", resolution) && v.Text("mThumbData", thumbData, sizeof(thumbData)) &&
               v.Text("mThumbPinfo", thumbPinfo, sizeof(thumbPinfo));
    }
};

// The record handed to the media callbacks: a copy of the query path and the page asked for.
struct PirlQueryParam {
    int32_t mPath[7] = {};
    int32_t mStartIndex = 0;
    int32_t mRequestCount = 0;
};

// CDS name/value records (owned arrays of owned texts, freed by the destructor).
struct PirlCdsInfo {
    PirlCdsInfo() = default;
    virtual ~PirlCdsInfo();
    PirlCdsInfo(const PirlCdsInfo&) = delete;
    PirlCdsInfo& operator=(const PirlCdsInfo&) = delete;

    char** names = nullptr;
    char** values = nullptr;
    int32_t nameCount = 0;
    int32_t valueCount = 0;
};

#endif
