package com.tavo.pirl.dlna.dms.streaming;

/** A byte range chosen by a content handler. */
public class ByteSeekParam {
    public long startPoint;
    public long endPoint;
}
