package com.tavo.pirl.dlna;

/** CDS records (never constructed by the library). */
public class CdsInfo {
    public String[] mName;
    public String[] mValue;
}
