package com.tavo.pirl.dlna;

/** GetTransportSettings of a renderer, filled by the library. */
public class TransportSettings {
    public String mPlayMode;
    public String mRecQualityMode;
}
