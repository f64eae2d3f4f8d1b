package com.tavo.pirl.dlna;

/** GetTransportInfo of a renderer, filled by the library. */
public class TransportInfo {
    public int mState;
    public String mStatus;
    public String mSpeed;
}
