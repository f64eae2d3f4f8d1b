package com.tavo.pirl.dlna;

/** ListPresets of a renderer, filled by the library. */
public class PresetNameList {
    public String[] mPresetNameList;
}
