package com.tavo.pirl.dlna;

/** Source and sink protocolInfo lists of a device, filled by the library. */
public class ProtocolInfo {
    public String[] mSource;
    public String[] mSink;
}
