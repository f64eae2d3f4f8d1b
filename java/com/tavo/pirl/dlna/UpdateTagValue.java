package com.tavo.pirl.dlna;

/** Tags of an object update, read by the library. */
public class UpdateTagValue {
    public int mTagCount;
    public String[] mTag;
    public String[] mTagValue;
    public String[] mAttrCount;
    public String[][] mAttr;
    public String[][] mAttrValue;
}
