package com.tavo.pirl.dlna;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * The create-object handler as an app would provide it, for the native CreateObject tests: it
 * gives a configurable upload path, records every metadata pair in order (values are data
 * only, never pasted into a query), accepts or refuses the object, and can throw at each step.
 */
public class TestCreateObjectHandler
{
    public volatile String path = "/media/a.mp3";
    public volatile boolean supported = true;
    public volatile boolean throwPath;
    public volatile boolean throwMetadata;
    public volatile boolean throwSupported;
    private final List<String> pairs = Collections.synchronizedList(new ArrayList<>());

    public String getUploadingPath()
    {
        if (throwPath) {
            throw new IllegalStateException("no path");
        }
        return path;
    }

    public int setMetadata(String key, String value)
    {
        pairs.add(key + "=" + value);
        if (throwMetadata) {
            throw new IllegalArgumentException("metadata");
        }
        return 0;
    }

    public boolean isSupproted()
    {
        if (throwSupported) {
            throw new UnsupportedOperationException("supported");
        }
        return supported;
    }

    /** The pairs received so far, one "key=value" a line. */
    public String recorded()
    {
        synchronized (pairs) {
            return String.join("\n", pairs);
        }
    }
}
