package com.tavo.pirl.dlna;

/** Objects found by a search, returned to the library. */
public class PirlCdsSearchResult {
    public int mTotalMatches;
    public PirlVideoObject[] mVideoObjects;
    public PirlMusicObject[] mMusicObjects;
    public PirlPhotoObject[] mPhotoObjects;
    public int mNumVideos;
    public int mNumMusics;
    public int mNumPhotos;
}
