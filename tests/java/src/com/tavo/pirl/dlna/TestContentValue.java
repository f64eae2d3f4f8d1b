package com.tavo.pirl.dlna;

/** One name/value record of the kind dlnadmsSetCDSObject reads. */
public class TestContentValue {
    public String mName;
    public String mValue;

    public TestContentValue(String name, String value) {
        mName = name;
        mValue = value;
    }
}
