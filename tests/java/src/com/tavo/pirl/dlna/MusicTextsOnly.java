package com.tavo.pirl.dlna;

/** A music object whose number fields are all missing. */
public class MusicTextsOnly {
    public String mAlbum;
    public String mAlbumArt;
    public String mArtist;
    public String mData;
    public String mMimeType;
    public String mTitle = "texts only";
    public String mPinfo0;
    public String mPinfo1;
    public String mPinfo2;
    public String mPinfo3;
    public String mPinfo4;
    public String mPinfo5;
}
