package com.tavo.pirl.dlna;

/** An app's GENA event class without the values field: the library cannot fill it. */
public class PirlGenaEvent {
    public String mUdn;
    public int mSEQ;
    public int mStateVariablesNum;
    public String[] mName;
}
