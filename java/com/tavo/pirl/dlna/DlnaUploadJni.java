package com.tavo.pirl.dlna;

/** Object creation, update and removal on a media server; bound when the library loads. */
public class DlnaUploadJni {
    public static native CreateObjectResult native_createObject(String udn, String containerId, String elements);
    public static native void native_updateObject(String udn, String objectId, UpdateTagValue current,
                                                  UpdateTagValue next);
    public static native void native_destroyObject(String udn, String objectId);
}
