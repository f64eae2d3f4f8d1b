package com.tavo.pirl.dlna;

/** One music item read by the library. */
public class PirlMusicObject {
    public String mAlbum;
    public String mAlbumArt;
    public String mArtist;
    public String mData;
    public String mMimeType;
    public String mTitle;
    public int mAlbumId;
    public int mArtistId;
    public int mMediaId;
    public int mTrack;
    public int mYear;
    public long mDuration;
    public long mSize;
    public int mRefId;
    public int mRefIdIdx;
    public String mPinfo0;
    public String mPinfo1;
    public String mPinfo2;
    public String mPinfo3;
    public String mPinfo4;
    public String mPinfo5;
}
