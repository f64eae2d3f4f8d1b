package com.tavo.pirl.dlna;

/** A page of music objects returned to the library. */
public class PirlMusicBrowseResult {
    public int mTotalMatches;
    public PirlMusicObject[] mPirlObjects;
}
