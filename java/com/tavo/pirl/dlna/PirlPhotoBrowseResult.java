package com.tavo.pirl.dlna;

/** A page of photo objects returned to the library. */
public class PirlPhotoBrowseResult {
    public int mTotalMatches;
    public PirlPhotoObject[] mPirlObjects;
}
