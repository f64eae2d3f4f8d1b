package com.tavo.pirl.dlna;

/**
 * The app's media: the library asks it for one page of the level that path selects
 * (kind, media, view, id0 .. id3) from a browse below the fixed containers.
 */
public interface PirlMediaHandler {
    PirlVideoBrowseResult getPirlVideoObjectsPriv(int[] path, int start, int count);

    PirlMusicBrowseResult getPirlMusicObjectsPriv(int[] path, int start, int count);

    PirlPhotoBrowseResult getPirlPhotoObjectsPriv(int[] path, int start, int count);
}
