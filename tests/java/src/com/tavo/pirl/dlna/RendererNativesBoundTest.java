package com.tavo.pirl.dlna;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;

import org.junit.BeforeClass;
import org.junit.Test;

/**
 * The built library binds every renderer, capability and vendor-service native by its Java
 * name. Without a running control point no device is listed: the renderer natives record an
 * invalid renderer, the capability natives their no-service texts.
 */
public class RendererNativesBoundTest {
    private static final String NOBODY = "uuid:nobody";

    @BeforeClass
    public static void load() {
        System.load(System.getProperty("pirl.library"));
    }

    private static void invalidRenderer() {
        assertEquals(-1, DlnaJni.dlnaGetLastError(NOBODY));
        assertEquals("Invalid MediaRenderer", DlnaJni.dlnaGetLastErrorMsg(NOBODY));
    }

    @Test
    public void transportNativesRecordAnInvalidRenderer() {
        assertEquals(-1, DlnaDmcJni.dlnadmcSetAVTransportURI(NOBODY, 0, "http://a/b", null));
        invalidRenderer();
        assertEquals(-1, DlnaDmcJni.dlnadmcSetNextAVTransportURI(NOBODY, 0, "http://a/b", "m"));
        assertNull(DlnaDmcJni.dlnadmcGetMediaInfo(NOBODY, 0));
        assertNull(DlnaDmcJni.dlnadmcGetTransportInfo(NOBODY, 0));
        assertNull(DlnaDmcJni.dlnadmcGetPositionInfo(NOBODY, 0));
        assertNull(DlnaDmcJni.dlnadmcGetDeviceCapabilities(NOBODY, 0));
        assertNull(DlnaDmcJni.dlnadmcGetTransportSettings(NOBODY, 0));
        assertNull(DlnaDmcJni.dlnadmcGetCurrentTransportActions(NOBODY, 0));
        assertNull(DlnaDmcJni.dlnadmcGetDmrProtocolInfo(NOBODY));
        assertEquals(-1, DlnaDmcJni.dlnadmcStop(NOBODY, 0));
        assertEquals(-1, DlnaDmcJni.dlnadmcPause(NOBODY, 0));
        assertEquals(-1, DlnaDmcJni.dlnadmcNext(NOBODY, 0));
        assertEquals(-1, DlnaDmcJni.dlnadmcPrevious(NOBODY, 0));
        assertEquals(-1, DlnaDmcJni.dlnadmcPlay(NOBODY, 0, "1"));
        assertEquals(-1, DlnaDmcJni.dlnadmcSetPlayMode(NOBODY, 0, "NORMAL"));
        assertEquals(-1, DlnaDmcJni.dlnadmcSeek(NOBODY, 0, 1, "0:00:01"));
        assertEquals(-1, DlnaDmcJni.dlnadmcXPlayURI(NOBODY, 0, "u", null, "", "1"));
        invalidRenderer();
    }

    @Test
    public void renderingControlNativesLeaveTheLastError() {
        assertEquals(-1, DlnaDmcJni.dlnadmcSetAVTransportURI(NOBODY, 0, "http://a/b", null));
        assertNull(DlnaDmcJni.dlnadmcRcListPreset(NOBODY, 0));
        assertEquals(-1, DlnaDmcJni.dlnadmcRcSelectPreset(NOBODY, 0, "P"));
        assertEquals(-1, DlnaDmcJni.dlnadmcRcGetVolume(NOBODY, 0, "Master"));
        assertEquals(-1, DlnaDmcJni.dlnadmcRcSetVolume(NOBODY, 0, "Master", 3));
        assertEquals(-1, DlnaDmcJni.dlnadmcRcGetVolumeDB(NOBODY, 0, "Master"));
        assertEquals(-1, DlnaDmcJni.dlnadmcRcSetVolumeDB(NOBODY, 0, "Master", 3));
        assertEquals(-1, DlnaDmcJni.dlnadmcRcGetMute(NOBODY, 0, "Master"));
        assertEquals(-1, DlnaDmcJni.dlnadmcRcSetMute(NOBODY, 0, "Master", true));
        invalidRenderer(); // still the transport native's
    }

    @Test
    public void capabilityAndVendorNatives() {
        assertNull(DlnaJni.dlnaGetSearchCapabilities(NOBODY));
        assertEquals("GetSearchCapabilities: no service(uuid:nobody)", DlnaJni.dlnaGetLastErrorMsg(NOBODY));
        assertNull(DlnaJni.dlnaGetSortCapabilities(NOBODY));
        assertEquals("GetSortCapabilities: no service(uuid:nobody)", DlnaJni.dlnaGetLastErrorMsg(NOBODY));
        assertEquals(0, DlnaJni.dlnaGetSystemUpdateID(NOBODY));
        assertEquals("GetSystemUpdateID: no service(uuid:nobody)", DlnaJni.dlnaGetLastErrorMsg(NOBODY));
        assertNull(DlnaJni.dlnaGetProtocolInfo(NOBODY));
        assertEquals("GetProtocolInfo: no service(uuid:nobody)", DlnaJni.dlnaGetLastErrorMsg(NOBODY));
        assertEquals(-1, DlnaJni.dlnaStartWfd(NOBODY, "0", "1.2.3.4", 7236, 0, "src", 0, null, 0, 0, null, 0, null,
                                              0, 0, null, "on"));
        assertEquals("X_StartWfd: no service(uuid:nobody)", DlnaJni.dlnaGetLastErrorMsg(NOBODY));
        String[] out = new String[2];
        assertEquals(7000, DlnaDmcJni.dlnadmcCallSoapAction(NOBODY, "urn:schemas-tavo-com:service:Fesca",
                                                            "CHECK_SERVICE_EXIST", null, out));
        assertEquals("CallSoapAction: Dveice not found", DlnaJni.dlnaGetLastErrorMsg(null));
        assertEquals(7000, DlnaDmcJni.dlnadmcCallSoapAction(NOBODY, null, "X_GetState", new String[] {null}, out));
        assertEquals("CallSoapAction: Invalid argument", DlnaJni.dlnaGetLastErrorMsg(null));
        assertNull(out[0]);
    }
}
