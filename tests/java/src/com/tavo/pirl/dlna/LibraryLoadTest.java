package com.tavo.pirl.dlna;

import static org.junit.Assert.assertEquals;

import org.junit.BeforeClass;
import org.junit.Test;

/** The built library in a real VM: it loads, binds the upload natives and keeps last errors. */
public class LibraryLoadTest {
    @BeforeClass
    public static void load() {
        System.load(System.getProperty("pirl.library"));
    }

    @Test
    public void uploadNativesAreBoundAndRecordTheirOutcomePerDevice() {
        DlnaUploadJni.native_destroyObject("uuid:device-a", "12");
        assertEquals(2, DlnaJni.dlnaGetLastError("uuid:device-a"));
        assertEquals("not implemented", DlnaJni.dlnaGetLastErrorMsg("uuid:device-a"));
        assertEquals(2, DlnaJni.dlnaGetLastError(null));
        assertEquals(null, DlnaUploadJni.native_createObject("uuid:device-a", "0", "<DIDL-Lite/>"));
    }

    @Test
    public void unknownDeviceHasCodeZeroAndTheGlobalMessage() {
        DlnaUploadJni.native_updateObject("uuid:device-b", "3", new UpdateTagValue(), new UpdateTagValue());
        assertEquals(0, DlnaJni.dlnaGetLastError("uuid:never-seen"));
        assertEquals("not implemented", DlnaJni.dlnaGetLastErrorMsg("uuid:never-seen"));
        assertEquals("not implemented", DlnaJni.dlnaGetLastErrorMsg(null));
    }
}
