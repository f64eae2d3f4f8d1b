package com.tavo.pirl.dlna;

/** A page of video objects returned to the library. */
public class PirlVideoBrowseResult {
    public int mTotalMatches;
    public PirlVideoObject[] mPirlObjects;
}
