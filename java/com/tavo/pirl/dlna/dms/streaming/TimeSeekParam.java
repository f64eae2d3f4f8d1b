package com.tavo.pirl.dlna.dms.streaming;

/** A time range chosen by a content handler. */
public class TimeSeekParam {
    public long startMSec;
    public long endMSec;
    public long startPoint;
    public long endPoint;
}
