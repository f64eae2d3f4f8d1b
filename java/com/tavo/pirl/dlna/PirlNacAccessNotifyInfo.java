package com.tavo.pirl.dlna;

/** An access the media server reports. */
public class PirlNacAccessNotifyInfo {
    public int mLayer;
    public int mStatus;
    public String mAvClientInfo;
    public String mPhysicalUnitInfo;
    public String mClientMacAddress;
    public String mClientIpAddress;
}
