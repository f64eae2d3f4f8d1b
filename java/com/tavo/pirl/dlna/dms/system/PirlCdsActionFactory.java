package com.tavo.pirl.dlna.dms.system;

/** Makes the handler of one CDS CreateObject request. */
public interface PirlCdsActionFactory {
    PirlCdsCreateObject createCdsCreateObject();
}
