package com.tavo.pirl.dlna;

import com.tavo.pirl.dlna.dms.streaming.PirlContentHandler;

/**
 * Serves the demo library's files through the test factory's handlers. A file is found from the
 * object id in the content URL's query (its view and media id), never from the URL's path, and
 * registered on first use with a constant byte rate for time seeks.
 */
public class DemoContentHandlerFactory extends TestContentHandlerFactory
{
    private final TestMediaLibrary lib;

    DemoContentHandlerFactory(TestMediaLibrary lib) { this.lib = lib; }

    /** The media id of an object id such as "MusicAlbums/10:0/1:0": the last segment's first number. */
    private static int mediaId(String id)
    {
        String last = id.substring(id.lastIndexOf('/') + 1);
        int colon = last.indexOf(':');
        try {
            return Integer.parseInt(colon < 0 ? last : last.substring(0, colon));
        } catch (NumberFormatException e) {
            return -1;
        }
    }

    private void register(String id)
    {
        int media = mediaId(id);
        if (id.startsWith("Music") || id.startsWith("AllMusic")) {
            for (PirlMusicObject m : lib.music) {
                if (m.mMediaId == media) {
                    addItem(id, m.mData, m.mMimeType, Math.max(1, m.mSize * 1000 / Math.max(1, m.mDuration)));
                }
            }
        } else if (id.startsWith("Video") || id.startsWith("AllVideo")) {
            for (PirlVideoObject v : lib.videos) {
                if (v.mMediaId == media) {
                    addItem(id, v.mData, v.mMimeType, Math.max(1, v.mSize * 1000 / Math.max(1, v.mDuration)));
                }
            }
        } else if (id.startsWith("Photo") || id.startsWith("AllPhoto")) {
            for (PirlPhotoObject p : lib.photos) {
                if (p.mMediaId == media) {
                    addItem(id, p.mData, p.mMimeType, 1);
                }
            }
        }
    }

    @Override public PirlContentHandler createContentHandler(String url)
    {
        String id = objectId(url);
        if (id != null && !items.containsKey(id)) {
            register(id);
        }
        Item item = id == null ? null : items.get(id);
        System.out.println("server: content handler for " + id +
                           (item == null ? " (unknown)" : " -> " + item.path));
        return super.createContentHandler(url);
    }
}
