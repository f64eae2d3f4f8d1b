package com.tavo.pirl.dlna;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;

import org.junit.BeforeClass;
import org.junit.Test;

/** The built library in a real VM: it loads, binds the upload natives and keeps last errors. */
public class LibraryLoadTest {
    @BeforeClass
    public static void load() {
        System.load(System.getProperty("pirl.library"));
    }

    /** Without a running control point each native records "internal error" globally. */
    @Test
    public void uploadNativesAreBoundAndReportThatNothingRuns() {
        assertNull(DlnaUploadJni.native_createObject("uuid:device-a", "0", "<DIDL-Lite/>"));
        assertEquals(-1, DlnaJni.dlnaGetLastError(null));
        assertEquals("internal error", DlnaJni.dlnaGetLastErrorMsg(null));
        DlnaUploadJni.native_updateObject("uuid:device-b", "3", new UpdateTagValue(), new UpdateTagValue());
        DlnaUploadJni.native_destroyObject("uuid:device-a", "12");
        assertEquals(-1, DlnaJni.dlnaGetLastError(null));
        // No device entry was made: code 0 and the global message.
        assertEquals(0, DlnaJni.dlnaGetLastError("uuid:device-a"));
        assertEquals("internal error", DlnaJni.dlnaGetLastErrorMsg("uuid:device-a"));
    }

    @Test
    public void aMissingArgumentIsAnInternalError() {
        DlnaUploadJni.native_destroyObject("uuid:device-a", null);
        assertEquals(-1, DlnaJni.dlnaGetLastError(null));
        assertEquals("internal error", DlnaJni.dlnaGetLastErrorMsg(null));
        assertNull(DlnaUploadJni.native_createObject(null, "0", "<DIDL-Lite/>"));
        assertEquals("no memory", DlnaJni.dlnaGetLastErrorMsg(null));
    }
}
