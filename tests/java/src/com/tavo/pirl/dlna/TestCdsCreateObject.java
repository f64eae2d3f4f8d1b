package com.tavo.pirl.dlna;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * The test app's create-object handler: uploads go under "/dlna/upload/java-", it records the
 * metadata it is given and accepts the six classes of music, photo and video items.
 */
public class TestCdsCreateObject implements com.tavo.pirl.dlna.dms.system.PirlCdsCreateObject
{
    private static final String[] CLASSES = {
        "object.item.audioItem", "object.item.audioItem.musicTrack", "object.item.imageItem",
        "object.item.imageItem.photo", "object.item.videoItem", "object.item.videoItem.movie",
    };
    private static int counter;

    private final List<String> metadata = Collections.synchronizedList(new ArrayList<>());
    private volatile String upnpClass;

    @Override
    public String getUploadingPath()
    {
        synchronized (TestCdsCreateObject.class) {
            return "/dlna/upload/java-" + (++counter);
        }
    }

    @Override
    public int setMetadata(String name, String value)
    {
        metadata.add(name + "=" + value);
        if ("upnp_class".equals(name)) {
            upnpClass = value;
        }
        return 0;
    }

    @Override
    public boolean isSupproted()
    {
        String c = upnpClass;
        upnpClass = null;
        for (String accepted : CLASSES) {
            if (accepted.equals(c)) {
                return true;
            }
        }
        return false;
    }

    /** Every "key=value" given so far. */
    public String[] metadata()
    {
        synchronized (metadata) {
            return metadata.toArray(new String[0]);
        }
    }
}
