package com.tavo.pirl.dlna;

/** A media query (never constructed by the library). */
public class PirlQueryParam {
    public int[] mPath;
    public int mStartIndex;
    public int mRequestCount;
}
