package com.tavo.pirl.dlna;

/** A music object of an older app, without the year field. */
public class MusicWithoutYear {
    public String mTitle;
    public int mMediaId;
}
