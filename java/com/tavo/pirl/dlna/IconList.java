package com.tavo.pirl.dlna;

/** Icons of a device, filled by the library. */
public class IconList {
    public int nIconList;
    public int[] width;
    public int[] height;
    public int[] depth;
    public String[] mimetype;
    public String[] url;
}
