package com.tavo.pirl.dlna;

/** One photo item read by the library. */
public class PirlPhotoObject {
    public String mBucketDisplayName;
    public String mData;
    public String mMimeType;
    public String mTitle;
    public int mBucketId;
    public int mMediaId;
    public long mDateTaken;
    public long mSize;
    public int mRefId;
    public int mRefIdIdx;
    public String mPinfo0;
    public String mPinfo1;
    public String mPinfo2;
    public String mPinfo3;
    public String mPinfo4;
    public String mPinfo5;
    public String mResolution0;
    public String mResolution1;
    public String mResolution2;
    public String mResolution3;
    public String mResolution4;
    public String mResolution5;
    public String mThumbData;
    public String mThumbPinfo;
}
