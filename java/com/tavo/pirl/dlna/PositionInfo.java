package com.tavo.pirl.dlna;

/** GetPositionInfo of a renderer, filled by the library. */
public class PositionInfo {
    public int mTrack;
    public String mTrackDuration;
    public String mTrackMetaData;
    public String mTrackURI;
    public String mRelTime;
    public String mAbsTime;
    public int mRelCount;
    public int mAbsCount;
}
