package com.tavo.pirl.dlna;

/** Counts of a Browse or Search whose objects went into the cache database. */
public class BrowseResult {
    private int mResult;
    private int mNumberReturned;
    private int mTotalMatches;
    private int mUpdateID;

    public void setResult(int result) { mResult = result; }
    public void setNumberReturned(int n) { mNumberReturned = n; }
    public void setTotalMatches(int n) { mTotalMatches = n; }
    public void setUpdateID(int id) { mUpdateID = id; }
    public int getResult() { return mResult; }
    public int getNumberReturned() { return mNumberReturned; }
    public int getTotalMatches() { return mTotalMatches; }
    public int getUpdateID() { return mUpdateID; }
}
