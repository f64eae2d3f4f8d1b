package com.tavo.pirl.dlna;

/** One state variable, filled by the library. */
public class StateVar {
    public String mName;
    public String mDataType;
    public String[] mAllowedValues;
    public int mHasAllowedRange;
    public int mAllowedRangeMin;
    public int mAllowedRangeMax;
    public int mAllowedRangeStep;
}
