package com.tavo.pirl.dlna;

/** GetMediaInfo of a renderer, filled by the library. */
public class MediaInfo {
    public int mNrTracks;
    public String mMediaDuration;
    public String mCurrentURI;
    public String mCurrentURIMetaData;
    public String mNextURI;
    public String mNextURIMetaData;
    public String mPlayMedium;
    public String mRecordMedium;
    public int mWriteStatus;
}
