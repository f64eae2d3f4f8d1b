package com.tavo.pirl.dlna;

/** An app whose upload class lacks one native: the library must refuse to load. */
public class DlnaUploadJni {
    public static native CreateObjectResult native_createObject(String udn, String containerId, String elements);
    public static native void native_updateObject(String udn, String objectId, UpdateTagValue current,
                                                  UpdateTagValue next);
}
