package com.tavo.pirl.dlna;

/** A record class that has a name but no value field. */
public class TestNameOnly {
    public String mName;

    public TestNameOnly(String name) {
        mName = name;
    }
}
