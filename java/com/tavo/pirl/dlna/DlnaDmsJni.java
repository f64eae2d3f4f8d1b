package com.tavo.pirl.dlna;

import android.content.Context;

/** The media server: start-up, configuration, clients and the objects Java provides. */
public class DlnaDmsJni {
    public static native int dlnadmsInitialize(String plugin, String baseDir, String udnFormat);
    public static native int dlnadmsFinalize();
    public static native int dlnadmsStart();
    public static native int dlnadmsStop();
    public static native int dlnadmsGetStatus();
    public static native int dlnadmsUpdateID();
    public static native int dlnadmsGetRegMode();
    public static native int dlnadmsRemoveDmsCallback();
    public static native int dlnadmsRemoveDmsContentHandlerFactoryCallback();
    public static native int dlnadmsRemoveDmsSearchCallback();
    public static native int dlnadmsRemovePropertyCallback();
    public static native int dlnadmsRemovePirlDmsDeviceSpec();
    public static native int dlnadmsRemoveCdsActionFactoryCallback();
    public static native int dlnadmsRemovePirlContentHandlerCallback();
    public static native String dlnadmsGetUDN();
    public static native String dlnadmsGetFN();
    public static native String dlnadmsGetNwIf();
    public static native int dlnadmsSetUDN(String udn);
    public static native int dlnadmsSetFN(String name);
    public static native int dlnadmsSetNwIf(String name);
    public static native int dlnadmsSetCDSObject(Object[] records);
    public static native int dlnadmsUpdateDmsStatus(Context context, DmsStatusCallback callback);
    public static native int dlnadmsAccessCheckSync(Context context, DmsAccessCheckCallback callback);
    public static native int dlnadmsSetRegMode(int mode);
    public static native int dlnadmsGetClientCount(int mode);
    public static native int dlnadmsSetXAvServerInfo(String av, String hn, String cn, String mn, String mv);
    public static native ClientInfo dlnadmsGetClientInfo(int mode, int index);
    public static native int dlnadmsAddClient(ClientInfo client);
    public static native int dlnadmsRemoveClient(ClientInfo client);
    public static native int dlnadmsUpdateClient(ClientInfo client);
    public static native int dlnadmsAddDmsCallback(Object callback);
    public static native int dlnadmsAddDmsContentHandlerFactoryCallback(Object factory);
    public static native int dlnadmsAddDmsSearchCallback(Object mediator);
    public static native int dlnadmsAddPropertyCallback(Object source);
    public static native int dlnadmsAddPirlDmsDeviceSpec(Object spec);
    public static native int dlnadmsAddCdsActionFactoryCallback(Object factory);
    public static native int dlnadmsAddPirlContentHandlerCallback(Object callback);
    public static native int dlnadmsSetFixedContainerName(String id, String name);
    public static native int dlnadmsSetProperty(String key, String value);
}
