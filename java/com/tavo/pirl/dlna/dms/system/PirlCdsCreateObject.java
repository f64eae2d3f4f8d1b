package com.tavo.pirl.dlna.dms.system;

/** Where an uploaded object goes; the metadata is data, never a path to follow. */
public interface PirlCdsCreateObject {
    String getUploadingPath();
    int setMetadata(String name, String value);
    boolean isSupproted();
}
