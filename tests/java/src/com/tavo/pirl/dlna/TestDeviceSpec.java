package com.tavo.pirl.dlna;

import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * A media-server specification object answering every configuration key from a map and
 * recording the keys in the order they are asked. A key may be set to answer null or to throw.
 */
public class TestDeviceSpec {
    public final Map<String, Object> values = new HashMap<>();
    public final List<String> asked = Collections.synchronizedList(new ArrayList<>());
    public String throwFor;

    public void put(String key, Object value) {
        values.put(key, value);
    }

    /** The keys asked, joined by commas. */
    public String askedKeys() {
        synchronized (asked) {
            return String.join(",", asked);
        }
    }

    private Object value(String key) {
        asked.add(key);
        if (key.equals(throwFor)) {
            throw new IllegalArgumentException("no value for " + key);
        }
        return values.get(key);
    }

    public String getStringValue(String key) {
        Object v = value(key);
        return v instanceof String ? (String) v : null;
    }

    public int getIntegerValue(String key) {
        Object v = value(key);
        return v instanceof Integer ? (Integer) v : 0;
    }

    public boolean getBooleanValue(String key) {
        Object v = value(key);
        return v instanceof Boolean && (Boolean) v;
    }
}
