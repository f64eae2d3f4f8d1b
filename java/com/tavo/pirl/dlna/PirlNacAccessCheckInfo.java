package com.tavo.pirl.dlna;

/** A request the media server asks about; its texts are data, never paths or SQL. */
public class PirlNacAccessCheckInfo {
    public String mClientMacAddress;
    public String mClientIpAddress;
    public int mClientPort;
    public String mMethod;
    public String mURI;
    public String mLocalIpAddress;
    public int mLocalPort;
    public boolean mAccessFromLocal;
    public String mAvClientInfo;
    public String mPhysicalUnitInfo;
    public String mSoapAction;
}
