package com.tavo.pirl.dlna;

import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import org.junit.Test;

/** An app whose DlnaUploadJni lacks a native: the VM refuses the library. */
public class LibraryLoadRefusedTest {
    @Test
    public void loadFails() {
        try {
            System.load(System.getProperty("pirl.library"));
            fail("the library loaded without all of DlnaUploadJni's natives");
        } catch (UnsatisfiedLinkError expected) {
            assertTrue(expected.getMessage() != null);
        }
    }
}
