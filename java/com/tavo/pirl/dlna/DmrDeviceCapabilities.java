package com.tavo.pirl.dlna;

/** GetDeviceCapabilities of a renderer, filled by the library. */
public class DmrDeviceCapabilities {
    public String[] playMedia;
    public String[] recMedia;
    public String[] recQualityModes;
}
