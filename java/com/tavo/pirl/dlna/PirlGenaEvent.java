package com.tavo.pirl.dlna;

/** One GENA event, made and filled by the library. */
public class PirlGenaEvent {
    public String mUdn;
    public int mSEQ;
    public int mStateVariablesNum;
    public String[] mName;
    public String[] mValue;
}
