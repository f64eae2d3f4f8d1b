package com.tavo.pirl.dlna;

/** A client of the media server. */
public class ClientInfo {
    public int mModeFlag;
    public String mMacAddress;
    public String mIpAddress;
    public String mFriendlyName;
    public String mAvClientInfo;
}
