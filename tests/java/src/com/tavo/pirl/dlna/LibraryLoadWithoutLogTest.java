package com.tavo.pirl.dlna;

import static org.junit.Assert.assertEquals;

import org.junit.Test;

/** An app without the Log class: the library loads with its log switch off. */
public class LibraryLoadWithoutLogTest {
    @Test
    public void loads() throws Exception {
        try {
            Class.forName("com.tavo.pirl.dlna.Log");
            throw new AssertionError("this class path must not hold Log");
        } catch (ClassNotFoundException expected) {
            // the app has no Log
        }
        System.load(System.getProperty("pirl.library"));
        assertEquals(0, DlnaJni.dlnaGetLastError("uuid:none"));
    }
}
