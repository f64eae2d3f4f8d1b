package com.tavo.pirl.dlna;

/** A property source: answers "value of <key>", or null for the key "missing". */
public class TestPropertySource {
    public volatile String lastThread;

    public String get(String key) {
        lastThread = Thread.currentThread().getName();
        return key.equals("missing") ? null : "value of " + key;
    }
}
